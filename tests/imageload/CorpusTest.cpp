// Inputs that once crashed, hung or leaked in a reader (found by the fuzzer): every reader
// must now refuse them with an error code or deliver a block in the expected layout.

#include "image/imageload/ImageLoad.h"
#include "image/imageload/PicLib.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(PicRegressionCorpus, EveryReaderSurvivesEveryInput) {
  const fs::path dir = fs::path(CENTROVA_SOURCE_DIR) / "tests" / "imageload" / "corpus";
  int nFiles = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
    for (int nType = PIC_BMP; nType <= PIC_LAST; ++nType) {
      CDibHolder dib(piclib::DecoderOf(nType)(bytes.data(), bytes.size()));
      if (dib) {
        EXPECT_EQ(LayoutProblem(dib.Get()), "") << "type " << nType;
      } else {
        EXPECT_LE(GetLastPicLibError(), PIC_ERR_OPEN) << "type " << nType;
        EXPECT_GE(GetLastPicLibError(), PIC_ERR_WRONG_TYPE) << "type " << nType;
      }
    }
    ++nFiles;
  }
  EXPECT_GT(nFiles, 0);
}
