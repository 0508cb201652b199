// The page document: every stamp graded once with the page's settings and its own corrections,
// the current stamp, and what is not saved until the page's corrections file is written.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grading/PageDocument.h"
#include "image/DibHeader.h"
#include "image/imageload/ImageLoad.h"
#include "tests/common/SmallPage.h"
#include "tools/samplegen/SamplePage.h"

namespace fs = std::filesystem;

namespace {

class PageDocumentTest : public testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::path(testing::TempDir()) /
            ("centrova-page-document-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // A page of generated stamps as a PNG file; without the resolution it was drawn at when
  // bKeepDpi is false.
  std::string SavePage(const std::string& strName, int nStamps, bool bKeepDpi = true) const {
    CStampImage image;
    std::vector<CPageStampTruth> truths;
    EXPECT_TRUE(RenderSamplePage(SmallPage(nStamps), image, truths));
    if (!bKeepDpi) {
      std::uint8_t* pBlock = image.Lock(nullptr);
      std::fill(pBlock + DIB_FILE_HEADER + 24, pBlock + DIB_FILE_HEADER + 32, 0);
      image.Unlock();
    }
    const std::string strPath = (m_dir / strName).string();
    EXPECT_EQ(1, SavePNG(strPath.c_str(), image.GetBlock()));
    return strPath;
  }

  static CPageOptions Beside(const std::string& strPage) {
    CPageOptions options;
    options.m_strCorrections = CorrectionsPath(strPage);
    return options;
  }

  static std::string Grade(const CScanDocument& document) {
    const auto p = document.Snapshot();
    return p->m_pResult ? p->m_pResult->m_strGradeText : "not graded";
  }

  fs::path m_dir;
};

TEST_F(PageDocumentTest, EveryStampIsGradedOnceAsItsCutOutAndTheCurrentOneStepsWithinThePage) {
  const std::string strPath = SavePage("steps.png", 3);
  CPageDocument page;
  ASSERT_TRUE(page.Open(strPath, CScanSettings(), CPageOptions()));
  ASSERT_EQ(3u, page.Count());
  ASSERT_NE(nullptr, page.PageImage());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto pGrading = page.Document(i).Snapshot();
    ASSERT_TRUE(pGrading->m_bGraded);
    EXPECT_EQ(strPath, pGrading->m_strPath);
    EXPECT_EQ(200, pGrading->m_nDpi);
    // The stamp's cut-out graded on its own gives the same figures.
    const auto pAlone = GradeScanImage(CScanRequest(), [&] {
      auto pCopy = std::make_unique<CStampImage>();
      pCopy->CopyFrom(*pGrading->m_pSourceImage);
      return pCopy;
    }());
    EXPECT_EQ(pAlone->m_pResult->m_strGradeText, Grade(page.Document(i)));
    EXPECT_EQ(pAlone->m_checks.size(), pGrading->m_checks.size());
  }
  // The current stamp is one of the page's documents, not graded again.
  const CScanDocument* pSecond = &page.Document(1);
  const auto pGraded = pSecond->Snapshot();
  EXPECT_EQ(0u, page.Current());
  EXPECT_TRUE(page.SetCurrent(1));
  EXPECT_EQ(pSecond, &page.CurrentDocument());
  EXPECT_EQ(pGraded, page.CurrentDocument().Snapshot());
  EXPECT_FALSE(page.SetCurrent(3));
  EXPECT_EQ(1u, page.Current());

  CPageDocument missing;
  EXPECT_FALSE(missing.Open((m_dir / "missing.png").string(), CScanSettings(), CPageOptions()));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.CurrentDocument().IsOpen());
}

// A writer sees each stamp graded with its images, in reading order; the page then keeps only
// the figures, one stamp's images at a time.
TEST_F(PageDocumentTest, AWriterGetsEachStampInTurnAndThePageLetsGoOfItsImages) {
  const std::string strPath = SavePage("written.png", 3);
  std::vector<std::string> written;
  CPageOptions options;
  options.m_written = [&](const CPageDocument& page, std::size_t nStamp) {
    EXPECT_EQ(written.size(), nStamp);
    const auto p = page.Document(nStamp).Snapshot();
    EXPECT_NE(nullptr, p->m_pSourceImage);
    EXPECT_NE(nullptr, p->m_pMeasuredImage);
    written.push_back(Grade(page.Document(nStamp)));
  };
  CPageDocument page;
  ASSERT_TRUE(page.Open(strPath, CScanSettings(), options));
  ASSERT_EQ(3u, written.size());
  EXPECT_EQ(nullptr, page.PageImage());
  for (std::size_t i = 0; i < 3; ++i) {
    const auto p = page.Document(i).Snapshot();
    EXPECT_EQ(nullptr, p->m_pSourceImage) << i;
    EXPECT_EQ(nullptr, p->m_pMeasuredImage) << i;
    EXPECT_EQ(written[i], Grade(page.Document(i))) << i;
  }
}

// A page whose file holds no resolution: the stamps are found and graded at the default one,
// then every stamp follows the resolution given for the page.
TEST_F(PageDocumentTest, TheDefaultAndTheGivenResolutionReachEveryStamp) {
  const std::string strPath = SavePage("no-dpi.png", 3, false);
  CScanSettings settings;
  settings.m_nDefaultDpi = 450;
  CPageDocument page;
  ASSERT_TRUE(page.Open(strPath, settings, CPageOptions()));
  ASSERT_EQ(3u, page.Count());
  EXPECT_EQ(450, page.Dpi());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(450, page.Document(i).Snapshot()->m_nDpi) << i;
    EXPECT_EQ(EDpiSource::Default, page.Document(i).Snapshot()->m_dpiSource) << i;
  }
  int nChanged = 0;
  page.SetChanged([&] { ++nChanged; });
  page.SetGivenDpi(600);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(600, page.Document(i).Snapshot()->m_nDpi) << i;
    EXPECT_EQ(EDpiSource::Given, page.Document(i).Snapshot()->m_dpiSource) << i;
  }
  EXPECT_GE(nChanged, 3);
  EXPECT_TRUE(page.ResolutionUnsaved());
  EXPECT_TRUE(page.UnsavedStamps().empty());
}

TEST_F(PageDocumentTest, EachStampTakesItsEntryOverTheFilesFieldsAndABadFileGivesNone) {
  const std::string strPath = SavePage("entries.png", 3);
  CPageDocument found;
  ASSERT_TRUE(found.Open(strPath, CScanSettings(), CPageOptions()));
  const CPageStamp& second = found.Stamp(1).m_place;
  const struct {
    const char* pszCase;
    std::string strStamps;
    bool bRead;
  } kCases[] = {
      {"good entries",
       "[{\"box\": [" + std::to_string(second.m_box.m_nX + 2) + ", " +
           std::to_string(second.m_box.m_nY) + ", " + std::to_string(second.m_box.m_nWidth) +
           ", " + std::to_string(second.m_box.m_nHeight) +
           "], \"frames\": \"OOOO\", \"lines\": {\"left_frame\": {\"from\": [" +
           std::to_string(second.m_cut.m_nX + 40) + ", " + std::to_string(second.m_cut.m_nY + 30) +
           "], \"to\": [" + std::to_string(second.m_cut.m_nX + 41) + ", " +
           std::to_string(second.m_cut.m_nY + 200) +
           "]}}, \"stamp\": {\"note\": \"second\"}}, {\"box\": [5, 5, 300, 300]}]",
       true},
      {"an entry without a box", "[{\"frames\": \"OOOO\"}]", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    std::ofstream(CorrectionsPath(strPath))
        << R"({"format": "centrova-corrections", "version": 1, "edges": "PPPP", "frames": "SSSP",
              "dpi": 250, "stamp": {"note": "page"}, "stamps": )"
        << c.strStamps << "}";
    CPageDocument page;
    ASSERT_TRUE(page.Open(strPath, CScanSettings(), Beside(strPath)));
    ASSERT_EQ(3u, page.Count());
    EXPECT_EQ(c.bRead, page.HasCorrections());
    EXPECT_EQ(c.bRead, page.CorrectionsError().empty()) << page.CorrectionsError();
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto p = page.Document(i).Snapshot();
      ASSERT_TRUE(p->m_bGraded);
      if (!c.bRead) {
        EXPECT_EQ(page.CorrectionsError(), page.Stamp(i).m_strCorrectionsError);
        EXPECT_EQ("SSSS", std::string(p->m_pMeasurement->m_chFrame, 4));
        EXPECT_EQ("", p->m_strCorrections);
        continue;
      }
      EXPECT_EQ(250, p->m_nDpi);
      EXPECT_EQ(i == 1 ? "OOOO" : "SSSP", std::string(p->m_pMeasurement->m_chFrame, 4));
      EXPECT_EQ(i == 1 ? "second" : "page", p->m_details.m_strNote);
      EXPECT_EQ(i == 1 ? "left frame" : "", p->m_handLines.Names());
      // What the file gives is saved: nothing is unsaved.
      EXPECT_FALSE(page.Document(i).IsUnsaved());
    }
    if (c.bRead) {
      ASSERT_EQ(1u, page.Notes().size());
      EXPECT_NE(std::string::npos, page.Notes()[0].find("[5, 5, 300, 300] matches no stamp"));
      // The line was written in the page's pixels and lies in the cut-out's (found at the
      // file's resolution, with its margin of 3 mm).
      EXPECT_DOUBLE_EQ(40.5 + second.m_cut.m_nX - page.Stamp(1).m_place.m_cut.m_nX,
                       page.Document(1).Snapshot()->m_pMeasurement->m_pFrame[ESide::Left]->m_dPosition);
    }
    EXPECT_FALSE(page.IsUnsaved());
  }
}

// Lines placed on two stamps are unsaved until the page is saved; the file then gives them
// back on their stamps, and a page of one saves a scan's file.
TEST_F(PageDocumentTest, PlacedLinesAreUnsavedUntilWrittenAndComeBackOnTheirStamps) {
  for (const int nStamps : {3, 1}) {
    SCOPED_TRACE(nStamps);
    const std::string strPath = SavePage("saved-" + std::to_string(nStamps) + ".png", nStamps);
    CPageDocument page;
    ASSERT_TRUE(page.Open(strPath, CScanSettings(), Beside(strPath)));
    ASSERT_EQ(static_cast<std::size_t>(nStamps), page.Count());
    const std::size_t nEdited = page.Count() - 1;
    CScanDocument& document = page.Document(nEdited);
    const CHandLines before = document.Settings().m_handLines;
    CHandLine ends = document.EndsOf(ESide::Left, ELineKind::Frame);
    ends.m_dFromX += 9;
    ends.m_dToX += 9;
    CHandLines placed = before;
    placed.At(ESide::Left, ELineKind::Frame) = ends;
    document.SetHandLines(placed);
    document.CommitLines(before);
    EXPECT_EQ(std::vector<std::size_t>{nEdited}, page.UnsavedStamps());
    // Undone and redone in the stamp's own history.
    ASSERT_TRUE(document.CanUndo());
    document.Undo();
    EXPECT_FALSE(page.IsUnsaved());
    document.Redo();
    EXPECT_TRUE(page.IsUnsaved());
    const std::string strGrade = Grade(document);

    ASSERT_TRUE(page.SaveCorrections());
    EXPECT_FALSE(page.IsUnsaved());
    CPageDocument again;
    ASSERT_TRUE(again.Open(strPath, CScanSettings(), Beside(strPath)));
    for (std::size_t i = 0; i < again.Count(); ++i) {
      SCOPED_TRACE(i);
      const CHandLines& lines = again.Document(i).Settings().m_handLines;
      EXPECT_EQ(i == nEdited ? "left frame" : "", lines.Names());
      if (i == nEdited) {
        EXPECT_EQ(strGrade, Grade(again.Document(i)));
      }
    }
    EXPECT_FALSE(again.IsUnsaved());
  }
}

TEST_F(PageDocumentTest, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string strPath = SavePage("unreadable.png", 1);
  const std::string strFile = CorrectionsPath(strPath);
  std::ofstream(strFile) << "{ not json";
  CPageDocument page;
  ASSERT_TRUE(page.Open(strPath, CScanSettings(), Beside(strPath)));
  EXPECT_NE(std::string::npos, page.CorrectionsError().find("not JSON")) << page.CorrectionsError();
  EXPECT_TRUE(page.CurrentDocument().IsMeasured());
  page.SetGivenDpi(600);
  const CResult<void> saved = page.SaveCorrections();
  EXPECT_FALSE(saved);
  EXPECT_NE(std::string::npos, saved.Message().find("not replaced")) << saved.Message();
  std::ifstream file(strFile);
  EXPECT_EQ("{ not json", std::string(std::istreambuf_iterator<char>(file), {}));

  // A file the user named must be there.
  CPageOptions named;
  named.m_strCorrections = (m_dir / "named.json").string();
  named.m_bCorrectionsNamed = true;
  ASSERT_TRUE(page.Open(strPath, CScanSettings(), named));
  EXPECT_FALSE(page.CorrectionsError().empty());
}

}  // namespace
