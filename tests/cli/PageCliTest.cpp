// Scans holding several stamps on the command line: one result per stamp in reading order, in
// each output form, cut-outs that grade as the stamps did, and a failing stamp that does not stop
// the others.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliOutput.h"
#include "grading/PageGrader.h"
#include "image/DibHeader.h"
#include "image/imageload/ImageLoad.h"
#include "tests/common/SmallPage.h"
#include "tests/common/CliRun.h"
#include "tools/samplegen/SamplePage.h"

namespace fs = std::filesystem;

namespace {

// Every test reads the same scans, made once per suite in SetUpTestSuite and deleted with the
// whole folder in TearDownTestSuite, so no test should change page.png or touching.png.
class PageCli : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // The folder name carries the process id, so test programs running at the same time do not
    // share scans or output files.
    s_dir = fs::temp_directory_path() / ("centrova-page-cli-" + std::to_string(getpid()));
    fs::create_directories(s_dir / "crops");
    CStampImage page;
    std::vector<CPageStampTruth> stamps;
    // SmallPage(6) asks for six stamps; the later tests rely on that count and on the six 1-based
    // indexes.
    ASSERT_TRUE(RenderSamplePage(SmallPage(6), page, stamps));
    ASSERT_EQ(1, SavePNG(Path("page.png").c_str(), page.GetBlock()));

    // A second piece of paper lying over the first stamp's lower right corner.
    CStampImage touching;
    // The stamps vector now holds the truth of the four-stamp page, so stamps[0] is the first
    // stamp of the touching scan.
    ASSERT_TRUE(RenderSamplePage(SmallPage(4), touching, stamps));
    int nStride = 0;
    // Adding DIB_HEADERS skips to the pixels. Rows are stored bottom-up, which is why image row y
    // sits at (height - 1 - y) * stride. Each pixel takes 3 bytes.
    std::uint8_t* pBits = touching.Lock(&nStride) + DIB_HEADERS;
    const int* pBox = stamps[0].m_nBox;
    // The box is read as x, y, width, height. The patch runs from 20 rows above the stamp's bottom
    // to 120 rows past it, and from 20 columns inside its right edge for 120 columns, so it
    // overlaps the stamp by 20 x 20 pixels. For example, a bottom at y = 500 gives rows 480 to
    // 619, filled with grey 225.
    for (int y = pBox[1] + pBox[3] - 20; y < pBox[1] + pBox[3] + 120; ++y)
      std::memset(pBits + static_cast<std::size_t>(touching.GetHeight() - 1 - y) * nStride +
                      3 * (pBox[0] + pBox[2] - 20),
                  225, 3 * 120);
    // Saving happens only after Unlock.
    touching.Unlock();
    ASSERT_EQ(1, SavePNG(Path("touching.png").c_str(), touching.GetBlock()));
  }
  static void TearDownTestSuite() { fs::remove_all(s_dir); }

  static std::string Path(const std::string& strName) { return (s_dir / strName).string(); }

  // RunProgram writes stdout.txt and stderr.txt into s_dir, so each run overwrites the previous
  // one's files; the returned CRun keeps the text that was read.
  static CRun Run(const std::string& strArgs) { return RunProgram(CENTROVA_CLI, s_dir, strArgs); }

  static fs::path s_dir;
};

fs::path PageCli::s_dir;

TEST_F(PageCli, JsonGivesEveryStampInReadingOrderAndItsCutOutGradesAlike) {
  // With two jobs the stamps may be graded in parallel, yet the array must still follow OpenPage's
  // stamp order.
  const CRun run =
      Run("--json --jobs 2 --crops '" + Path("crops") + "' '" + Path("page.png") + "'");
  ASSERT_EQ(0, run.m_nExit) << run.m_strErr;
  const CJson all = CJson::parse(run.m_strOut);
  ASSERT_TRUE(all.is_array());
  const CResult<CPage> page = OpenPage(Path("page.png"), 0);
  ASSERT_TRUE(page);
  ASSERT_EQ(6u, page.Value().StampCount());
  ASSERT_EQ(6u, all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const CJson& stamp = all[i];
    const CStampBox& box = page.Value().Stamp(i).m_box;
    EXPECT_EQ(Path("page.png"), stamp["file"]);
    // stamp_index is 1-based: entry i carries i + 1.
    EXPECT_EQ(i + 1, stamp["stamp_index"]);
    EXPECT_EQ(CJson({box.m_nX, box.m_nY, box.m_nWidth, box.m_nHeight}), stamp["stamp_box"]);
    EXPECT_EQ(200, stamp["dpi"]);

    char szName[32];
    // Cut-outs are numbered from 1 with two digits, e.g. i = 0 gives crops/page-01.png.
    std::snprintf(szName, sizeof szName, "crops/page-%02zu.png", i + 1);
    const CRun alone = Run("--json '" + Path(szName) + "'");
    ASSERT_EQ(0, alone.m_nExit) << alone.m_strErr;
    const CJson json = CJson::parse(alone.m_strOut);
    // Only the graded values are compared, because the file, index and box of a lone cut-out
    // differ from those of the stamp on the page.
    for (const char* pszKey : {"width", "height", "dpi", "lines", "perf_rows", "grade", "gauge"})
      EXPECT_EQ(stamp[pszKey], json[pszKey]) << pszKey;
  }
}

TEST_F(PageCli, TextAndCsvHaveASectionOrRowPerStamp) {
  const CRun text = Run("'" + Path("page.png") + "'");
  ASSERT_EQ(0, text.m_nExit) << text.m_strErr;
  std::size_t nAt = 0;
  for (int i = 1; i <= 6; ++i) {
    const std::string strHeading =
        Path("page.png") + ", stamp " + std::to_string(i) + " of 6\n" + Path("page.png") + "\n";
    // The search starts where the previous heading was found, so the six headings must appear in
    // order.
    nAt = text.m_strOut.find(strHeading, nAt);
    ASSERT_NE(std::string::npos, nAt) << strHeading;
  }

  const CRun csv = Run("--csv '" + Path("page.png") + "'");
  ASSERT_EQ(0, csv.m_nExit) << csv.m_strErr;
  std::istringstream lines(csv.m_strOut);
  std::string strLine;
  // Only the start of the header line is checked.
  std::getline(lines, strLine);
  EXPECT_EQ(0u, strLine.find("file,stamp_index,stamp_box_x,stamp_box_y,stamp_box_width,"
                             "stamp_box_height,"));
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(std::getline(lines, strLine));
    EXPECT_EQ(0u, strLine.find(Path("page.png") + "," + std::to_string(i) + ",")) << strLine;
  }
  // Exactly six data rows, one per stamp, follow the header.
  EXPECT_FALSE(std::getline(lines, strLine));
}

TEST_F(PageCli, TouchingStampsFailByThemselvesUnlessAskedFor) {
  const CRun run = Run("--json '" + Path("touching.png") + "'");
  // Stamp 1 fails with exit status 1 and a message on stderr, yet stamps 2 to 4 are still graded
  // and printed.
  EXPECT_EQ(1, run.m_nExit);
  EXPECT_NE(std::string::npos,
            run.m_strErr.find(Path("touching.png") + ", stamp 1 of 4: touches another stamp"))
      << run.m_strErr;
  const CJson graded = CJson::parse(run.m_strOut);
  ASSERT_EQ(3u, graded.size());
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(i + 2, graded[i]["stamp_index"]);

  const CRun asked = Run("--json --grade-touching '" + Path("touching.png") + "'");
  ASSERT_EQ(0, asked.m_nExit) << asked.m_strErr;
  const CJson all = CJson::parse(asked.m_strOut);
  ASSERT_EQ(4u, all.size());
  bool bChecked = false;
  // The check is searched for in each entry's dump, so any shape of check entry that names
  // stamp_touches_stamp counts.
  for (const CJson& check : all[0]["checks"])
    bChecked = bChecked || check.dump().find("stamp_touches_stamp") != std::string::npos;
  EXPECT_TRUE(bChecked) << all[0]["checks"].dump();
}

TEST_F(PageCli, EachStampTakesItsOwnCorrectionsAndUnmatchedEntriesAreReported) {
  const CResult<CPage> page = OpenPage(Path("page.png"), 0);
  ASSERT_TRUE(page);
  const CStampBox& box = page.Value().Stamp(1).m_box;
  const std::string strCorrections = Path("page-corrections.json");
  // The first entry's box is stamp 2's moved 3 pixels right and 2 up, and it must still match that
  // stamp. The second entry matches nothing, which is reported on stderr without changing the exit
  // status.
  std::ofstream(strCorrections) << R"({"format": "centrova-corrections", "version": 1, "stamps": [)"
                                << R"({"box": [)" << box.m_nX + 3 << ", " << box.m_nY - 2 << ", "
                                << box.m_nWidth << ", " << box.m_nHeight
                                << R"(], "frames": "OOOO", "stamp": {"note": "second"}},)"
                                << R"({"box": [5, 5, 300, 300], "frames": "FFFF"}]})";
  const CRun run = Run("--json --corrections '" + strCorrections + "' '" + Path("page.png") + "'");
  ASSERT_EQ(0, run.m_nExit) << run.m_strErr;
  EXPECT_NE(std::string::npos, run.m_strErr.find("[5, 5, 300, 300] matches no stamp found"))
      << run.m_strErr;
  const CJson all = CJson::parse(run.m_strOut);
  ASSERT_EQ(6u, all.size());
  EXPECT_EQ("OOOO", all[1]["frames"]);
  EXPECT_EQ("second", all[1]["stamp"]["note"]);
  // Stamps that no entry matched keep the "SSSS" frames.
  for (const std::size_t i : {0u, 2u, 3u})
    EXPECT_EQ("SSSS", all[i]["frames"]) << i;
}

}  // namespace
