#pragma once
// Stepping through a folder of scans, and the names the save dialogs suggest. Plain C++ over
// the file system; paths use '/' as the program does everywhere else.

#include <string>

// True for the extensions the image library reads (bmp, jpg, jpeg, png, tif, tiff, gif, pcx,
// tga), in any case.
bool IsImageFileName(const std::string& strName);

// The image file nStep places from strPath (+1 next, -1 previous) among the image files of its
// folder in name order (case-insensitive, then exact); empty when there is none or the folder
// cannot be read. A scan that is no longer there still has neighbours.
std::string NeighbourScan(const std::string& strPath, int nStep);

// The folder of a path; empty for a bare name.
std::string FolderOf(const std::string& strPath);
// A name in the scan's folder made from its name up to the first "." and strSuffix
// ("/scans/stamp.tif", "-measured.bmp" -> "/scans/stamp-measured.bmp").
std::string SuggestedName(const std::string& strScan, const std::string& strSuffix);
