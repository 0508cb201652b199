// libFuzzer target: arbitrary bytes go to every reader. A reader either fails with one of the
// library's error codes or delivers a block in the layout the program relies on; a delivered
// block goes through every writer, and its BMP encoding reads back as the same block.
// CENTROVA_FUZZ_READER=bmp|gif|pcx|tga|jpg|tif|png|webp|heif gives one reader all the time
// (heif reads AVIF too).

#include "image/imageload/PicLib.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Stops the run so libFuzzer keeps the input.
void Check(bool bOk) {
  if (!bOk)
    std::abort();
}

bool HasLayout(HDIB hDib) {
  const std::size_t nSize = DibSize(hDib);
  if (nSize < 54)
    return false;
  const std::uint8_t* p = DibLock(hDib);
  const std::int32_t w = piclib::GetS32(p + 18), h = piclib::GetS32(p + 22);
  const int nBits = piclib::Get16(p + 28);
  const bool bDepth =
      nBits == 1 || nBits == 4 || nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
  const std::uint32_t nOffset =
      54 + 4 * static_cast<std::uint32_t>(bDepth ? piclib::ColorCount(nBits) : 0);
  const bool bOk = bDepth && p[0] == 'B' && p[1] == 'M' && piclib::Get32(p + 10) == nOffset &&
                   piclib::Get32(p + 14) == 40 && w > 0 && h > 0 && piclib::Get16(p + 26) == 1 &&
                   piclib::Get32(p + 30) == 0 &&
                   nSize == nOffset + piclib::Stride(nBits, w) * static_cast<std::uint64_t>(h);
  DibUnlock(hDib);
  return bOk;
}

void CheckWriters(HDIB hDib) {
  static const piclib::EncodeFn kEncoders[] = {piclib::EncodeGIF, piclib::EncodePCX,
                                               piclib::EncodeTGA, piclib::EncodeJPG,
                                               piclib::EncodeTIF};
  for (piclib::EncodeFn encode : kEncoders) {
    piclib::COutBuffer out;
    const int nResult = piclib::EncodeWith(hDib, encode, 75, out);
    Check(nResult == 1 || nResult == PIC_ERR_DEPTH);
  }
  piclib::COutBuffer out;
  Check(piclib::EncodeWith(hDib, piclib::EncodeBMP, 0, out) == 1);
  HDIB hBack = piclib::DecodeBMP(out.Data(), out.Size());
  Check(hBack != nullptr && DibSize(hBack) == DibSize(hDib));
  Check(std::memcmp(DibLock(hBack), DibLock(hDib), DibSize(hDib)) == 0);
  DibUnlock(hBack);
  DibUnlock(hDib);
  DibFree(hBack);
}

// The reader chosen in the environment; 0 for every reader.
int OnlyReader() {
  static const int nReader = [] {
    const char* pszName = std::getenv("CENTROVA_FUZZ_READER");
    if (pszName == nullptr || *pszName == '\0')
      return 0;
    const std::string_view kNames[] = {"bmp", "gif", "pcx", "tga", "jpg",
                                       "tif", "png", "webp", "heif"};
    for (int i = 0; i < 9; ++i)
      if (kNames[i] == pszName)
        return PIC_BMP + i;
    std::abort();  // a misspelt reader must not fuzz nothing
  }();
  return nReader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  piclib::TypeOf(pData, nSize, nSize);
  // AVIF has the HEIF reader.
  for (int nType = PIC_BMP; nType <= PIC_HEIF; ++nType) {
    if (OnlyReader() != 0 && nType != OnlyReader())
      continue;
    HDIB hDib = piclib::DecoderOf(nType)(pData, nSize);
    if (!hDib) {
      const int nError = GetLastPicLibError();
      Check(nError <= PIC_ERR_OPEN && nError >= PIC_ERR_WRONG_TYPE);
      continue;
    }
    Check(HasLayout(hDib));
    Check(GetLastPicLibOrientation() >= 1 && GetLastPicLibOrientation() <= 8);
    Check(DibLockCount(hDib) == 0);
    // Writers on small images only, so that the readers get most of the time.
    if (DibSize(hDib) <= 65536)
      CheckWriters(hDib);
    DibFree(hDib);
  }
  return 0;
}
