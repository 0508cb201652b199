/*
 * Reads and writes files through POSIX calls and turns each failure into plain words for messages.
 * CFileReader opens only regular files, without blocking on pipes, and ReadWholeFile uses it to
 * read a whole file under a byte limit. ReplaceFile follows links to their final target and writes
 * a temporary file beside it. It syncs that file and renames it over the target, so the old
 * contents remain until the new ones are complete. FileIdentity names a file by device and inode,
 * or by its folder's identity plus its name when the file does not exist yet.
 */
#include "image/FileAccess.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel allows
constexpr std::size_t MAX_TEMP_STEM = 200;

// Words for a file type that cannot be read or replaced, chosen from a stat result that shows
// something other than a regular file.
std::string KindWords(mode_t mode) {
  if (S_ISDIR(mode))
    return "is a folder, not a file";
  if (S_ISFIFO(mode))
    return "is a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "is a device, not a regular file";
  if (S_ISSOCK(mode))
    return "is a socket, not a regular file";
  return "is not a regular file";
}

// Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c", with no slash, gives the current folder
// ".".
std::string FolderOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of('/');
  if (nSlash == std::string::npos)
    return ".";
  return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// Everything after the last slash; a path ending in a slash gives an empty name.
std::string NameOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of('/');
  return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

// Why a path that cannot be opened cannot: a link to nowhere reads better than "no such file".
std::string OpenFailureWords(const std::string& strPath, int nErrno) {
  struct stat st {};
  // The open followed the link and found nothing, while lstat sees the link itself, so only a link
  // whose target is missing gets these words.
  if (nErrno == ENOENT && ::lstat(strPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return "is a link to a file that does not exist";
  return FileErrorWords(nErrno);
}

// write may take fewer bytes than asked, so the loop continues from where it stopped. An
// interrupted call is retried, and any other error ends the loop with its errno in nErrno.
bool WriteAll(int fd, const char* p, std::size_t n, int& nErrno) {
  while (n > 0) {
    const ssize_t nDone = ::write(fd, p, n);
    if (nDone < 0) {
      if (errno == EINTR)
        continue;
      nErrno = errno;
      return false;
    }
    p += nDone;
    n -= static_cast<std::size_t>(nDone);
  }
  return true;
}

std::string RandomHex() {
  std::uint64_t nBits = 0;
  // GRND_NONBLOCK makes getrandom fail at once instead of waiting when the pool is not ready, and
  // a short result counts the same as a failure.
  if (::getrandom(&nBits, sizeof nBits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof nBits)) {
    // No entropy yet: the exclusive creation still keeps the name from being someone else's.
    static std::atomic<std::uint64_t> s_nCounter{0};
    // The process id, the time and a counter stepped on each call vary the fallback, so tries
    // within the same second still differ.
    nBits = static_cast<std::uint64_t>(::getpid()) << 32 ^
            static_cast<std::uint64_t>(std::time(nullptr)) ^
            s_nCounter.fetch_add(0x9E3779B97F4A7C15ULL);
  }
  // Sixteen hex digits hold 64 bits, plus the terminating NUL; zero-padding gives every name the
  // same length.
  char szHex[17];
  std::snprintf(szHex, sizeof szHex, "%016llx", static_cast<unsigned long long>(nBits));
  return szHex;
}

// The file a write to strPath lands in: links followed, the last one's target even when it does
// not exist yet.
CResult<std::string> WriteTarget(const std::string& strPath) {
  std::string strTarget = strPath;
  // Each pass resolves one link, and a relative link is taken from the folder of the link itself.
  // Example: "/d/a" linking to "b" continues at "/d/b".
  for (int nHop = 0;; ++nHop) {
    struct stat st {};
    // A name that does not exist ends the walk there, because that is where a new file will be
    // created.
    if (::lstat(strTarget.c_str(), &st) != 0) {
      if (errno == ENOENT)
        return strTarget;
      return CResult<std::string>::Failure(FileErrorWords(errno));
    }
    if (!S_ISLNK(st.st_mode))
      return strTarget;
    // Once MAX_LINK_HOPS links have been followed, one more link fails with the ELOOP words, and
    // this catches loops of links too.
    if (nHop >= MAX_LINK_HOPS)
      return CResult<std::string>::Failure(FileErrorWords(ELOOP));
    std::string strLink(4096, '\0');
    const ssize_t nLength = ::readlink(strTarget.c_str(), strLink.data(), strLink.size());
    // A result that fills the whole 4096-byte buffer may have been cut short, so it is refused as
    // too long rather than used.
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= strLink.size())
      return CResult<std::string>::Failure(FileErrorWords(nLength < 0 ? errno : ENAMETOOLONG));
    strLink.resize(static_cast<std::size_t>(nLength));
    strTarget = strLink.front() == '/' ? strLink : FolderOf(strTarget) + "/" + strLink;
  }
}

}  // namespace

// Errors without words of their own show their number, so no errno maps to an empty text.
std::string FileErrorWords(int nErrno) {
  switch (nErrno) {
    case ENOENT:
      return "there is no such file";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      return "the link points to itself or through too many links";
    case ENAMETOOLONG:
      return "the name is too long";
    case EISDIR:
      return "is a folder, not a file";
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EROFS:
      return "the disk is read-only";
    case EIO:
      return "the disk reported an input or output error";
    case EMFILE:
    case ENFILE:
      return "too many files are open";
    case ENOMEM:
      return "not enough memory";
    case EFBIG:
      return "the file would be too large";
    default:
      return "system error " + std::to_string(nErrno);
  }
}

CFileReader::~CFileReader() {
  if (m_fd >= 0)
    ::close(m_fd);
}

// Opening again first closes any file already held, so a failed reopen leaves the reader with no
// file.
CResult<void> CFileReader::Open(const std::string& strPath) {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  // Non-blocking: opening a pipe would otherwise wait for a writer that never comes.
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return CResult<void>::Failure(OpenFailureWords(strPath, errno));
  // The type is checked on the open descriptor rather than on the name, so it describes the file
  // actually opened; anything but a regular file is closed and refused.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int nErrno = errno;
    ::close(fd);
    return CResult<void>::Failure(FileErrorWords(nErrno));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return CResult<void>::Failure(KindWords(st.st_mode));
  }
  m_fd = fd;
  // The size at opening; ReadWholeFile uses it only as a first guess.
  m_nSize = static_cast<std::uint64_t>(st.st_size);
  return {};
}

// Returns the bytes read, 0 at the end of the file, or -1 on failure with errno from read; with no
// file open it returns -1 without a system call. Interrupted reads are retried.
long long CFileReader::Read(void* pData, std::size_t nBytes) {
  if (m_fd < 0)
    return -1;
  for (;;) {
    const ssize_t nDone = ::read(m_fd, pData, nBytes);
    if (nDone < 0 && errno == EINTR)
      continue;
    return nDone;
  }
}

CResult<std::string> ReadWholeFile(const std::string& strPath, std::size_t nMaxBytes,
                                   const char* pszKind) {
  using CRead = CResult<std::string>;
  CFileReader file;
  if (const CResult<void> opened = file.Open(strPath); !opened)
    return CRead::Failure(strPath + ": " + opened.Message());
  const std::string strTooLarge =
      strPath + ": larger than " + std::to_string(nMaxBytes) + " bytes, too large for " + pszKind;
  if (file.Size() > nMaxBytes)
    return CRead::Failure(strTooLarge);
  // The size may change while reading: read to the end, never past the limit.
  std::string strText(static_cast<std::size_t>(file.Size()) + 1, '\0');
  std::size_t nHave = 0;
  for (;;) {
    // The buffer starts one byte past the expected size. It grows to twice its size plus 4096, but
    // never past nMaxBytes + 1, and filling that extra byte proves the file is over the limit.
    // Example: with limit 10 and a file grown from 5 to 20 bytes, the buffer goes from 6 to 11
    // bytes, fills, and the read fails as too large.
    if (nHave == strText.size()) {
      if (nHave > nMaxBytes)
        return CRead::Failure(strTooLarge);
      strText.resize(std::min(nMaxBytes + 1, 2 * nHave + 4096));
    }
    const long long nDone = file.Read(strText.data() + nHave, strText.size() - nHave);
    // Read returns straight after a failed read, so errno here is still the read's.
    if (nDone < 0)
      return CRead::Failure(strPath + ": " + FileErrorWords(errno));
    if (nDone == 0)
      break;
    nHave += static_cast<std::size_t>(nDone);
  }
  if (nHave > nMaxBytes)
    return CRead::Failure(strTooLarge);
  strText.resize(nHave);
  return strText;
}

// lstat is used so that a link to nothing still counts as an existing name.
bool NameExists(const std::string& strPath) {
  struct stat st {};
  if (::lstat(strPath.c_str(), &st) == 0)
    return true;
  // Only a name that is certainly absent is absent; anything else is for the reader to report.
  return errno != ENOENT && errno != ENOTDIR;
}

CResult<void> ReplaceFile(const std::string& strPath, std::string_view bytes) {
  using CWritten = CResult<void>;
  const std::string strKept = "; the old file is kept";
  if (strPath.empty())
    return CWritten::Failure("(no name): not written: a file needs a name");
  // The write goes to the final target, so a link stays a link and the new file lands where it
  // points; a missing target is created.
  const CResult<std::string> target = WriteTarget(strPath);
  if (!target)
    return CWritten::Failure(strPath + ": not written: " + target.Message());
  const std::string& strTarget = target.Value();
  struct stat st {};
  const bool bExists = ::stat(strTarget.c_str(), &st) == 0;
  // An existing target that is not a regular file is refused before anything is created.
  if (bExists && !S_ISREG(st.st_mode))
    return CWritten::Failure(strPath + ": not written: it " + KindWords(st.st_mode));

  // A long name leaves room for the temporary file's suffix.
  std::string strStem = NameOf(strTarget);
  if (strStem.size() > MAX_TEMP_STEM)
    strStem.resize(MAX_TEMP_STEM);
  const std::string strFolder = FolderOf(strTarget);
  std::string strTemp;
  int fd = -1;
  int nErrno = 0;
  // Up to 16 random names are tried. Only a name clash (EEXIST) moves on to the next one, and any
  // other error stops at once. A file that will replace an old one starts at 0600 until its mode
  // is copied; a wholly new file gets 0666, narrowed by the umask.
  for (int nTry = 0; nTry < 16 && fd < 0; ++nTry) {
    strTemp = strFolder + "/." + strStem + "." + RandomHex() + ".tmp";
    // Never through an existing name: a link placed there is not followed.
    fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                bExists ? 0600 : 0666);
    nErrno = errno;
    if (fd < 0 && nErrno != EEXIST)
      break;
  }
  if (fd < 0)
    return CWritten::Failure(strPath + ": not written: no new file can be made in its folder (" +
                             FileErrorWords(nErrno) + ")" + (bExists ? strKept : ""));
  // The old file's permission bits are set before any content is written.
  bool bOk = !bExists || ::fchmod(fd, st.st_mode & 07777) == 0;
  if (!bOk)
    nErrno = errno;
  bOk = bOk && WriteAll(fd, bytes.data(), bytes.size(), nErrno);
  if (bOk && ::fsync(fd) != 0) {
    nErrno = errno;
    bOk = false;
  }
  // close is checked because a write error may only show there; when an earlier step has already
  // failed, that step's errno is kept.
  if (::close(fd) != 0 && bOk) {
    nErrno = errno;
    bOk = false;
  }
  // rename replaces the target in one step, so a reader sees either the old file or the whole new
  // one.
  if (bOk && ::rename(strTemp.c_str(), strTarget.c_str()) != 0) {
    nErrno = errno;
    bOk = false;
  }
  // On any failure the temporary file is removed and the target is left as it was.
  if (!bOk) {
    ::unlink(strTemp.c_str());
    return CWritten::Failure(strPath + ": not written: " + FileErrorWords(nErrno) +
                             (bExists ? strKept : ""));
  }
  // The rename itself reaches the disk with the folder.
  const int nFolder = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced does not fail the call, because the new file is
  // already in place.
  if (nFolder >= 0) {
    ::fsync(nFolder);
    ::close(nFolder);
  }
  return {};
}

// Paths that reach the same existing file, through links or different spellings, give the same
// "device:inode" text.
std::string FileIdentity(const std::string& strPath) {
  struct stat st {};
  if (::stat(strPath.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  // For a name that does not exist yet, the identity is the folder's device and inode plus the
  // final name after links; when even the folder is missing, the path itself is returned.
  const CResult<std::string> target = WriteTarget(strPath);
  const std::string strTarget = target ? target.Value() : strPath;
  if (::stat(FolderOf(strTarget).c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + NameOf(strTarget);
  return strPath;
}
