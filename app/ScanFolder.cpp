/*
 * Path helpers over '/'-separated strings and std::filesystem: an extension test, splitting a path
 * into folder and name, stepping to a neighbouring image file and building suggested save names.
 * NeighbourScan lists the folder's image files, sorts them with NameOrder and finds the neighbour
 * by binary search on the current name, so the current name need not be among them. FolderOf keeps
 * the root "/" apart from the empty folder of a bare name.
 */
#include "app/ScanFolder.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// ASCII only: bytes outside 'A'..'Z', UTF-8 bytes included, pass through unchanged.
std::string Lower(std::string strText) {
  for (char& ch : strText)
    if (ch >= 'A' && ch <= 'Z')
      ch = static_cast<char>(ch - 'A' + 'a');
  return strText;
}

// Case-insensitive first, then exact bytes as the tie-break, so names differing only in case still
// get a fixed order: "A.png" comes before "a.png".
bool NameOrder(const std::string& a, const std::string& b) {
  const std::string la = Lower(a), lb = Lower(b);
  return la != lb ? la < lb : a < b;
}

std::string NamePart(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of('/');
  return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

}  // namespace

bool IsImageFileName(const std::string& strName) {
  const std::size_t nDot = strName.find_last_of('.');
  // A dot at 0 is a name that is only an extension, such as ".png", which is not taken as an
  // image; "a." gives an empty extension and fails the loop.
  if (nDot == std::string::npos || nDot == 0)
    return false;
  const std::string strExt = Lower(strName.substr(nDot + 1));
  for (const char* pszExt : {"bmp", "jpg", "jpeg", "png", "tif", "tiff", "webp", "heic", "heif",
                             "avif", "gif", "pcx", "tga"})
    if (strExt == pszExt)
      return true;
  return false;
}

std::string FolderOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of('/');
  if (nSlash == std::string::npos)
    return std::string();
  // "/x" yields "/" rather than the empty string, which would mean a bare name.
  return nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
}

std::string NeighbourScan(const std::string& strPath, int nStep) {
  const std::string strFolder = FolderOf(strPath);
  const std::string strName = NamePart(strPath);
  std::error_code error;
  // A bare name is looked up in the current directory.
  std::filesystem::directory_iterator it(strFolder.empty() ? "." : strFolder, error);
  if (error)
    return std::string();
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error)
      return std::string();
    const std::string strEntry = it->path().filename().string();
    std::error_code typeError;
    // The non-throwing is_regular_file returns false when the type cannot be read, so such entries
    // are skipped.
    if (IsImageFileName(strEntry) && it->is_regular_file(typeError))
      names.push_back(strEntry);
  }
  std::sort(names.begin(), names.end(), NameOrder);
  std::string strFound;
  if (nStep > 0) {
    // upper_bound finds the first name strictly after strName, present or not: with "a" and "c"
    // listed, "b" steps forward to "c" and, through lower_bound below, back to "a". nStep 0 finds
    // nothing.
    const auto next = std::upper_bound(names.begin(), names.end(), strName, NameOrder);
    if (next != names.end())
      strFound = *next;
  } else if (nStep < 0) {
    const auto here = std::lower_bound(names.begin(), names.end(), strName, NameOrder);
    if (here != names.begin())
      strFound = *(here - 1);
  }
  if (strFound.empty())
    return std::string();
  // The root case avoids a doubled slash: "/" and "x.png" give "/x.png".
  return strFolder.empty() ? strFound : (strFolder == "/" ? "" : strFolder) + "/" + strFound;
}

std::string SuggestedName(const std::string& strScan, const std::string& strSuffix) {
  const std::string strFolder = FolderOf(strScan);
  std::string strBase = NamePart(strScan);
  // The first dot, so "stamp.v2.tif" gives "stamp"; ".tif" leaves nothing and becomes "scan".
  const std::size_t nDot = strBase.find('.');
  if (nDot != std::string::npos)
    strBase.erase(nDot);
  if (strBase.empty())
    strBase = "scan";
  return (strFolder.empty() ? "" : (strFolder == "/" ? "" : strFolder) + "/") + strBase + strSuffix;
}
