/*
 * Stands in for the image library. Each load and save function appends its name and the file name
 * to g_fakeLibrary.m_calls. Loads hand out the block prepared in m_hNext, and saves record the
 * block they were given and return m_nWriterResult. Tests set g_fakeLibrary's fields before a call
 * and read them after. The file type, last error and orientation come straight from those fields.
 */
#include "tests/image/FakeImageLoad.h"

CFakeLibrary g_fakeLibrary;

namespace {

HDIB Read(const char* pszFunction, const char* pszFileName) {
  g_fakeLibrary.m_calls.push_back(std::string(pszFunction) + " " + pszFileName);
  HDIB h = g_fakeLibrary.m_hNext;
  // The prepared block is handed out once: m_hNext is cleared, so a second load returns null
  // unless the test sets another.
  g_fakeLibrary.m_hNext = nullptr;
  return h;
}

int Write(const char* pszFunction, const char* pszFileName, HDIB hDib) {
  g_fakeLibrary.m_calls.push_back(std::string(pszFunction) + " " + pszFileName);
  g_fakeLibrary.m_hWritten = hDib;
  return g_fakeLibrary.m_nWriterResult;
}

}  // namespace

int FileType(const char* pszFileName) {
  g_fakeLibrary.m_calls.push_back(std::string("FileType ") + pszFileName);
  return g_fakeLibrary.m_nFileType;
}
HDIB LoadBMP(const char* psz) { return Read("LoadBMP", psz); }
HDIB LoadGIF(const char* psz) { return Read("LoadGIF", psz); }
HDIB LoadPCX(const char* psz) { return Read("LoadPCX", psz); }
HDIB LoadTGA(const char* psz) { return Read("LoadTGA", psz); }
HDIB LoadJPG(const char* psz) { return Read("LoadJPG", psz); }
HDIB LoadTIF(const char* psz) { return Read("LoadTIF", psz); }
HDIB LoadPNG(const char* psz) { return Read("LoadPNG", psz); }
HDIB LoadWEBP(const char* psz) { return Read("LoadWEBP", psz); }
HDIB LoadHEIF(const char* psz) { return Read("LoadHEIF", psz); }
int SaveBMP(const char* psz, HDIB h) { return Write("SaveBMP", psz, h); }
int SaveGIF(const char* psz, HDIB h) { return Write("SaveGIF", psz, h); }
int SavePCX(const char* psz, HDIB h) { return Write("SavePCX", psz, h); }
int SaveTGA(const char* psz, HDIB h) { return Write("SaveTGA", psz, h); }
int SaveJPG(const char* psz, HDIB h, int nQuality) {
  g_fakeLibrary.m_nQuality = nQuality;
  return Write("SaveJPG", psz, h);
}
int SaveTIF(const char* psz, HDIB h) { return Write("SaveTIF", psz, h); }
int GetLastPicLibError() { return g_fakeLibrary.m_nError; }
int GetLastPicLibOrientation() { return g_fakeLibrary.m_nOrientation; }
// Every error code gives the same text.
const char* PicLibErrorText(int) { return "fake"; }
