// The command-line grader run as a program on rendered scans, against the grading library.

#include "cli/CliOutput.h"
#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SampleScan.h"
#include "grading/ScanGrader.h"
#include "tests/common/CommaLocale.h"
#include "tests/common/CliRun.h"
#include "tests/imageload/PhoneFiles.h"
#include "tests/imageload/PicTestSupport.h"
#include "grading/FigureText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test runs the built program on scans made once per suite in a temporary folder, and most
// compare its output with what the grading library returns for the same file in-process, so both
// sides must read identical files.
class CliEndToEnd : public testing::Test {
protected:
  // Writes the shared files before any test runs; a failing ASSERT here returns from this function
  // at once, leaving the later files unwritten, so the tests that read them fail too.
  static void SetUpTestSuite() {
    // The process id in the folder name keeps two test programs run at once from sharing or
    // removing each other's files.
    s_dir = fs::temp_directory_path() / ("centrova-cli-test-" + std::to_string(getpid()));
    fs::create_directories(s_dir);

    // Margins are millimetres per side and codes are one character per side, in the order left,
    // top, right, bottom that the usage test's "'X' (top)" bears out; offset.bmp's left 1.2
    // against right 2.4 is the off-centre-left case the JSON test checks.
    const struct {
      const char* pszName;
      double dMargins[4];
      char chEdge[4];
    } kScans[] = {{"centred.bmp", {2, 2, 2, 2}, {'P', 'P', 'P', 'P'}},
                  {"offset.bmp", {1.2, 2.5, 2.4, 1.5}, {'P', 'P', 'P', 'P'}},
                  {"imperf.bmp", {2, 1.5, 2.5, 2}, {'I', 'I', 'I', 'I'}}};
    for (const auto& scan : kScans) {
      CSampleSpec spec;
      spec.m_nDpi = 400;
      // Both copies take the full size of the spec's arrays, so every table row must give four
      // margins and four codes.
      std::memcpy(spec.m_dMarginMm, scan.dMargins, sizeof spec.m_dMarginMm);
      std::memcpy(spec.m_chEdge, scan.chEdge, 4);
      CStampImage image;
      CSampleTruth truth;
      // Rendered at 400 dpi, which the JSON test reads back as "dpi": 400 with dpi_source "file".
      ASSERT_TRUE(RenderSampleScan(spec, image, truth));
      ASSERT_EQ(image.Save(Path(scan.pszName).c_str(), -1), 1);
    }
    // The same stamp on a white background: its edges cannot be trusted.
    {
      // Default spec apart from the resolution; only the background is changed before saving.
      CSampleSpec spec;
      spec.m_nDpi = 400;
      CStampImage image;
      CSampleTruth truth;
      ASSERT_TRUE(RenderSampleScan(spec, image, truth));
      WhitenBackground(image);
      ASSERT_EQ(image.Save(Path("white.bmp").c_str(), -1), 1);
    }
    // Uniform gray: nothing to find, and no resolution in the file.
    WriteGrayBmp(Path("flat.bmp"), 40, 30, 128);
    // Plain text under an image name, which the bad-file test expects to be refused as an unknown
    // type.
    std::ofstream(Path("notimage.bmp")) << "this is not an image\n";
    // truncated.bmp keeps only the first 200 bytes of a good scan: past the 54-byte BMP header, so
    // it starts as a BMP but holds too few pixels, and the bad-file test expects the truncation
    // error.
    const std::string strGood = ReadText(Path("centred.bmp"));
    std::ofstream(Path("truncated.bmp"), std::ios::binary) << strGood.substr(0, 200);
  }

  // Every near-black pixel of a 24-bit scan turns white.
  static void WhitenBackground(CStampImage& image) {
    // Lock hands back the start of the whole block; skipping DIB_HEADERS reaches the first pixel
    // row, and the loop steps by nRowBytes per row so the row padding is skipped.
    int nRowBytes = 0;
    std::uint8_t* pBits = image.Lock(&nRowBytes) + DIB_HEADERS;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        // Three bytes per pixel, so this only suits a 24-bit image.
        std::uint8_t* p = pBits + static_cast<std::ptrdiff_t>(y) * nRowBytes + 3 * x;
        // A pixel is near-black when its three channels sum below 180, an average under 60; it
        // becomes 250, 250, 250, so a dark surround turns white and the stamp's own edges lose
        // their contrast.
        if (p[0] + p[1] + p[2] < 3 * 60)
          p[0] = p[1] = p[2] = 250;
      }
    // Unlock pairs with the Lock above; the pixels were changed in place in the image's block, so
    // the following Save writes the whitened copy.
    image.Unlock();
  }

  // remove_all also takes every file, folder, pipe and link the tests added under s_dir.
  static void TearDownTestSuite() { fs::remove_all(s_dir); }

  static std::string Path(const std::string& strName) { return (s_dir / strName).string(); }

  static void WriteGrayBmp(const std::string& strPath, int nWidth, int nHeight, int nGray) {
    // BMP rows are padded to a multiple of four bytes: width 40 gives 120 bytes with no padding,
    // width 41 gives (123 + 3) & ~3 = 124.
    const int nRowBytes = (nWidth * 3 + 3) & ~3;
    // The whole file is first filled with the gray value, so every pixel byte and every padding
    // byte holds it; only the 54 header bytes are cleared afterwards.
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(nRowBytes) * nHeight,
                                   static_cast<std::uint8_t>(nGray));
    // Writes the value low byte first, the little-endian order of BMP header fields.
    auto put32 = [&file](int nOffset, std::uint32_t nValue) {
      for (int i = 0; i < 4; ++i)
        file[nOffset + i] = static_cast<std::uint8_t>(nValue >> (8 * i));
    };
    std::memset(file.data(), 0, 54);
    file[0] = 'B';
    file[1] = 'M';
    // Header fields by offset: total file size at 2, pixel data offset at 10 (54, the 14-byte file
    // header plus the 40-byte info header), info header size at 14, then width and height.
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(nWidth));
    // A positive height stores the rows bottom-up; the uniform gray makes the row order irrelevant
    // here.
    put32(22, static_cast<std::uint32_t>(nHeight));
    // One plane and 24 bits per pixel; compression and the resolution fields stay zero, which is
    // why flat.bmp gives the program no resolution and it falls back to 300 dpi.
    file[26] = 1;
    file[28] = 24;
    // The temporary stream writes and closes within this statement; the write's success is not
    // checked.
    std::ofstream(strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }

  // strPrefix goes before the program: "env LC_ALL=... ", "ulimit -v N; ".
  static CRun Run(const std::string& strArgs, const std::string& strPrefix = std::string()) {
    // The prefix holds shell syntax such as "ulimit" and "cd ... &&", so the command line goes
    // through a shell; that is why every path in the tests is wrapped in single quotes.
    return RunProgram(CENTROVA_CLI, s_dir, strArgs, strPrefix);
  }

  // nDpi 0 is what the JSON test compares with a CLI run without --dpi, which reports the file's
  // 400; edges default to all perforated, as the CLI's "PPPP".
  static std::shared_ptr<const CScanGrading> Grade(const std::string& strName, int nDpi = 0,
                                                   const char* pszEdges = "PPPP") {
    CScanRequest request;
    request.m_strPath = Path(strName);
    request.m_nDpi = nDpi;
    // Exactly four bytes are copied, so pszEdges must hold at least four codes.
    std::memcpy(request.m_chEdge, pszEdges, 4);
    return GradeScan(request);
  }

  // Set in SetUpTestSuite and shared by every test of the suite until TearDownTestSuite removes
  // it.
  static fs::path s_dir;
};

fs::path CliEndToEnd::s_dir;

// JSON has no nan or inf, so a non-finite library value must appear as null; a finite one must
// match exactly.
void ExpectNumber(const CJson& value, double dExpected, const char* pszWhat) {
  if (!std::isfinite(dExpected)) {
    EXPECT_TRUE(value.is_null()) << pszWhat;
  } else {
    ASSERT_TRUE(value.is_number()) << pszWhat;
    EXPECT_EQ(value.get<double>(), dExpected) << pszWhat;  // 17 digits read back exactly
  }
}

// The JSON figures are the library's, bit for bit, in the stated shape.
TEST_F(CliEndToEnd, JsonAgreesWithTheLibrary) {
  // Two files with --jobs 2: the JSON is an array with one object per file, in the order given.
  const CRun run = Run("--json --method standard --jobs 2 '" + Path("centred.bmp") + "' '" +
                       Path("offset.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson all = CJson::parse(run.m_strOut);
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 2u);

  // Comparing vectors checks the order as well as the names, so the field order the program writes
  // is part of the shape under test.
  const std::vector<std::string> kKeys = {
      "format_version", "file",        "stamp_index", "stamp_box",  "width",
      "height",         "bits_per_pixel", "turned",   "orientation", "edges",
      "frames",         "dpi",         "method",      "corrections", "dpi_source",
      "known_size",     "stamp",       "lines",       "perf_rows",   "grade",
      "gauge",          "warnings",    "checks"};
  // Index into the array in step with the file names.
  int i = 0;
  for (const char* pszName : {"centred.bmp", "offset.bmp"}) {
    SCOPED_TRACE(pszName);
    const CJson& json = all[i++];
    std::vector<std::string> keys;
    for (const auto& item : json.items())
      keys.push_back(item.key());
    EXPECT_EQ(keys, kKeys);

    const auto pGrading = Grade(pszName);
    // The library must grade both scans, or the comparisons below have nothing to read.
    ASSERT_TRUE(pGrading->m_bGraded);
    const CMeasurement& m = *pGrading->m_pMeasurement;
    const CGradeResult& r = *pGrading->m_pResult;
    EXPECT_EQ(json["file"], Path(pszName));
    // A scan of one stamp is stamp 1 of its page.
    EXPECT_EQ(json["stamp_index"], 1);
    // Only the count of the box's numbers is checked, not their values.
    EXPECT_EQ(json["stamp_box"].size(), 4u);
    EXPECT_EQ(json["width"], pGrading->m_nWidth);
    EXPECT_EQ(json["bits_per_pixel"], 24);
    EXPECT_EQ(json["edges"], "PPPP");
    // Frames default to "SSSS" although the command line gives none.
    EXPECT_EQ(json["frames"], "SSSS");
    EXPECT_EQ(json["dpi"], 400);  // from the file
    EXPECT_TRUE(json["corrections"].is_null());
    EXPECT_EQ(json["dpi_source"], "file");
    EXPECT_TRUE(json["known_size"].is_null());
    EXPECT_EQ(json["turned"], false);
    EXPECT_EQ(json["orientation"], 1);
    EXPECT_TRUE(json["stamp"].is_null());
    EXPECT_EQ(json["format_version"], 2);

    // The twelve lines by the names the checks and corrections use, in side order.
    std::vector<std::string> lineKeys;
    for (const auto& item : json["lines"].items())
      lineKeys.push_back(item.key());
    EXPECT_EQ(lineKeys,
              (std::vector<std::string>{"left_edge", "top_edge", "right_edge", "bottom_edge",
                                        "left_frame", "top_frame", "right_frame", "bottom_frame",
                                        "left_perf", "top_perf", "right_perf", "bottom_perf"}));
    // One line of each family, an edge, a frame and a perforation line, is compared field by field
    // with the library.
    const struct {
      const char* pszKey;
      const CFeatureLine* pLine;
    } kLines[] = {{"left_edge", m.m_pMargin[ESide::Left].get()},
                  {"bottom_frame", m.m_pFrame[ESide::Bottom].get()},
                  {"top_perf", m.m_pPerf[ESide::Top].get()}};
    for (const auto& line : kLines) {
      // Each number passes through ExpectNumber, so a value the library left non-finite must be
      // null here.
      const CJson& j = json["lines"][line.pszKey];
      EXPECT_EQ(j["adjusted"], false);
      EXPECT_EQ(j["count"], line.pLine->m_nCount);
      ExpectNumber(j["position"], line.pLine->m_dPosition, line.pszKey);
      ExpectNumber(j["slope"], line.pLine->m_dSlope, line.pszKey);
      ExpectNumber(j["intercept"], line.pLine->m_dIntercept, line.pszKey);
      ExpectNumber(j["spread"], line.pLine->m_dSpread, line.pszKey);
      ExpectNumber(j["correlation"], line.pLine->m_dCorrelation, line.pszKey);
    }
    // The right perforation row must exist, since both scans are perforated all round.
    ASSERT_NE(m.m_pPerfRow[ESide::Right], nullptr);
    EXPECT_EQ(json["perf_rows"]["right"]["gaps"], m.m_pPerfRow[ESide::Right]->m_nGaps);
    ExpectNumber(json["perf_rows"]["right"]["pitch"], m.m_pPerfRow[ESide::Right]->m_dPitch,
                 "pitch");

    const CJson& g = json["grade"];
    EXPECT_EQ(g["horizontal_percent"], r.m_nHorzPercent);
    EXPECT_EQ(g["vertical_percent"], r.m_nVertPercent);
    EXPECT_EQ(g["horizontal_verdict"], r.m_strHorzVerdict);
    EXPECT_EQ(g["vertical_verdict"], r.m_strVertVerdict);
    EXPECT_EQ(g["margin_ratios"]["left"], r.m_nLeftRatio);
    EXPECT_EQ(g["margin_ratios"]["bottom"], r.m_nBottomRatio);
    EXPECT_EQ(g["balance_label"], r.m_strBalanceLabel);
    EXPECT_EQ(g["balance_percent"], r.m_nBalancePercent);
    EXPECT_EQ(g["margin_area_percent"], r.m_nMarginAreaPercent);
    EXPECT_EQ(g["stamp_width_px"], r.m_nStampWidth);
    EXPECT_EQ(g["design_height_px"], r.m_nDesignHeight);
    // Compared after the library's own text rounding: the JSON carries the figure as displayed,
    // not the raw float.
    EXPECT_EQ(g["edge_ratio"], std::stod(EdgeRatioText(r.m_fEdgeRatio)));
    EXPECT_EQ(g["grade"], r.m_strGrade);
    EXPECT_EQ(g["grade_text"], r.m_strGradeText);

    const CJson& gauge = json["gauge"];
    // Numbers, rounded as the report shows them.
    EXPECT_EQ(gauge["left"], std::stod(GaugeText(m.GetPerfGauge(ESide::Left, 400))));
    EXPECT_EQ(gauge["bottom"], std::stod(GaugeText(m.GetPerfGauge(ESide::Bottom, 400))));
    EXPECT_EQ(gauge["design_width"],
              std::stod(DesignSizeText(m.GetDesignSize(EAxis::Horizontal, 400))));
    // Warnings are compared as one whole list, order included.
    EXPECT_EQ(json["warnings"], CJson(r.m_warnings));
    // Measured right: nothing doubtful, and the list is there all the same.
    EXPECT_TRUE(json["checks"].is_array());
    // The dump shows any unexpected check in the failure message.
    EXPECT_TRUE(json["checks"].empty()) << json["checks"].dump();
  }
  // The off-centre scan is off-centre to the left (1.2 mm against 2.4 mm).
  EXPECT_EQ(all[1]["grade"]["horizontal_verdict"], "Offset to Left");
}

// The report shows the library's texts in the panel's places.
TEST_F(CliEndToEnd, ReportShowsThePanelFigures) {
  // --dpi 600 overrides the file's 400, so the report says "(given)", and the in-process grading
  // is given 600 too so both sides hold the same figures.
  const CRun run = Run("--method standard --dpi 600 '" + Path("offset.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const auto pGrading = Grade("offset.bmp", 600);
  // CGradeReport gives the result as the panel's texts, which the report must contain.
  const CGradeReport r(*pGrading->m_pResult);
  const CGaugeReport& gauge = *pGrading->m_pGauge;
  const std::string& s = run.m_strOut;
  EXPECT_NE(s.find("600 dpi (given)"), std::string::npos) << s;
  // Right-aligns the percent in four columns: "50" gives "Horizontal   50  Offset to Left" after
  // two padding spaces.
  const std::string strHorz = "Horizontal " + std::string(4 - r.m_strHorzPercent.size(), ' ') +
                              r.m_strHorzPercent + "  " + r.m_strHorzVerdict;
  EXPECT_NE(s.find(strHorz), std::string::npos) << s;
  for (const std::string* pText : {&r.m_strGradeText, &r.m_strVertVerdict, &r.m_strEdgeRatio,
                                   &gauge.m_strGauge[ESide::Left], &gauge.m_strDesignWidth})
    EXPECT_NE(s.find(*pText), std::string::npos) << "missing " << *pText << " in\n" << s;
  EXPECT_NE(s.find("Balance " + r.m_strBalanceLabel), std::string::npos) << s;
  // A good run writes nothing to stderr.
  EXPECT_EQ(run.m_strErr, "");
}

// A doubtful scan ends its report with the checks, and its JSON lists the library's.
TEST_F(CliEndToEnd, ChecksEndTheReportAndFillTheJson) {
  // The whitened scan must still be graded yet raise checks; otherwise the rest of the test
  // compares nothing.
  const auto pGrading = Grade("white.bmp");
  ASSERT_TRUE(pGrading->m_bGraded);
  ASSERT_FALSE(pGrading->m_checks.empty());

  const CRun text = Run("--method standard '" + Path("white.bmp") + "'");
  ASSERT_EQ(text.m_nExit, 0) << text.m_strErr;
  // The heading is matched with its newline on both sides and a two-space indent.
  const std::size_t nSection = text.m_strOut.find("\n  Checks\n");
  ASSERT_NE(nSection, std::string::npos) << text.m_strOut;
  // First and last occurrence at the same place means the heading appears exactly once.
  EXPECT_EQ(text.m_strOut.find("\n  Checks\n"), text.m_strOut.rfind("\n  Checks\n"));
  for (const CCheck& check : pGrading->m_checks) {
    // A check tied to a line is labelled by its line key, any other by "scan"; each sits indented
    // four spaces on a line of its own.
    const std::string strLine =
        "    " + (check.m_line ? check.LineKey() : "scan") + ": " + check.m_strMessage + "\n";
    EXPECT_GT(text.m_strOut.find(strLine, nSection), nSection) << strLine;
  }
  // The last check's message must be the very end of the output, with nothing printed after it.
  EXPECT_TRUE(text.m_strOut.ends_with(pGrading->m_checks.back().m_strMessage + "\n"));

  const CRun run = Run("--json --method standard '" + Path("white.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  // One file gives a single JSON object rather than an array, so "checks" is read from the top
  // level.
  const CJson checks = CJson::parse(run.m_strOut)["checks"];
  ASSERT_EQ(checks.size(), pGrading->m_checks.size());
  bool bBackground = false;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const CCheck& check = pGrading->m_checks[i];
    EXPECT_EQ(checks[i]["code"], check.m_strCode);
    EXPECT_EQ(checks[i]["message"], check.m_strMessage);
    // The key written for a line check must be one ParseLineKey accepts, the same names a
    // corrections file uses.
    if (check.m_line) {
      ESide side;
      ELineKind kind;
      EXPECT_TRUE(ParseLineKey(checks[i]["line"].get<std::string>(), side, kind));
    } else {
      EXPECT_TRUE(checks[i]["line"].is_null());
    }
    // At least one check must be the background check that the whitening provokes.
    bBackground = bBackground || check.m_strCode == CHECK_BACKGROUND;
  }
  EXPECT_TRUE(bBackground);
}

TEST_F(CliEndToEnd, ImperforateSidesHaveNoGauge) {
  // IIII declares every side imperforate, so no perforation row or gauge can be measured.
  const CRun run = Run("--json --edges IIII '" + Path("imperf.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson json = CJson::parse(run.m_strOut);
  EXPECT_EQ(json["edges"], "IIII");
  for (const char* pszSide : {"left", "top", "right", "bottom"}) {
    // Each side reports null for both its row and its gauge.
    EXPECT_TRUE(json["perf_rows"][pszSide].is_null()) << pszSide;
    EXPECT_TRUE(json["gauge"][pszSide].is_null()) << pszSide;
  }
}

// The robust method, the default, and edge codes read from the scan, as the JSON and the report
// state them; a standard run names its method and says nothing of the edges.
TEST_F(CliEndToEnd, RobustMethodWithEdgesReadFromTheScan) {
  // "auto" makes the program read the codes from the scan; imperf.bmp was rendered with every side
  // 'I', so IIII must come back with edges_detected true.
  const CRun json = Run("--json --method robust --edges auto '" + Path("imperf.bmp") + "'");
  ASSERT_EQ(json.m_nExit, 0) << json.m_strErr;
  const CJson report = CJson::parse(json.m_strOut);
  EXPECT_EQ(report["method"], "robust");
  EXPECT_EQ(report["edges"], "IIII");
  EXPECT_EQ(report["edges_detected"], true);
  EXPECT_EQ(report["grade"]["grade"].is_string(), true);

  const CRun text = Run("--method robust --edges auto '" + Path("centred.bmp") + "'");
  ASSERT_EQ(text.m_nExit, 0) << text.m_strErr;
  // The perforated centred.bmp must be read as PPPP, and the report must say the codes came from
  // the scan.
  EXPECT_NE(text.m_strOut.find("edges PPPP"), std::string::npos) << text.m_strOut;
  EXPECT_NE(text.m_strOut.find("Method     robust"), std::string::npos) << text.m_strOut;
  EXPECT_NE(text.m_strOut.find("read from the scan"), std::string::npos) << text.m_strOut;

  const CRun standard = Run("--method standard '" + Path("centred.bmp") + "'");
  EXPECT_NE(standard.m_strOut.find("Method     standard"), std::string::npos) << standard.m_strOut;
  // A standard run prints no "read from the scan", since its edges come from the default codes.
  EXPECT_EQ(standard.m_strOut.find("read from the scan"), std::string::npos) << standard.m_strOut;
  const CRun byDefault = Run("--json '" + Path("centred.bmp") + "'");
  // Without --method the JSON names robust, the default.
  EXPECT_EQ(CJson::parse(byDefault.m_strOut)["method"], "robust");
  const CRun standardJson = Run("--json --method standard '" + Path("centred.bmp") + "'");
  EXPECT_EQ(CJson::parse(standardJson.m_strOut)["method"], "standard");
}

// A phone's and a web site's files: a picture stored on its side is graded as it stands and
// the JSON says it was turned; WebP is read; a known length gives the resolution the file
// lacks; numbers are written as short as they read back.
TEST_F(CliEndToEnd, PhonePhotosAndWebImages) {
  CStampImage offset;
  // The offset scan's pixels are the source of the phone and web files below.
  ASSERT_TRUE(offset.Load(Path("offset.bmp").c_str()));
  // Stored as a file tagged with orientation 6 would lay it out; the test then expects the program
  // to turn it back to the upright scan's width and grade.
  HDIB hStored = StoredForOrientation(offset.GetBlock(), 6);
  ASSERT_EQ(SavePNG(Path("stored.png").c_str(), hStored), 1);
  // The handle is freed once the PNG is written.
  DibFree(hStored);
  // turned.png is stored.png with an EXIF block for orientation 6 added, which the program must
  // find inside the PNG.
  WriteBytes(Path("turned.png"), WithPngExif(ReadBytes(Path("stored.png")), ExifBlock(6, 400)));
  // WebP bytes under a .jpg name, so the format must be recognised from the content rather than
  // the extension.
  WriteBytes(Path("listing.jpg"), WebpBytes(offset.GetBlock(), true));

  const CRun run = Run("--json '" + Path("offset.bmp") + "' '" + Path("turned.png") + "' '" +
                       Path("listing.jpg") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson all = CJson::parse(run.m_strOut);
  ASSERT_EQ(all.size(), 3u);
  // Reports follow the argument order: upright, turned, WebP.
  const CJson &upright = all[0], &turned = all[1], &webp = all[2];
  EXPECT_EQ(turned["turned"], true);
  EXPECT_EQ(turned["orientation"], 6);
  EXPECT_EQ(turned["width"], upright["width"]);
  // The whole grade object must match once the picture is turned upright.
  EXPECT_EQ(turned["grade"], upright["grade"]);
  EXPECT_EQ(turned["dpi_source"], "file");
  EXPECT_EQ(webp["turned"], false);
  // Equal margins show the WebP pixels give the same measurement as the BMP.
  EXPECT_EQ(webp["grade"]["margins_px"], upright["grade"]["margins_px"]);
  EXPECT_EQ(webp["dpi_source"], "default");
  // The WebP file holds no resolution: the default is used and the first check says so.
  EXPECT_EQ(webp["checks"][0]["code"], "resolution_unknown");
  const double dSlope = upright["lines"]["left_edge"]["slope"].get<double>();
  // The slope must appear exactly as ExactFigure writes it, the shortest text that reads back to
  // the same double, followed by a comma.
  EXPECT_NE(run.m_strOut.find("\"slope\": " + ExactFigure(dSlope) + ","), std::string::npos);

  const CRun report = Run("'" + Path("turned.png") + "'");
  // The text report names the turn and the orientation value it came from.
  EXPECT_NE(report.m_strOut.find("  Upright    turned 90\u00b0 clockwise, as the file's "
                                 "orientation 6 says\n"),
            std::string::npos)
      << report.m_strOut;

  // The design is 22 - 1.2 - 2.4 = 18.4 mm wide at 400 dpi.
  const CRun sized = Run("--json --known-size design_width=18.4 '" + Path("listing.jpg") + "'");
  ASSERT_EQ(sized.m_nExit, 0) << sized.m_strErr;
  const CJson json = CJson::parse(sized.m_strOut);
  // The resolution is worked back from the design width: 18.4 mm at 400 dpi is 18.4 / 25.4 * 400 ≈
  // 290 pixels, and the measured width may differ a little, hence the 4 dpi allowance.
  EXPECT_NEAR(json["dpi"].get<int>(), 400, 4);
  EXPECT_EQ(json["dpi_source"], "size");
  // The JSON records which length was given and its millimetres.
  EXPECT_EQ(json["known_size"], CJson::parse(R"({"length": "design_width", "mm": 18.4})"));
  // The same length given in words; the report must name it as the resolution's source.
  const CRun sizedReport = Run("--known-size 'design width 18.4 mm' '" + Path("listing.jpg") + "'");
  EXPECT_NE(sizedReport.m_strOut.find(" dpi (from the design width 18.4 mm)\n"),
            std::string::npos)
      << sizedReport.m_strOut;

  const CRun refused = Run("'" + Path("notimage.bmp") + "'");
  // Refusal lists the formats the program reads.
  EXPECT_NE(refused.m_strErr.find("Centrova reads BMP, JPEG, PNG, TIFF, WebP, HEIC, AVIF"),
            std::string::npos)
      << refused.m_strErr;
}

// Nothing to measure: figures are withheld and say so, never nan or inf.
TEST_F(CliEndToEnd, UnmeasurableScanWithholdsFigures) {
  // The same scan in JSON and in text; the empty option leaves just the quoted path after a space.
  for (const char* pszFormat : {"--json", ""}) {
    const CRun run = Run(std::string(pszFormat) + " '" + Path("flat.bmp") + "'");
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    // Both case spellings of each non-finite word are searched for.
    for (const char* pszBad : {"nan", "NaN", "inf", "Inf"})
      EXPECT_EQ(run.m_strOut.find(pszBad), std::string::npos) << pszBad << " in\n" << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("could not be measured"), std::string::npos) << run.m_strOut;
    // The JSON branch runs only when a format option was given.
    if (*pszFormat != '\0') {
      const CJson json = CJson::parse(run.m_strOut);
      EXPECT_EQ(json["dpi"], 300);  // the file holds no resolution
      EXPECT_EQ(json["dpi_source"], "default");
      EXPECT_TRUE(json["grade"]["grade"].is_null());
      EXPECT_TRUE(json["grade"]["horizontal_percent"].is_null());
      EXPECT_FALSE(json["warnings"].empty());
    } else {
      EXPECT_NE(run.m_strOut.find("300 dpi (default"), std::string::npos) << run.m_strOut;
    }
  }
}

// Bad files are named with the library's reason; the good scan is still graded.
TEST_F(CliEndToEnd, BadFilesFailAloneWithTheirReason) {
  // Each bad file with the library error code whose text its message must carry.
  const struct {
    std::string strPath;
    int nReason;
  } kBad[] = {{Path("missing.bmp"), PIC_ERR_OPEN},
              {Path("notimage.bmp"), IMG_UNKNOWN_TYPE},
              {Path("truncated.bmp"), PIC_ERR_TRUNCATED}};
  // The good scan sits between bad ones, so a failure must not stop the files after it.
  const CRun run = Run("'" + kBad[0].strPath + "' '" + kBad[1].strPath + "' '" +
                       Path("centred.bmp") + "' '" + kBad[2].strPath + "'");
  // Exit status 1 when any file fails, even though one was graded.
  EXPECT_EQ(run.m_nExit, 1);
  EXPECT_NE(run.m_strOut.find(Path("centred.bmp")), std::string::npos);
  EXPECT_NE(run.m_strOut.find("Centering"), std::string::npos);
  for (const auto& bad : kBad) {
    // One stderr line per failure: program name, path, then the library's text for the code.
    const std::string strLine =
        "centrova-cli: " + bad.strPath + ": " + PicLibErrorText(bad.nReason) + "\n";
    EXPECT_NE(run.m_strErr.find(strLine), std::string::npos) << strLine << "not in\n"
                                                             << run.m_strErr;
    // A failed file leaves no trace on stdout.
    EXPECT_EQ(run.m_strOut.find(bad.strPath), std::string::npos);
  }

  // Two files are named, so the JSON stays an array; the failed one is left out, not written as an
  // entry.
  const CRun json = Run("--json '" + kBad[0].strPath + "' '" + Path("centred.bmp") + "'");
  EXPECT_EQ(json.m_nExit, 1);
  const CJson all = CJson::parse(json.m_strOut);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["file"], Path("centred.bmp"));
}

TEST_F(CliEndToEnd, UsageErrorsExitTwoWithoutGrading) {
  // Each argument is invalid: X is no edge code, Z no frame code, the dpi is zero and the job
  // count negative.
  for (const char* pszArgs : {"--edges PXPP", "--frames SSSZ", "--dpi 0", "--jobs -1"}) {
    const CRun run = Run(std::string(pszArgs) + " '" + Path("centred.bmp") + "'");
    EXPECT_EQ(run.m_nExit, 2) << pszArgs;
    // Nothing is graded, so stdout stays empty although centred.bmp is a good scan.
    EXPECT_EQ(run.m_strOut, "") << pszArgs;
    EXPECT_NE(run.m_strErr.find("Usage: centrova-cli"), std::string::npos) << run.m_strErr;
  }
  // The message names the bad code and its side; x.bmp need not exist because the arguments fail
  // first.
  EXPECT_NE(Run("--edges PXPP x.bmp").m_strErr.find("'X' (top)"), std::string::npos);
  // No files at all is a usage error as well.
  EXPECT_EQ(Run("").m_nExit, 2);

  const CRun help = Run("--help");
  EXPECT_EQ(help.m_nExit, 0);
  // Help goes to stdout with exit status 0 and lists the options.
  EXPECT_NE(help.m_strOut.find("--perforations"), std::string::npos);
}

// Count of pixels of one colour in a 24- or 8-bit image.
int CountColour(CStampImage& image, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  int nRowBytes = 0;
  const std::uint8_t* pBlock = image.Lock(&nRowBytes);
  // The palette is taken to start after a 54-byte header, the 14-byte file header plus the 40-byte
  // info header.
  const std::uint8_t* pTable = pBlock + 54;
  // Pixels follow the palette at four bytes per entry; with a colour count of zero both pointers
  // coincide.
  const std::uint8_t* pBits = pTable + 4 * image.GetColorCount();
  int nCount = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      // The row start within the locked block; the order in which rows are visited does not matter
      // for a count.
      const std::uint8_t* p = pBits + static_cast<std::size_t>(y) * nRowBytes;
      // An 8-bit pixel is a palette index, a 24-bit one its own three bytes; both are read in
      // blue, green, red order.
      const std::uint8_t* pBgr = image.GetBitCount() == 8 ? pTable + 4 * p[x] : p + 3 * x;
      // The comparison adds 1 only when all three channels match exactly.
      nCount += pBgr[0] == blue && pBgr[1] == green && pBgr[2] == red;
    }
  image.Unlock();
  return nCount;
}

TEST_F(CliEndToEnd, WritesMeasuredAndPerforationImages) {
  // A subfolder of its own keeps the written images apart from the scans.
  const fs::path out = s_dir / "out";
  fs::create_directories(out);
  // The measured image is named m.final.png and the perforation image p, with no extension.
  const CRun run = Run("--measured '" + (out / "m.final.png").string() + "' --perforations '" +
                       (out / "p").string() + "' '" + Path("centred.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  CStampImage measured, perf;
  // Both are expected as BMP: m.final.png is written as m.bmp and p as p.bmp.
  ASSERT_TRUE(measured.Load((out / "m.bmp").c_str()));
  ASSERT_TRUE(perf.Load((out / "p.bmp").c_str()));
  const auto pGrading = Grade("centred.bmp");
  // Both images have the full size of the scan.
  EXPECT_EQ(measured.GetWidth(), pGrading->m_nWidth);
  EXPECT_EQ(perf.GetHeight(), pGrading->m_nHeight);
  // Fitted lines in orange and points in red on the measured image; only red points on the other.
  EXPECT_GT(CountColour(measured, 239, 132, 0), 0);
  EXPECT_GT(CountColour(measured, 255, 20, 0), 0);
  EXPECT_EQ(CountColour(perf, 239, 132, 0), 0);
  EXPECT_GT(CountColour(perf, 255, 20, 0), 0);

  // Several scans write into a folder under their own names.
  const CRun many = Run("--measured '" + out.string() + "' '" + Path("centred.bmp") + "' '" +
                        Path("offset.bmp") + "'");
  // With a folder and two scans, each measured image takes its scan's file name inside the folder.
  EXPECT_EQ(many.m_nExit, 0) << many.m_strErr;
  EXPECT_TRUE(fs::exists(out / "centred.bmp"));
  EXPECT_TRUE(fs::exists(out / "offset.bmp"));
}

// A scan whose allocation fails in one worker is that scan's error; the batch goes on.
TEST_F(CliEndToEnd, AScanThatCannotBeAllocatedFailsAlone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must come first: no preloaded allocator";
#else
  CSampleSpec spec;
  // At 2400 dpi this scan is far larger than the 400-dpi ones, so only its allocations are
  // expected to reach the 1048576 bytes the preloaded library is told through its environment
  // variable.
  spec.m_nDpi = 2400;
  CStampImage image;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, image, truth));
  ASSERT_EQ(image.Save(Path("large.jpg").c_str(), -1), 1);
  const CRun run = Run(
      "--jobs 2 '" + Path("centred.bmp") + "' '" + Path("large.jpg") + "' '" + Path("offset.bmp") +
          "'",
      std::string("env LD_PRELOAD='") + CENTROVA_FAIL_NEW + "' CENTROVA_FAIL_NEW_BYTES=1048576 ");
  // The failure is the only line on stderr, and the two small scans are still reported in full.
  EXPECT_EQ(run.m_nExit, 1) << run.m_strErr;
  EXPECT_EQ(run.m_strErr, "centrova-cli: " + Path("large.jpg") + ": Not enough memory\n");
  EXPECT_NE(run.m_strOut.find(Path("centred.bmp")), std::string::npos);
  EXPECT_NE(run.m_strOut.find(Path("offset.bmp")), std::string::npos);
  EXPECT_EQ(run.m_strOut.find(Path("large.jpg")), std::string::npos);
#endif
}

#ifdef CENTROVA_CERTIFICATE
// The certificate needs a Qt application object, which takes the number format from the
// environment: every output stays as in the C locale, and a good run is silent on stderr even
// without a runtime folder.
TEST_F(CliEndToEnd, OutputIsTheSameUnderACommaLocaleAndStderrStaysEmpty) {
  {
    // The block only checks that the comma locale is installed and releases it at once; the runs
    // choose their locale through LC_ALL.
    CCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
  }
  // pdftotext turns each certificate into text so the two locales' pages can be compared.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no pdftotext";
  // Text output and JSON output each get both locales.
  const struct { const char* pszOptions; } kOutputs[] = {{""}, {"--json"}};
  for (const auto& output : kOutputs) {
    SCOPED_TRACE(output.pszOptions);
    std::string strText[2], strCertificate[2];
    const char* kLocales[] = {"C", COMMA_LOCALE};
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = s_dir / ("locale" + std::to_string(i));
      fs::create_directories(folder);
      // env -u XDG_RUNTIME_DIR removes the runtime folder variable and LC_ALL sets the locale;
      // --certificate is given a folder, into which one PDF per scan is written under the scan's
      // name.
      const CRun run = Run(std::string(output.pszOptions) + " --certificate '" + folder.string() +
                               "' '" + Path("offset.bmp") + "' '" + Path("centred.bmp") + "'",
                           std::string("env -u XDG_RUNTIME_DIR LC_ALL=") + kLocales[i] + " ");
      EXPECT_EQ(run.m_nExit, 0) << kLocales[i];
      EXPECT_EQ(run.m_strErr, "") << kLocales[i];
      strText[i] = run.m_strOut;
      // Only offset.bmp's certificate is converted and compared.
      const fs::path text = folder / "offset.txt";
      const fs::path first = folder / "offset.pdf";
      ASSERT_EQ(std::system(("pdftotext '" + first.string() + "' '" + text.string() + "'").c_str()),
                0);
      strCertificate[i] = ReadText(text);
    }
    // Stdout and the certificate text must be identical between the C and the comma locale.
    EXPECT_EQ(strText[1], strText[0]);
    EXPECT_EQ(strCertificate[1], strCertificate[0]);
    if (std::string(output.pszOptions) == "--json")
      EXPECT_NO_THROW(CJson::parse(strText[1]));
    else
      EXPECT_NE(strText[1].find("Edge Ratio (Horiz/Vert)  0."), std::string::npos) << strText[1];
  }
}

// The certificate page as a PDF: one page whose text holds the title and the scan's grade line.
TEST_F(CliEndToEnd, WritesTheCertificatePdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no pdftotext";
  // Here the certificate is a file path rather than a folder.
  const fs::path pdf = s_dir / "cert.pdf";
  const CRun run = Run("--certificate '" + pdf.string() + "' '" + Path("offset.bmp") + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const fs::path text = s_dir / "cert.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0);
  const std::string strText = ReadText(text);
  EXPECT_NE(strText.find("Certificate of Measurement & Grading"), std::string::npos);
  // The page must carry the library's grade text for the same scan.
  EXPECT_NE(strText.find(Grade("offset.bmp")->m_pResult->m_strGradeText), std::string::npos);

  // Writing into a folder that does not exist must fail.
  const CRun bad = Run("--certificate '" + (s_dir / "no-such-folder" / "c.pdf").string() + "' '" +
                       Path("offset.bmp") + "'");
  EXPECT_EQ(bad.m_nExit, 1);
  // The report is still printed, so the failed certificate comes after grading.
  EXPECT_NE(bad.m_strOut.find("Centering"), std::string::npos);
}
#endif

TEST_F(CliEndToEnd, UnwritableOutputFailsAfterGrading) {
  // Writing into a folder that does not exist.
  const std::string strTarget = (s_dir / "no-such-folder" / "m.bmp").string();
  const CRun run = Run("--measured '" + strTarget + "' '" + Path("centred.bmp") + "'");
  EXPECT_EQ(run.m_nExit, 1);
  EXPECT_NE(run.m_strOut.find("Centering"), std::string::npos);
  // The error names the target and the library's write error text.
  EXPECT_NE(run.m_strErr.find("centrova-cli: " + strTarget + ": " + PicLibErrorText(PIC_ERR_WRITE)),
            std::string::npos)
      << run.m_strErr;
}

// A copy of a scan with a corrections file beside it.
std::string ScanWithCorrections(const std::string& strFrom, const std::string& strName,
                                const std::string& strJson) {
  // The copy lands beside the source scan, inside s_dir.
  const fs::path dir = fs::path(strFrom).parent_path();
  // overwrite_existing lets repeated cases reuse one name such as bad.bmp.
  fs::copy_file(strFrom, dir / strName, fs::copy_options::overwrite_existing);
  // A corrections file named as the scan plus ".centrova.json" is the one the program picks up
  // beside the scan without --corrections.
  std::ofstream((dir / (strName + ".centrova.json")).string()) << strJson;
  return (dir / strName).string();
}

// Eight lines placed by hand grade as their positions say, worked out by hand: margins 30, 60,
// 20, 20 around a design of 100 x 100 in a stamp of 190 x 140.
TEST_F(CliEndToEnd, CorrectionsGradeThePlacedLines) {
  // Taken midway along each segment, the vertical lines sit at x 10, 40, 140 and 200 and the
  // horizontal ones at y 10, 30, 130 and 150: margins 40 - 10 = 30, 200 - 140 = 60, 30 - 10 = 20
  // and 150 - 130 = 20, a design of 100 by 100 in a stamp of 190 by 140.
  const std::string strScan = ScanWithCorrections(Path("offset.bmp"), "hand.bmp", R"({
    "format": "centrova-corrections", "version": 1,
    "lines": {"left_edge": {"from": [10, 0], "to": [10, 300]},
              "left_frame": {"from": [30, 0], "to": [50, 200]},
              "right_frame": {"from": [140, 20], "to": [140, 120]},
              "right_edge": {"from": [205, 0], "to": [195, 100]},
              "top_edge": {"from": [0, 10], "to": [190, 10]},
              "top_frame": {"from": [0, 25], "to": [100, 35]},
              "bottom_frame": {"from": [0, 130], "to": [100, 130]},
              "bottom_edge": {"from": [0, 150], "to": [100, 150]}}})");
  const CRun run = Run("--json '" + strScan + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson json = CJson::parse(run.m_strOut);
  // The JSON names the corrections file that was applied.
  EXPECT_EQ(json["corrections"], strScan + ".centrova.json");
  const CJson& g = json["grade"];
  // 30 against 60 gives 50 percent; the left margin is the smaller, so the design is offset to the
  // left.
  EXPECT_EQ(g["horizontal_percent"], 50);
  EXPECT_EQ(g["horizontal_verdict"], "Offset to Left");
  // Top and bottom are both 20, so the vertical figure is 100.
  EXPECT_EQ(g["vertical_percent"], 100);
  EXPECT_EQ(g["grade_text"], "Fine 50");
  EXPECT_EQ(g["margin_ratios"]["top"], 33);
  EXPECT_EQ(g["balance_percent"], 44);
  // Margin area over stamp area: (190 * 140 - 100 * 100) / 26600 = 16600 / 26600, 62.4 percent,
  // shown as 62.
  EXPECT_EQ(g["margin_area_percent"], 62);
  EXPECT_EQ(g["stamp_width_px"], 190);
  EXPECT_EQ(g["design_height_px"], 100);
  EXPECT_EQ(json["lines"]["left_frame"]["position"], 40.0);
  // The left frame moves 20 in x over 200 in y: a slope of 0.1 taken as x per y for an upright
  // line.
  EXPECT_EQ(json["lines"]["left_frame"]["slope"], 0.1);
  // Each of the eight placed lines is marked adjusted; the four perforation lines are not.
  for (const auto& [strKey, line] : json["lines"].items())
    EXPECT_EQ(line["adjusted"], strKey.find("perf") == std::string::npos) << strKey;

  const CRun text = Run("'" + strScan + "'");
  EXPECT_NE(text.m_strOut.find("Corrections " + strScan + ".centrova.json\n"), std::string::npos)
      << text.m_strOut;
  // The report names the placed lines side by side, edge before frame.
  EXPECT_NE(text.m_strOut.find("placed by hand: left edge, left frame, top edge, top frame, right "
                               "edge, right frame, bottom edge, bottom frame"),
            std::string::npos)
      << text.m_strOut;
}

// One line placed: only it is marked, the others keep the pass's positions; the file's codes
// and resolution apply unless the command line gives its own; --no-corrections ignores it.
TEST_F(CliEndToEnd, CorrectionsMarkOnlyTheirLinesAndYieldToTheCommandLine) {
  // Besides one line, the file sets codes PPPI and 600 dpi, which apply when the command line
  // gives none.
  const std::string strScan = ScanWithCorrections(Path("offset.bmp"), "one.bmp", R"({
    "format": "centrova-corrections", "version": 1, "edges": "PPPI", "dpi": 600,
    "lines": {"left_frame": {"from": [70, 40], "to": [74, 240]}}})");
  const CRun run = Run("--json '" + strScan + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson json = CJson::parse(run.m_strOut);
  EXPECT_EQ(json["dpi"], 600);
  EXPECT_EQ(json["edges"], "PPPI");
  const CJson& lines = json["lines"];
  for (const auto& [strKey, line] : lines.items())
    EXPECT_EQ(line["adjusted"], strKey == "left_frame") << strKey;
  // Independent: the smaller of the two side margins over the larger, rounded.
  const double dLeft = std::fabs(72.0 - lines["left_edge"]["position"].get<double>());
  const double dRight = std::fabs(lines["right_edge"]["position"].get<double>() -
                                  lines["right_frame"]["position"].get<double>());
  // Example: margins 30 and 60 give 30 / 60 * 100 + 0.5 = 50.5, cut to 50.
  EXPECT_EQ(json["grade"]["horizontal_percent"],
            static_cast<int>(std::min(dLeft, dRight) / std::max(dLeft, dRight) * 100 + 0.5));
  // A larger left margin puts the design to the right.
  EXPECT_EQ(json["grade"]["horizontal_verdict"],
            dLeft > dRight ? "Offset to Right" : "Offset to Left");

  // The command line's dpi and codes win over the file's, but the file's placed line still
  // applies.
  const CJson given = CJson::parse(Run("--json --dpi 500 --edges PPPP '" + strScan + "'").m_strOut);
  EXPECT_EQ(given["dpi"], 500);
  EXPECT_EQ(given["edges"], "PPPP");
  EXPECT_EQ(given["lines"]["left_frame"]["adjusted"], true);

  // With --no-corrections the scan grades exactly as the untouched offset.bmp.
  const CJson plain = CJson::parse(Run("--json --no-corrections '" + strScan + "'").m_strOut);
  const CJson measured = CJson::parse(Run("--json '" + Path("offset.bmp") + "'").m_strOut);
  EXPECT_TRUE(plain["corrections"].is_null());
  EXPECT_EQ(plain["grade"], measured["grade"]);
  EXPECT_EQ(plain["lines"]["left_frame"], measured["lines"]["left_frame"]);

  // The same file named for another scan.
  const CJson named = CJson::parse(
      Run("--json --corrections '" + strScan + ".centrova.json' '" + Path("centred.bmp") + "'")
          .m_strOut);
  // Named with --corrections, the file applies to another scan and is reported by the path given.
  EXPECT_EQ(named["corrections"], strScan + ".centrova.json");
  // 72 lies midway between the placed line's ends, x 70 and 74.
  EXPECT_EQ(named["lines"]["left_frame"]["position"], 72.0);

  // The measured image shows the placed line in its own colour.
  const fs::path out = s_dir / "hand-out";
  fs::create_directories(out);
  ASSERT_EQ(Run("--measured '" + out.string() + "' '" + strScan + "'").m_nExit, 0);
  CStampImage image;
  ASSERT_TRUE(image.Load((out / "one.bmp").c_str()));
  // More than 100 pixels in the placed line's colour show it was drawn.
  EXPECT_GT(CountColour(image, 0, 170, 255), 100);
}

// The stamp's details of a corrections file reach every output, beside the scan or named with
// --corrections; the first format's edge names ("left_margin") are still read.
TEST_F(CliEndToEnd, CorrectionsStampDetailsReachEveryOutput) {
  // "top_margin" is the older name, which must land on top_edge as checked below.
  const std::string strScan = ScanWithCorrections(Path("offset.bmp"), "stamp.bmp", R"({
    "format": "centrova-corrections", "version": 1,
    "lines": {"top_margin": {"from": [0, 30], "to": [300, 30]}},
    "stamp": {"country": "Ruritania", "catalogue": "SG 12a", "note": "thin, at top"}})");
  const std::string strFile = strScan + ".centrova.json";
  for (const std::string& strArgs :
       {"'" + strScan + "'", "--corrections '" + strFile + "' '" + Path("centred.bmp") + "'"}) {
    SCOPED_TRACE(strArgs);
    const CRun json = Run("--json " + strArgs);
    ASSERT_EQ(json.m_nExit, 0) << json.m_strErr;
    const CJson j = CJson::parse(json.m_strOut);
    EXPECT_EQ(j["stamp"], CJson::parse(R"({"country": "Ruritania", "catalogue": "SG 12a",
                                           "note": "thin, at top"})"));
    EXPECT_EQ(j["lines"]["top_edge"]["adjusted"], true);
    EXPECT_EQ(j["lines"]["top_edge"]["position"], 30.0);

    // CSV rows end in CR LF, and the note holding a comma is quoted.
    const CRun csv = Run("--csv " + strArgs);
    ASSERT_EQ(csv.m_nExit, 0) << csv.m_strErr;
    EXPECT_NE(csv.m_strOut.find(",Ruritania,SG 12a,\"thin, at top\"\r\n"), std::string::npos)
        << csv.m_strOut;
    EXPECT_NE(Run(strArgs).m_strOut.find("  Stamp      Ruritania, SG 12a, thin, at top\n"),
              std::string::npos);
  }
#ifdef CENTROVA_CERTIFICATE
  // The certificate check runs only where pdftotext is installed.
  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    const fs::path pdf = s_dir / "stamp.pdf", text = s_dir / "stamp.txt";
    ASSERT_EQ(Run("--certificate '" + pdf.string() + "' '" + strScan + "'").m_nExit, 0);
    ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0);
    const std::string strPage = ReadText(text);
    EXPECT_NE(strPage.find("Ruritania"), std::string::npos) << strPage;
    EXPECT_NE(strPage.find("SG 12a"), std::string::npos) << strPage;
  }
#endif
  // The JSON's own line names make a corrections file that is read back as written.
  const CJson measured = CJson::parse(Run("--json --no-corrections '" + strScan + "'").m_strOut);
  // A corrections file built from scratch with the JSON's own line names.
  CJson corrections = {{"format", "centrova-corrections"}, {"version", 1}};
  // Five pixels off the measured top edge, so the read-back position cannot be the measured one.
  const double dTop = measured["lines"]["top_edge"]["position"].get<double>() + 5;
  corrections["lines"]["top_edge"] = {{"from", {0, dTop}}, {"to", {300, dTop}}};
  std::ofstream(strFile) << corrections.dump();
  const CRun reread = Run("--json '" + strScan + "'");
  ASSERT_EQ(reread.m_nExit, 0) << reread.m_strErr;
  // The placed position must come back exactly as written.
  EXPECT_EQ(CJson::parse(reread.m_strOut)["lines"]["top_edge"]["position"], dTop);
}

// A bad corrections file fails its scan with the file named; the others are graded.
TEST_F(CliEndToEnd, BadCorrectionsFailTheirScanOnly) {
  // kHead leaves the object open so each case appends its own members and the closing brace.
  const std::string kHead = R"({"format": "centrova-corrections", "version": 1, )";
  const struct {
    std::string strJson;
    const char* pszReason;
  } kCases[] = {
      {"{oops", "not JSON"},
      {R"({"format": "centrova-corrections", "version": 3})", "version 3 is not supported"},
      {kHead + R"("edges": ["P"]})", "\"edges\" must be a text"},
      {kHead + R"("lines": {"centre_frame": {"from": [1, 1], "to": [2, 2]}}})",
       "no line named \"centre_frame\""},
      {kHead + R"("lines": {"left_frame": {"from": [1e7, 0], "to": [1e7, 100]}}})",
       "left_frame: the point (10000000, 0) lies far outside"},
      {kHead + R"("lines": {"left_frame": {"from": [5, 5], "to": [5, 5]}}})",
       "both ends are at one point"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.strJson);
    // Each case overwrites the same bad.bmp and its corrections file beside offset.bmp.
    const std::string strScan = ScanWithCorrections(Path("offset.bmp"), "bad.bmp", c.strJson);
    const std::string strFile = strScan + ".centrova.json";
    // The good scan comes first, so its report must survive the bad one after it.
    const CRun run = Run("--json '" + Path("centred.bmp") + "' '" + strScan + "'");
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_NE(run.m_strErr.find("centrova-cli: " + strFile + ": "), std::string::npos)
        << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(c.pszReason), std::string::npos) << run.m_strErr;
    const CJson all = CJson::parse(run.m_strOut);
    ASSERT_EQ(all.size(), 1u);
    // Only the good scan appears in the array.
    EXPECT_EQ(all[0]["file"], Path("centred.bmp"));
  }
  // A --corrections file that does not exist fails the scan it was named for.
  const CRun missing =
      Run("--corrections '" + Path("none.json") + "' '" + Path("centred.bmp") + "'");
  EXPECT_EQ(missing.m_nExit, 1);
  EXPECT_NE(missing.m_strErr.find(Path("none.json") + ": "), std::string::npos) << missing.m_strErr;
}

// Hostile inputs and outputs, each in a folder of its own holding the scan s.bmp: every case
// ends at once with its exit status and reason, and every file that was there before is still
// there, unchanged (an output may only be added). "@" in the arguments is the case's folder.
TEST_F(CliEndToEnd, HostileFilesFailCleanlyAndDestroyNothing) {
  // kHead leaves the object open for each case's own members.
  const std::string kHead = R"({"format": "centrova-corrections", "version": 1, )";
  const auto Lines = [&kHead](const std::string& strLines) {
    return kHead + R"("lines": {)" + strLines + "}}";
  };
  // 100000 nested arrays, far past the depth of 64 in the expected message.
  const std::string strDeep =
      kHead + "\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  // A million keys of the form "n":0, several megabytes of text, to be refused as too large.
  std::string strManyKeys = kHead + "\"later\": {";
  for (int i = 0; i < 1000000; ++i)
    strManyKeys += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":0";
  strManyKeys += "}}";
  // A named pipe readable and writable by the owner only.
  const auto Fifo = [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  // Exit status 2 marks arguments refused before any grading, 1 a scan or its corrections failing
  // on its own.
  const struct {
    const char* pszName;
    std::function<void(const fs::path&)> setUp;
    std::string strArgs;
    int nExit;
    const char* pszErr;
  } kCases[] = {
      {"deep nesting",
       [&](const fs::path& dir) { std::ofstream(dir / "s.bmp.centrova.json") << strDeep; },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: nested more than 64 levels deep"},
      {"line along the wrong side",
       [&](const fs::path& dir) {
         // A left frame that is nearly horizontal, rising 0.000001 over 330, must be refused as
         // tilted past 45 degrees.
         std::ofstream(dir / "s.bmp.centrova.json")
             << Lines(R"("left_frame": {"from": [0, 60], "to": [330, 60.000001]})");
       },
       "--json @/s.bmp", 1, "left_frame: the line is tilted more than 45 degrees"},
      {"line far off the image",
       [&](const fs::path& dir) {
         std::ofstream(dir / "s.bmp.centrova.json")
             << Lines(R"("left_frame": {"from": [1e9, 0], "to": [1e9, 100]})");
       },
       "@/s.bmp", 1, "left_frame: the point (1000000000, 0) lies far outside"},
      {"pipe as scan", [&](const fs::path& dir) { Fifo(dir / "pipe.bmp"); }, "@/pipe.bmp @/s.bmp",
       1, "@/pipe.bmp: The file cannot be opened or read"},
      {"pipe as corrections beside",
       [&](const fs::path& dir) { Fifo(dir / "s.bmp.centrova.json"); }, "@/s.bmp", 1,
       "@/s.bmp.centrova.json: is a pipe, not a regular file"},
      {"pipe as --corrections", [&](const fs::path& dir) { Fifo(dir / "c.json"); },
       "--corrections @/c.json @/s.bmp", 1, "@/c.json: is a pipe, not a regular file"},
      {"device as --corrections", [](const fs::path&) {}, "--corrections /dev/zero @/s.bmp", 1,
       "/dev/zero: is a device, not a regular file"},
      {"folder as --corrections", [](const fs::path& dir) { fs::create_directories(dir / "c"); },
       "--corrections @/c @/s.bmp", 1, "@/c: is a folder, not a file"},
      {"a million keys",
       [&](const fs::path& dir) { std::ofstream(dir / "s.bmp.centrova.json") << strManyKeys; },
       "@/s.bmp", 1, "too large for a corrections file"},
      {"certificate over the corrections file",
       [&](const fs::path& dir) {
         // A corrections file holding only a dpi, at the very path the certificate is told to
         // write.
         std::ofstream(dir / "s.bmp.centrova.json") << kHead << "\"dpi\": 600}";
       },
       "--certificate @/s.bmp.centrova.json @/s.bmp", 2,
       "would overwrite the corrections file @/s.bmp.centrova.json"},
      {"two outputs, one file", [](const fs::path&) {},
       "--measured @/x.bmp --perforations @/./x.bmp @/s.bmp", 2, "would be written twice"},
      {"empty output name", [](const fs::path&) {}, "--measured '' @/s.bmp", 2,
       "--measured needs a file name"},
      {"left edge right of the right edge",
       [&](const fs::path& dir) {
         // The left edge at x 300 and the right one at x 40.
         std::ofstream(dir / "s.bmp.centrova.json")
             << Lines(R"("left_edge": {"from": [300, 0], "to": [300, 200]},
                         "right_edge": {"from": [40, 0], "to": [40, 200]})");
       },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: the left edge lies right of the right edge"},
      {"placed edge beyond the measured one",
       [&](const fs::path& dir) {
         // Only the left edge is placed, at x 435, right of the right edge the pass measured.
         std::ofstream(dir / "s.bmp.centrova.json")
             << Lines(R"("left_edge": {"from": [435, 0], "to": [435, 200]})");
       },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: the left edge lies right of the right"},
      {"broken link as corrections beside",
       [](const fs::path& dir) {
         // The link's target gone.json is never created.
         fs::create_symlink(dir / "gone.json", dir / "s.bmp.centrova.json");
       },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: is a link to a file that does not exist"},
      {"looping link as corrections beside",
       [](const fs::path& dir) {
         // The link's target is the link itself.
         fs::create_symlink(dir / "s.bmp.centrova.json", dir / "s.bmp.centrova.json");
       },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: the link points to itself"},
      {"coordinate of 1e300",
       [&](const fs::path& dir) {
         // 1e300 is printed back as 1e+300 in the message.
         std::ofstream(dir / "s.bmp.centrova.json")
             << Lines(R"("top_edge": {"from": [1e300, 0], "to": [1, 1]})");
       },
       "@/s.bmp", 1, "top_edge: the point (1e+300, 0) lies far outside"},
      {"NUL in the codes",
       [&](const fs::path& dir) {
         std::ofstream(dir / "s.bmp.centrova.json") << kHead << R"("edges": "P\u0000PP"})";
       },
       "@/s.bmp", 1, "\"edges\": the byte 0x00 is not a code; use one of PI"},
      {"duplicate keys",
       [&](const fs::path& dir) {
         // The same key twice must be refused rather than one value quietly winning.
         std::ofstream(dir / "s.bmp.centrova.json") << kHead << R"("dpi": 300, "dpi": 600})";
       },
       "@/s.bmp", 1, "the key \"dpi\" is given twice in one object"},
      {"syntax error",
       [](const fs::path& dir) {
         std::ofstream(dir / "s.bmp.centrova.json") << "{\n\"format\": ]";
       },
       "@/s.bmp", 1, "@/s.bmp.centrova.json: not JSON: line 2, column 11: syntax error"},
  };
  int nCase = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Each case gets its own folder, hostile-0, hostile-1 and so on.
    const fs::path dir = s_dir / ("hostile-" + std::to_string(nCase++));
    fs::create_directories(dir);
    fs::copy_file(Path("offset.bmp"), dir / "s.bmp");
    // setUp runs after s.bmp is copied, so a case may add files beside it.
    c.setUp(dir);
    std::map<std::string, std::string> before;
    // Only regular files, judged without following links, are recorded: reading a pipe would wait
    // for a writer, and a broken or looping link cannot be read at all.
    for (const auto& entry : fs::directory_iterator(dir))
      if (fs::is_regular_file(fs::symlink_status(entry.path())))
        before[entry.path().filename().string()] = ReadText(entry.path());
    // Every "@" becomes the case's folder, in both the arguments and the expected message.
    const auto Expand = [&dir](std::string strText) {
      for (std::size_t n = strText.find('@'); n != std::string::npos; n = strText.find('@', n))
        strText.replace(n, 1, dir.string());
      return strText;
    };
    const CRun run = Run(Expand(c.strArgs));
    EXPECT_EQ(run.m_nExit, c.nExit) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(Expand(c.pszErr)), std::string::npos) << run.m_strErr;
    // No raw exception text from the JSON library may reach the messages.
    EXPECT_EQ(run.m_strErr.find("json.exception"), std::string::npos) << run.m_strErr;
    // Each file recorded before the run must read back unchanged.
    for (const auto& [strName, strContent] : before)
      EXPECT_TRUE(ReadText(dir / strName) == strContent) << strName << " changed";
  }
}

// Outputs that cannot be written in full (a file size limit stands for a full disk) fail
// with exit status 1 and leave the files there as they were; a file name that a spreadsheet
// would run is a text cell in CSV.
TEST_F(CliEndToEnd, FailedWritesKeepTheOldFilesAndCsvCellsStayText) {
  const fs::path dir = s_dir / "full-disk";
  fs::create_directories(dir);
  // A name beginning with "=" is one a spreadsheet would take as a formula.
  fs::copy_file(Path("offset.bmp"), dir / "=1+2.bmp");
  const struct {
    const char* pszOption;
    const char* pszOutput;
    bool bCertificate;
  } kOutputs[] = {{"--measured", "m.bmp", false}, {"--certificate", "c.pdf", true}};
  for (const auto& output : kOutputs) {
#ifndef CENTROVA_CERTIFICATE
    if (output.bCertificate)
      continue;
#endif
    SCOPED_TRACE(output.pszOption);
    const fs::path old = dir / output.pszOutput;
    // An existing output that a failed write must leave intact.
    std::ofstream(old) << "the previous file";
    // Ignoring SIGXFSZ turns a write past the limit into an error the program must report.
    const CRun run = Run(std::string(output.pszOption) + " '" + old.string() + "' '" +
                             (dir / "=1+2.bmp").string() + "'",
                         "trap '' XFSZ; ulimit -f 8; ");
    // Ignoring SIGXFSZ means a write past "ulimit -f 8", eight blocks, fails with an error instead
    // of killing the process, and the program must exit 1.
    EXPECT_EQ(run.m_nExit, 1) << run.m_strErr;
    // The error names the output it could not write.
    EXPECT_NE(run.m_strErr.find(old.string() + ": "), std::string::npos) << run.m_strErr;
    // The previous file keeps its content.
    EXPECT_EQ(ReadText(old), "the previous file");
    // No temporary file may be left behind in the folder.
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }

  // Run inside the folder, so the CSV cell holds the bare relative name.
  const CRun csv = Run("--csv '=1+2.bmp'", "cd '" + dir.string() + "' && ");
  ASSERT_EQ(csv.m_nExit, 0) << csv.m_strErr;
  // The name opens a row after CR LF with a leading apostrophe, so a spreadsheet shows "'=1+2.bmp"
  // as text.
  EXPECT_NE(csv.m_strOut.find("\r\n'=1+2.bmp,"), std::string::npos) << csv.m_strOut;
}

// Reports come in the order given, however the jobs finish.
TEST_F(CliEndToEnd, ParallelScansKeepTheirOrder) {
  // Three jobs over six files.
  std::string strArgs = "--json --jobs 3";
  std::vector<std::string> order;
  for (int i = 0; i < 6; ++i) {
    // The pattern offset, flat, centred, repeated twice.
    order.push_back(Path(i % 3 == 0 ? "offset.bmp" : i % 3 == 1 ? "flat.bmp" : "centred.bmp"));
    strArgs += " '" + order.back() + "'";
  }
  const CRun run = Run(strArgs);
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson all = CJson::parse(run.m_strOut);
  ASSERT_EQ(all.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(all[i]["file"], order[i]);
  // The same file at places 0 and 3 must give identical objects, whatever job graded it.
  EXPECT_EQ(all[0], all[3]);
}

TEST_F(CliEndToEnd, BundledSampleGrades) {
  // The sample folder comes from the build; without the file the test is skipped.
  const std::string strSample = std::string(CENTROVA_SAMPLES_DIR) + "/sample.bmp";
  if (!fs::exists(strSample))
    GTEST_SKIP() << "no bundled sample";
  const CRun run = Run("--json --method standard '" + strSample + "'");
  ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
  const CJson json = CJson::parse(run.m_strOut);
  CScanRequest request;
  request.m_strPath = strSample;
  const auto pGrading = GradeScan(request);
  EXPECT_EQ(json["grade"]["grade_text"], pGrading->m_pResult->m_strGradeText);
  // The two keys that place the stamp on its page are dropped, so JsonReport of the library's
  // grading must equal everything else.
  CJson figures = json;
  figures.erase("stamp_index");
  figures.erase("stamp_box");
  EXPECT_EQ(figures, JsonReport(*pGrading));
}

// The robust method's rows are fitted to their holes: each gauge has an uncertainty, a number in
// the JSON and a line in the report; the standard method's have none.
TEST_F(CliEndToEnd, RobustGaugesCarryTheirUncertainty) {
  // Robust and standard runs of the same scan, side by side.
  const CRun robust = Run("--json --method robust '" + Path("centred.bmp") + "'");
  ASSERT_EQ(robust.m_nExit, 0) << robust.m_strErr;
  const CJson json = CJson::parse(robust.m_strOut);
  const CRun standard = Run("--json --method standard '" + Path("centred.bmp") + "'");
  const CJson plain = CJson::parse(standard.m_strOut);
  for (const char* pszSide : {"left", "top", "right", "bottom"}) {
    SCOPED_TRACE(pszSide);
    const CJson& uncertainty = json["gauge"]["uncertainty"][pszSide];
    ASSERT_TRUE(uncertainty.is_number());
    // Each side's uncertainty must lie between 0.01 and 0.05 inclusive.
    EXPECT_GE(uncertainty.get<double>(), 0.01);
    EXPECT_LE(uncertainty.get<double>(), 0.05);
    // Each robust row must be fitted to at least five holes.
    EXPECT_GE(json["perf_rows"][pszSide]["holes"].get<int>(), 5);
    EXPECT_TRUE(plain["gauge"]["uncertainty"][pszSide].is_null());
    EXPECT_TRUE(plain["perf_rows"][pszSide]["holes"].is_null());
  }
  const CRun text = Run("--method robust '" + Path("centred.bmp") + "'");
  // The report's uncertainty line starts with the left side and a figure beginning 0.0.
  EXPECT_NE(text.m_strOut.find("Uncertainty: left \u00b1 0.0"), std::string::npos) << text.m_strOut;
  const CRun plainText = Run("--method standard '" + Path("centred.bmp") + "'");
  // A standard run prints no uncertainty line at all.
  EXPECT_EQ(plainText.m_strOut.find("Uncertainty"), std::string::npos) << plainText.m_strOut;
}

}  // namespace
