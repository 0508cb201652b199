// The image model over the real image library: files in, working copies out.

#include "tests/image/DibFixture.h"
#include "image/imageload/ImageLoad.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace dibtest;
namespace fs = std::filesystem;

namespace {

// Files go into a folder under the build directory, created on first use. Later runs overwrite
// files of the same name.
fs::path TempFile(const std::string& strName) {
  const fs::path dir = fs::path(CENTROVA_BINARY_DIR) / "image-test-files";
  fs::create_directories(dir);
  return dir / strName;
}

}  // namespace

// Table entry 0 is black and entry 1 white. In row 0 every third pixel from x 0 gets index 1, and
// row 1 stays at index 0. The working image must be 8-bit gray, with 255 where index 1 was and 0
// elsewhere.
TEST(ImageLibrary, OneBitFileLoadsAndGivesAGrayWorkingImage) {
  auto bytes = DibBytes(10, 2, 1);
  CView v{bytes.data()};
  v.Table(0)[0] = 0, v.Table(0)[1] = 0, v.Table(0)[2] = 0;
  v.Table(1)[0] = 255, v.Table(1)[1] = 255, v.Table(1)[2] = 255;
  for (int x = 0; x < 10; ++x)
    v.SetIndex(x, 0, x % 3 == 0);
  const fs::path file = TempFile("onebit.bmp");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  CStampImage scan;
  ASSERT_TRUE(scan.Load(file.c_str())) << scan.GetStatus();
  EXPECT_EQ(scan.GetFileType(), PIC_BMP);
  EXPECT_EQ(scan.GetBitCount(), 1);
  CStampImage working;
  ASSERT_TRUE(MakeWorkingImage(scan, working));
  ASSERT_EQ(working.GetBitCount(), 8);
  CView w{working.Lock()};
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(w.At(x, 0)[0], x % 3 == 0 ? 255 : 0) << x;
    EXPECT_EQ(w.At(x, 1)[0], 0) << x;
  }
  working.Unlock();
}

TEST(ImageLibrary, SavedBitmapReadsBackTheSame) {
  for (int nBits : {8, 24}) {
    CStampImage image;
    auto bytes = DibBytes(5, 3, nBits);
    // Every byte from offset 54 on, the colour table included at 8 bits, gets a varying pattern,
    // so a lost or shifted row would show.
    for (std::size_t i = 54; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 7);
    image.Attach(ToBlock(bytes));
    const fs::path file = TempFile("saved" + std::to_string(nBits) + ".bmp");
    EXPECT_GT(image.Save(file.c_str()), 0);
    EXPECT_EQ(DibLockCount(image.GetBlock()), 0);

    CStampImage loaded(file.c_str());
    ASSERT_TRUE(loaded.HasPixels()) << loaded.GetStatus();
    ASSERT_EQ(loaded.GetBitCount(), nBits);
    CView a{image.Lock()}, b{loaded.Lock()};
    // Only the 5 * nBits / 8 pixel bytes of each row are compared (5 at 8 bits, 15 at 24), which
    // leaves the row padding out.
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(a.Row(y), b.Row(y), 5 * nBits / 8)) << nBits << " bits, row " << y;
    image.Unlock();
    loaded.Unlock();
  }
}

TEST(ImageLibrary, UnreadableFileKeepsTheScan) {
  const fs::path text = TempFile("notes.txt");
  std::ofstream(text) << "not an image\n";
  CStampImage image;
  image.Attach(MakeDib(3, 3, 24));
  const HDIB hScan = image.GetBlock();
  // The real library cannot type a text file, so Load fails with IMG_UNKNOWN_TYPE and keeps the
  // attached block.
  EXPECT_FALSE(image.Load(text.c_str()));
  EXPECT_EQ(image.GetStatus(), IMG_UNKNOWN_TYPE);
  EXPECT_EQ(image.GetBlock(), hScan);
}

// Every bitmap of the conformance suite that the library reads can be measured.
TEST(ImageLibrary, EveryReadableSuiteBitmapHasAWorkingImage) {
  const fs::path dir = fs::path(CENTROVA_SHARED_DIR) / "testdata" / "bmpsuite";
  // The test is skipped when the suite folder is absent. Files the library cannot read are passed
  // over, and the final nRead > 0 check keeps an empty folder from passing.
  if (!fs::is_directory(dir))
    GTEST_SKIP() << "no " << dir;
  int nRead = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".bmp")
      continue;
    CStampImage scan;
    if (!scan.Load(entry.path().c_str()))
      continue;
    ++nRead;
    CStampImage working;
    EXPECT_TRUE(MakeWorkingImage(scan, working)) << entry.path();
    const int nBits = working.GetBitCount();
    EXPECT_TRUE(nBits == 4 || nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32)
        << entry.path();
    // Making the working image must leave neither block locked.
    EXPECT_EQ(DibLockCount(scan.GetBlock()), 0);
    EXPECT_EQ(DibLockCount(working.GetBlock()), 0);
  }
  EXPECT_GT(nRead, 0);
}
