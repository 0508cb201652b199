#pragma once
// Opening, reading and replacing files: the one place the program touches the file system for
// the files it reads and writes. Plain POSIX, no Qt.
//
// Reading: a file is opened only when it is a regular file once links are followed. A folder,
// a pipe or a device is refused before a byte is read, and opening never waits on a pipe.
// Replacing: the bytes go to a new temporary file in the target's folder, created exclusively
// under a random name (never through an existing name), written, flushed to disk and renamed
// over the target only when complete. A link is followed and its target replaced; an existing
// target keeps its permissions. On any failure the temporary file is removed and the old file
// is untouched. Failures are messages "<file>: <what is wrong, in words>".

#include "image/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most a corrections or settings file may hold: they are a few hundred bytes.
inline constexpr std::size_t SMALL_FILE_LIMIT = 1 << 20;

// A regular file open for reading; closed with the object.
class CFileReader {
public:
  CFileReader() = default;
  ~CFileReader();
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // Opens strPath for reading. A failure's message is the reason in words without the name
  // ("is a folder, not a file", "there is no such file", ...).
  CResult<void> Open(const std::string& strPath);
  std::uint64_t Size() const { return m_nSize; }
  // Reads up to nBytes at the current place; the number read, 0 at the end, -1 on an error.
  long long Read(void* pData, std::size_t nBytes);

private:
  int m_fd = -1;
  std::uint64_t m_nSize = 0;
};

// The whole file when it is a regular file of at most nMaxBytes. pszKind names the kind of
// file in the message for one too large ("a corrections file").
CResult<std::string> ReadWholeFile(const std::string& strPath, std::size_t nMaxBytes,
                                   const char* pszKind = "this kind of file");

// Whether anything has this name, a link that points nowhere included: such a link is a file
// the user meant to give, to be reported rather than taken for no file.
bool NameExists(const std::string& strPath);

// Writes the bytes as the file's new content, as described above. A failure's message is
// "<file>: not written: <reason>", ending "; the old file is kept" when there was one.
CResult<void> ReplaceFile(const std::string& strPath, std::string_view bytes);

// The same text for two spellings of one file ("x.bmp" and "./x.bmp", a link and its target,
// two hard links): the device and inode of an existing file, else those of its folder and the
// name; the path itself when neither exists.
std::string FileIdentity(const std::string& strPath);

// The reason for a system error number, in words.
std::string FileErrorWords(int nErrno);
