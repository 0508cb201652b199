#pragma once
// A stand-in image library that records what the image asks of it.

#include "image/imageload/ImageLoad.h"

#include <string>
#include <vector>

struct CFakeLibrary {
  int m_nFileType = PIC_UNKNOWN;   // what FileType answers
  HDIB m_hNext = nullptr;          // what the next reader returns (given away)
  int m_nError = PIC_ERR_CORRUPT;  // GetLastPicLibError
  int m_nOrientation = 1;          // GetLastPicLibOrientation
  int m_nWriterResult = 1;
  std::vector<std::string> m_calls;  // "LoadBMP name", "SaveJPG name"
  HDIB m_hWritten = nullptr;
  int m_nQuality = -1;
};

extern CFakeLibrary g_fakeLibrary;
