// Stamps as phones and web sites store them: WebP, HEIC and AVIF grade to the figures of the
// same pixels in PNG; a picture stored turned or mirrored grades as it stands, its margins
// named as seen; a known length of the stamp gives the resolution a scan lacks.

#include "grading/ScanDocument.h"

#include "grading/Checks.h"
#include "image/imageload/PicLib.h"
#include "tests/imageload/PhoneFiles.h"
#include "tests/imageload/PicTestSupport.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Margins of four different sizes, so that a side named wrongly shows.
CSampleSpec LopsidedSpec(int nDpi) {
  CSampleSpec spec;
  spec.m_nDpi = nDpi;
  spec.m_dPaperWidthMm = 21;
  spec.m_dPaperHeightMm = 25;
  // Indices 0 and 2 lie across the 21 mm width and 1 and 3 across the 25 mm height, as the known
  // design sizes in KnownSizeGivesTheResolution are worked out from them.
  const double dMargins[4] = {1.2, 2.0, 2.9, 1.6};
  std::copy(dMargins, dMargins + 4, spec.m_dMarginMm);
  // Opposite sides share a gauge, but the two pairs differ, 13.5 against 12, so a picture graded a
  // quarter turn wrong would swap them and fail the gauge comparison.
  spec.m_dGauge[0] = spec.m_dGauge[2] = 13.5;
  spec.m_dGauge[1] = spec.m_dGauge[3] = 12;
  spec.m_dNoise = 3;
  return spec;
}

// The scan rendered and kept as a block without a resolution, as photos come.
HDIB RenderBlock(const CSampleSpec& spec) {
  CStampImage image;
  CSampleTruth truth;
  // A failed render gives a null block, which SetUpTestSuite asserts on before anything is graded.
  if (!RenderSampleScan(spec, image, truth))
    return nullptr;
  // The pixels are copied into a block of the same size that the caller owns and must free,
  // because image and its block go away when this function returns.
  HDIB hDib = DibAlloc(DibSize(image.GetBlock()));
  std::uint8_t* p = DibLock(hDib);
  // The source block is locked inside the copy call and unlocked on the next line, so each lock is
  // paired.
  std::memcpy(p, DibLock(image.GetBlock()), DibSize(image.GetBlock()));
  DibUnlock(image.GetBlock());
  // Zeroing these two 32-bit values is what leaves the block without a resolution, so a file saved
  // from it gives the grader no dpi of its own; the grader must use a given one, a known size or
  // its default.
  piclib::Put32(p + 38, 0);
  piclib::Put32(p + 42, 0);
  DibUnlock(hDib);
  return hDib;
}

// Always grades with the robust method; an nDpi of 0 and a default CKnownSize mean nothing given,
// and KnownSizeGivesTheResolution shows a given resolution winning over a given size.
std::shared_ptr<const CScanGrading> Grade(const std::string& strPath, int nDpi = 0,
                                          CKnownSize size = CKnownSize()) {
  CScanRequest request;
  request.m_strPath = strPath;
  request.m_method = EMethod::Robust;
  request.m_nDpi = nDpi;
  request.m_knownSize = size;
  return GradeScan(request);
}

// The figures that must agree: margins and line positions in pixels, the gauge.
void ExpectSameFigures(const CScanGrading& got, const CScanGrading& want, double dTolerance) {
  ASSERT_TRUE(got.m_bGraded) << got.m_strError;
  ASSERT_TRUE(want.m_bGraded);
  // Sizes must match exactly, so a file stored turned must be graded in its upright shape.
  EXPECT_EQ(got.m_nWidth, want.m_nWidth);
  EXPECT_EQ(got.m_nHeight, want.m_nHeight);
  for (const ESide side : kSides) {
    SCOPED_TRACE(SideName(side));
    const double dGot = got.m_pResult->m_fMarginPx[side], dWant = want.m_pResult->m_fMarginPx[side];
    // A tolerance of 0 demands equal margins and gauges, which only identical pixels can give;
    // otherwise margins may differ by dTolerance pixels and gauges by 0.05.
    if (dTolerance == 0)
      EXPECT_EQ(dGot, dWant);
    else
      EXPECT_NEAR(dGot, dWant, dTolerance);
    // Both gauges are read at the same 600 dpi, so they compare even if the two gradings settled
    // on different resolutions.
    EXPECT_NEAR(got.m_pMeasurement->GetPerfGauge(side, 600),
                want.m_pMeasurement->GetPerfGauge(side, 600), dTolerance == 0 ? 0 : 0.05);
  }
}

class PhotoScans : public ::testing::Test {
protected:
  // Runs once for the suite: the 300 dpi upright scan is rendered, saved as PNG and graded, and
  // every test compares against that grading; the temporary directory is made first because File
  // reads it.
  static void SetUpTestSuite() {
    s_pDir = new CTempDir;
    s_hUpright = RenderBlock(LopsidedSpec(300));
    ASSERT_NE(s_hUpright, nullptr);
    ASSERT_EQ(SavePNG(File("upright.png").c_str(), s_hUpright), 1);
    s_pUpright = Grade(File("upright.png"));
  }
  // Frees the suite's block and temporary directory and drops the reference grading.
  static void TearDownTestSuite() {
    DibFree(s_hUpright);
    delete s_pDir;
    s_pUpright.reset();
  }
  static std::string File(const std::string& strName) { return s_pDir->File(strName); }
  // Writes the bytes into the suite's directory and returns the same path File gives, ready for
  // Grade.
  static std::string Write(const std::string& strName, const CFileBytes& bytes) {
    WriteBytes(s_pDir->Path() / strName, bytes);
    return File(strName);
  }

  static CTempDir* s_pDir;
  static HDIB s_hUpright;
  static std::shared_ptr<const CScanGrading> s_pUpright;
};

CTempDir* PhotoScans::s_pDir = nullptr;
HDIB PhotoScans::s_hUpright = nullptr;
std::shared_ptr<const CScanGrading> PhotoScans::s_pUpright;

TEST_F(PhotoScans, WebpHeicAndAvifGradeAsThePng) {
  // Each encoding of the same upright block is written and graded; only lossless WebP is held to
  // identical figures, and the lossy and HEIF files are held to one pixel.
  const struct {
    const char* m_pszName;
    CFileBytes m_file;
    double m_dTolerance;  // pixels; 0: the same figures
  } kCases[] = {
      {"lossless.webp", WebpBytes(s_hUpright, true), 0},
      {"lossy.webp", WebpBytes(s_hUpright, false), 1},
      {"lossless.heic", HeifBytes(s_hUpright, false, true), 1},
      {"lossy.heic", HeifBytes(s_hUpright, false, false), 1},
      {"lossless.avif", HeifBytes(s_hUpright, true, true), 1},
      {"lossy.avif", HeifBytes(s_hUpright, true, false), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_pszName);
    ExpectSameFigures(*Grade(Write(c.m_pszName, c.m_file)), *s_pUpright, c.m_dTolerance);
  }
}

TEST_F(PhotoScans, StoredTurnedGradesAsItStands) {
  const struct {
    const char* m_pszFormat;
    std::function<CFileBytes(HDIB hStored, int nOrientation)> m_make;
    double m_dTolerance;
  } kFormats[] = {
      {"png",
       [](HDIB h, int n) {
         CTempDir dir;
         SavePNG(dir.File("x").c_str(), h);
         // The PNG is saved in a private directory, read back as bytes and given an EXIF block
         // carrying the orientation, so its pixels stay lossless.
         return WithPngExif(ReadBytes(dir.Path() / "x"), ExifBlock(n, 0));
       },
       0},
      {"heic", [](HDIB h, int n) { return HeifBytes(h, false, false, n, ExifBlock(n, 0)); }, 1},
  };
  for (const auto& format : kFormats)
    for (int nOrientation = 1; nOrientation <= 8; ++nOrientation) {
      SCOPED_TRACE(std::string(format.m_pszFormat) + " " + std::to_string(nOrientation));
      CDibHolder stored(StoredForOrientation(s_hUpright, nOrientation));
      const std::string strFile =
          Write("turned" + std::to_string(nOrientation) + "." + format.m_pszFormat,
                format.m_make(stored.Get(), nOrientation));
      const std::shared_ptr<const CScanGrading> pTurned = Grade(strFile);
      ExpectSameFigures(*pTurned, *s_pUpright, format.m_dTolerance);
      EXPECT_EQ(pTurned->m_nOrientation, nOrientation);
    }
}

// At 600 dpi the scan's design is 21 - 1.2 - 2.9 = 16.9 mm wide; the paper 21 x 25 mm.
TEST_F(PhotoScans, KnownSizeGivesTheResolution) {
  // Rendered at 600 dpi but saved without a resolution; grading it with 600 given yields the true
  // gauges that the sized gradings are held to.
  CDibHolder scan(RenderBlock(LopsidedSpec(600)));
  ASSERT_EQ(SavePNG(File("600.png").c_str(), scan.Get()), 1);
  const std::shared_ptr<const CScanGrading> pTrue = Grade(File("600.png"), 600);
  ASSERT_TRUE(pTrue->m_bGraded);
  // Design height is 25 - 2.0 - 1.6 = 21.4 mm; at 600 dpi the 16.9 mm design width is 16.9 / 25.4
  // × 600 ≈ 399 pixels, from which the grader must recover about 600 dpi.
  const CKnownSize kSizes[] = {{EKnownLength::DesignWidth, 16.9},
                               {EKnownLength::DesignHeight, 25 - 2.0 - 1.6},
                               {EKnownLength::StampWidth, 21},
                               {EKnownLength::StampHeight, 25}};
  for (const CKnownSize& size : kSizes) {
    SCOPED_TRACE(KnownSizeText(size));
    const std::shared_ptr<const CScanGrading> pSized = Grade(File("600.png"), 0, size);
    ASSERT_TRUE(pSized->m_bGraded);
    EXPECT_EQ(pSized->m_dpiSource, EDpiSource::Size);
    EXPECT_EQ(pSized->m_knownSize, size);
    // Within 6 dpi, one percent of 600.
    EXPECT_NEAR(pSized->m_nDpi, 600, 6);
    for (const ESide side : kSides)
      EXPECT_NEAR(pSized->m_pGauge->m_dGauge[side], pTrue->m_pGauge->m_dGauge[side], 0.1);
    // A size that yields the resolution must not leave the resolution-unknown check behind.
    EXPECT_TRUE(std::none_of(pSized->m_checks.begin(), pSized->m_checks.end(),
                             [](const CCheck& c) { return c.m_strCode == CHECK_RESOLUTION_UNKNOWN; }));
  }
  // A resolution given wins over the size.
  EXPECT_EQ(Grade(File("600.png"), 500, kSizes[0])->m_dpiSource, EDpiSource::Given);
}

// A camera's 72 dpi is no resolution: the default is used, one note says why, and no gauge is
// called impossible for it.
TEST_F(PhotoScans, CameraResolutionIsNone) {
  // The same kind of block, but with 2835 written where RenderBlock writes zero; 2835 per metre ×
  // 0.0254 ≈ 72.0 per inch, the figure m_nCameraDpi must report.
  CDibHolder camera(RenderBlock(LopsidedSpec(300)));
  std::uint8_t* p = DibLock(camera.Get());
  piclib::Put32(p + 38, 2835);
  piclib::Put32(p + 42, 2835);
  DibUnlock(camera.Get());
  ASSERT_EQ(SavePNG(File("camera.png").c_str(), camera.Get()), 1);
  const std::shared_ptr<const CScanGrading> pGraded = Grade(File("camera.png"));
  // The camera's figure is kept aside in m_nCameraDpi, while grading uses DEFAULT_SCAN_DPI with
  // Default as its source.
  EXPECT_EQ(pGraded->m_nDpi, DEFAULT_SCAN_DPI);
  EXPECT_EQ(pGraded->m_dpiSource, EDpiSource::Default);
  EXPECT_EQ(pGraded->m_nCameraDpi, 72);
  // Counts the checks that carry a given code, so both a duplicate note and a missing one show.
  const auto count = [&](const char* pszCode) {
    return std::count_if(pGraded->m_checks.begin(), pGraded->m_checks.end(),
                         [&](const CCheck& c) { return c.m_strCode == pszCode; });
  };
  EXPECT_EQ(count(CHECK_RESOLUTION_UNKNOWN), 1);
  EXPECT_EQ(count(CHECK_GAUGE_RANGE), 0);
}

}  // namespace
