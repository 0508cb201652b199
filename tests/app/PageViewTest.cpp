// A page of several stamps in the desktop program: the page window, the current stamp in the
// form, and stepping through the stamps on to the next scan.

#include "app/GraderView.h"
#include "app/MainFrame.h"
#include "app/PageWnd.h"
#include "app/UserMessages.h"
#include "grading/PageCorrections.h"
#include "grading/ScanDocument.h"
#include "image/DibHeader.h"
#include "preferences/Preferences.h"
#include "image/imageload/ImageLoad.h"
#include "resources/ControlIds.h"
#include "resources/CommandIds.h"
#include "tests/app/QtTestEnvironment.h"
#include "tests/common/SmallPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class PageViewTest : public CFrameFixture {
protected:
  // A page of generated stamps as a PNG file; without its resolution when bKeepDpi is false.
  std::string SavePage(const char* pszName, int nStamps, bool bKeepDpi = true) const {
    CStampImage image;
    std::vector<CPageStampTruth> truths;
    EXPECT_TRUE(RenderSamplePage(SmallPage(nStamps), image, truths));
    if (!bKeepDpi) {
      std::uint8_t* pBlock = image.Lock();
      std::fill(pBlock + DIB_FILE_HEADER + 24, pBlock + DIB_FILE_HEADER + 32, 0);
      image.Unlock();
    }
    const std::string strPage = PathInDir(pszName);
    EXPECT_EQ(1, SavePNG(strPage.c_str(), image.GetBlock()));
    return strPage;
  }
  // The current stamp's left frame moved across by d pixels, as one finished edit.
  void MoveLeftFrame(double d) {
    CHandLine ends = m_pView->Document().EndsOf(ESide::Left, ELineKind::Frame);
    ends.m_dFromX += d;
    ends.m_dToX += d;
    const CHandLines before = m_pView->Document().Settings().m_handLines;
    CHandLines lines = before;
    lines.At(ESide::Left, ELineKind::Frame) = ends;
    m_pView->Document().SetHandLines(lines);
    m_pView->Document().CommitLines(before);
  }
};

TEST_F(PageViewTest, AStampOfThePageIsCurrentAndTheCommandsStepOnToTheNextScan) {
  CStampImage image;
  std::vector<CPageStampTruth> truths;
  ASSERT_TRUE(RenderSamplePage(SmallPage(3), image, truths));
  const std::string strPage = PathInDir("a-page.png");
  ASSERT_EQ(1, SavePNG(strPage.c_str(), image.GetBlock()));
  const std::string strNext = RenderScan("b-single.bmp");

  m_pView->OpenImageFile(strPage);
  ASSERT_EQ(3u, m_pView->Page().Count());
  ASSERT_NE(nullptr, m_pView->PageWindow());
  EXPECT_TRUE(m_pView->PageWindow()->isVisible());
  EXPECT_EQ(3, m_pView->PageWindow()->StampCount());
  EXPECT_EQ(0, m_pView->PageWindow()->Current());
  // The form shows the first stamp's cut-out, graded as on the page.
  const CPageStamp& first = m_pView->Page().Stamp(0).m_place;
  EXPECT_EQ(first.m_cut.m_nWidth, m_pView->Snapshot()->m_nWidth);
  EXPECT_EQ(m_pView->PageWindow()->Mark(0).m_strGrade,
            m_pView->Snapshot()->m_pResult->m_strGradeText);

  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  EXPECT_EQ(1, m_pView->PageWindow()->Current());
  EXPECT_EQ(m_pView->Page().Stamp(1).m_place.m_cut.m_nWidth, m_pView->Snapshot()->m_nWidth);
  emit m_pView->PageWindow()->StampClicked(2);
  EXPECT_EQ(2u, m_pView->Page().Current());
  EXPECT_EQ(m_pView->Page().Stamp(2).m_place.m_cut.m_nHeight, m_pView->Snapshot()->m_nHeight);
  m_pFrame->OnCommand(ID_VIEW_PREV_STAMP);
  EXPECT_EQ(1, m_pView->PageWindow()->Current());

  // Past the last stamp comes the next scan, a scan of one stamp, opened as ever.
  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  EXPECT_EQ(strNext, m_pView->m_strImagePath);
  EXPECT_TRUE(m_pView->Page().IsPageOfOne());
  EXPECT_FALSE(m_pView->PageWindow()->isVisible());
  EXPECT_EQ(1, m_pView->m_bMeasured);
  const auto pAlone = GradeScan([&] {
    CScanRequest request;
    request.m_strPath = strNext;
    return request;
  }());
  EXPECT_EQ(pAlone->m_pResult->m_strGradeText, m_pView->Snapshot()->m_pResult->m_strGradeText);
}

// A page that holds no resolution is graded at the preferences' one: every stamp behind the
// page window's marks, and the stamp selected, which is the same grading shown, not a new one.
TEST_F(PageViewTest, APageStampIsGradedAtThePreferencesResolutionOnThePageAndWhenSelected) {
  m_pView->m_pPreferences->m_nResolution = 450;
  m_pView->OpenImageFile(SavePage("no-dpi.png", 3, false));
  ASSERT_EQ(3u, m_pView->Page().Count());
  EXPECT_EQ(450, m_pView->Page().Dpi());
  std::vector<std::shared_ptr<const CScanGrading>> marked;
  for (std::size_t i = 0; i < 3; ++i) {
    marked.push_back(m_pView->Page().Document(i).Snapshot());
    EXPECT_EQ(450, marked[i]->m_nDpi) << i;
    EXPECT_EQ(marked[i]->m_pResult->m_strGradeText,
              m_pView->PageWindow()->Mark(static_cast<int>(i)).m_strGrade);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    m_pView->SelectStamp(static_cast<int>(i));
    EXPECT_EQ(marked[i], m_pView->Snapshot());
    EXPECT_EQ(EDpiSource::Default, m_pView->Snapshot()->m_dpiSource);
    EXPECT_TRUE(m_pView->ControlText(IDC_SCAN_RESOLUTION).startsWith("450 dpi"))
        << m_pView->ControlText(IDC_SCAN_RESOLUTION).toStdString();
  }
}

// Each stamp's lines are saved into its own entry of the page's file, in the page's pixels, from
// whichever stamp is shown when the file is saved, and come back on the stamp they were placed on.
TEST_F(PageViewTest, EachStampsLinesAreSavedIntoItsEntryAndComeBack) {
  const struct {
    const char* pszCase;
    std::size_t nEdited;   // the stamp whose line is moved
    std::size_t nSavedOn;  // the stamp shown when the file is saved
  } kCases[] = {
      {"saved on the stamp edited", 1, 1},
      {"saved after stepping on to another stamp", 1, 2},
      {"saved after stepping back to the first", 2, 0},
  };
  int nCase = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    const std::string strPage = SavePage(("page-" + std::to_string(++nCase) + ".png").c_str(), 3);
    const std::string strFile = strPage + ".centrova.json";
    // A file another version wrote: its own field and an entry for a stamp no longer there.
    std::ofstream(strFile) << R"({"format": "centrova-corrections", "version": 1, "later": 7,
        "stamps": [{"box": [9000, 9000, 300, 300], "frames": "OOOO"}]})";
    m_pView->OpenImageFile(strPage);
    ASSERT_EQ(3u, m_pView->Page().Count());
    m_pView->SelectStamp(static_cast<int>(c.nEdited));
    const std::string strGradeBefore = m_pView->Snapshot()->m_pResult->m_strGradeText;
    MoveLeftFrame(12);
    const CHandLines placed = m_pView->Document().Settings().m_handLines;
    const std::string strGradeEdited = m_pView->Snapshot()->m_pResult->m_strGradeText;
    // The page window follows the stamp's new grade at once.
    ASSERT_NE(strGradeBefore, strGradeEdited);
    EXPECT_EQ(strGradeEdited, m_pView->PageWindow()->Mark(static_cast<int>(c.nEdited)).m_strGrade);
    m_pView->SelectStamp(static_cast<int>(c.nSavedOn));
    ASSERT_TRUE(m_pView->SaveCorrections());

    // The file: the edited stamp's entry in the page's pixels, the rest kept.
    const auto entries = ReadStampCorrections(strFile);
    ASSERT_TRUE(entries) << entries.Message();
    std::vector<CStampBox> boxes;
    for (std::size_t i = 0; i < 3; ++i)
      boxes.push_back(m_pView->Page().Stamp(i).m_place.m_box);
    std::vector<std::size_t> unmatched;
    const std::vector<int> entryOf =
        MatchStampCorrections(boxes, entries.Value(), m_pView->Page().Dpi(), unmatched);
    EXPECT_EQ(1u, unmatched.size());
    ASSERT_GE(entryOf[c.nEdited], 0);
    const CPageStamp& edited = m_pView->Page().Stamp(c.nEdited).m_place;
    const auto& saved =
        entries.Value()[entryOf[c.nEdited]].m_corrections.m_lines.At(ESide::Left, ELineKind::Frame);
    ASSERT_TRUE(saved);
    EXPECT_EQ(placed.At(ESide::Left, ELineKind::Frame)->m_dFromX + edited.m_cut.m_nX,
              saved->m_dFromX);
    for (std::size_t i = 0; i < 3; ++i)
      if (i != c.nEdited && i != c.nSavedOn) {
        EXPECT_LT(entryOf[i], 0) << "stamp " << i + 1 << " was not changed";
      }
    std::stringstream text;
    text << std::ifstream(strFile).rdbuf();
    EXPECT_NE(text.str().find("\"later\": 7"), std::string::npos) << text.str();

    // Opened again: the lines are back on their stamp, the others have none.
    m_pView->OpenImageFile(SavePage("other.png", 2));
    m_pView->OpenImageFile(strPage);
    ASSERT_EQ(3u, m_pView->Page().Count());
    for (std::size_t i = 0; i < 3; ++i) {
      m_pView->SelectStamp(static_cast<int>(i));
      ASSERT_EQ(1, m_pView->m_bMeasured);
      if (i == c.nEdited) {
        // Moved onto the page and back: equal but for the last bits.
        const CHandLines& back = m_pView->Document().Settings().m_handLines;
        EXPECT_EQ(placed.Names(), back.Names());
        const auto& a = placed.At(ESide::Left, ELineKind::Frame);
        const auto& b = back.At(ESide::Left, ELineKind::Frame);
        ASSERT_TRUE(b);
        for (const auto pEnd :
             {&CHandLine::m_dFromX, &CHandLine::m_dFromY, &CHandLine::m_dToX, &CHandLine::m_dToY})
          EXPECT_NEAR((*a).*pEnd, (*b).*pEnd, 1e-9);
        EXPECT_EQ(strGradeEdited, m_pView->Snapshot()->m_pResult->m_strGradeText);
        EXPECT_EQ(strGradeEdited, m_pView->PageWindow()->Mark(static_cast<int>(i)).m_strGrade);
      } else {
        EXPECT_TRUE(m_pView->Document().Settings().m_handLines.IsEmpty()) << "stamp " << i + 1;
      }
    }
  }
}

// Leaving a page asks about every stamp with unsaved lines, not only the one shown; stepping
// between the page's stamps does not ask and loses nothing.
TEST_F(PageViewTest, LeavingThePageAsksAboutAnyUnsavedStamp) {
  const std::string strPage = SavePage("asked.png", 3);
  const std::string strNext = RenderScan("single.bmp");
  m_pView->OpenImageFile(strPage);
  ASSERT_EQ(3u, m_pView->Page().Count());
  int nAsked = 0;
  ESaveAnswer answer = ESaveAnswer::Cancel;
  SetSaveQuestionHook([&](const QString& strText) {
    ++nAsked;
    EXPECT_TRUE(strText.contains("stamp 2 of")) << strText.toStdString();
    EXPECT_TRUE(strText.contains("asked.png")) << strText.toStdString();
    return answer;
  });
  m_pView->SelectStamp(1);
  MoveLeftFrame(10);
  const CHandLines placed = m_pView->Document().Settings().m_handLines;
  m_pView->SelectStamp(2);
  EXPECT_EQ(0, nAsked);
  m_pView->SelectStamp(1);
  EXPECT_EQ(placed, m_pView->Document().Settings().m_handLines);
  m_pView->SelectStamp(2);

  // Cancel keeps the page; Save writes the stamp shown before, then the next scan opens.
  m_pView->OpenImageFile(strNext);
  EXPECT_EQ(1, nAsked);
  EXPECT_EQ(strPage, m_pView->m_strImagePath);
  EXPECT_FALSE(m_pFrame->close());
  EXPECT_EQ(2, nAsked);
  answer = ESaveAnswer::Save;
  m_pView->OnViewNextScan();
  EXPECT_EQ(3, nAsked);
  EXPECT_EQ(strNext, m_pView->m_strImagePath);
  SetSaveQuestionHook({});
  const auto entries = ReadStampCorrections(strPage + ".centrova.json");
  ASSERT_TRUE(entries) << entries.Message();
  // Stamp 2 with its line, and stamp 3, shown when the page was left, as it stood.
  ASSERT_EQ(2u, entries.Value().size());
  EXPECT_TRUE(m_pView->Page().IsPageOfOne());
  EXPECT_TRUE(entries.Value()[0].m_corrections.m_lines.At(ESide::Left, ELineKind::Frame));
  EXPECT_TRUE(entries.Value()[1].m_corrections.m_lines.IsEmpty());
}

}  // namespace
