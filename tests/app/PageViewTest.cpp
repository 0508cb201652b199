// A page of several stamps in the desktop program: the page window, the current stamp in the
// form, and stepping through the stamps on to the next scan.

#include "app/GraderView.h"
#include "app/MainFrame.h"
#include "app/PageWnd.h"
#include "grading/ScanDocument.h"
#include "image/imageload/ImageLoad.h"
#include "resources/CommandIds.h"
#include "tests/app/QtTestEnvironment.h"
#include "tests/common/SmallPage.h"

#include <gtest/gtest.h>

namespace {

class PageViewTest : public CFrameFixture {};

TEST_F(PageViewTest, AStampOfThePageIsCurrentAndTheCommandsStepOnToTheNextScan) {
  CStampImage image;
  std::vector<CPageStampTruth> truths;
  ASSERT_TRUE(RenderSamplePage(SmallPage(3), image, truths));
  const std::string strPage = PathInDir("a-page.png");
  ASSERT_EQ(1, SavePNG(strPage.c_str(), image.GetBlock()));
  const std::string strNext = RenderScan("b-single.bmp");

  m_pView->OpenImageFile(strPage);
  ASSERT_NE(nullptr, m_pView->Page());
  ASSERT_NE(nullptr, m_pView->PageWindow());
  EXPECT_TRUE(m_pView->PageWindow()->isVisible());
  EXPECT_EQ(3, m_pView->PageWindow()->StampCount());
  EXPECT_EQ(0, m_pView->PageWindow()->Current());
  // The form shows the first stamp's cut-out, graded as on the page.
  const CPageStamp& first = m_pView->Page()->Stamp(0).m_stamp;
  EXPECT_EQ(first.m_cut.m_nWidth, m_pView->Snapshot()->m_nWidth);
  EXPECT_EQ(m_pView->Page()->Stamp(0).m_pGrading->m_pResult->m_strGradeText,
            m_pView->Snapshot()->m_pResult->m_strGradeText);

  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  EXPECT_EQ(1, m_pView->PageWindow()->Current());
  EXPECT_EQ(m_pView->Page()->Stamp(1).m_stamp.m_cut.m_nWidth, m_pView->Snapshot()->m_nWidth);
  emit m_pView->PageWindow()->StampClicked(2);
  EXPECT_EQ(2u, m_pView->Page()->Current());
  EXPECT_EQ(m_pView->Page()->Stamp(2).m_stamp.m_cut.m_nHeight, m_pView->Snapshot()->m_nHeight);
  m_pFrame->OnCommand(ID_VIEW_PREV_STAMP);
  EXPECT_EQ(1, m_pView->PageWindow()->Current());

  // Past the last stamp comes the next scan, a scan of one stamp, opened as ever.
  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  m_pFrame->OnCommand(ID_VIEW_NEXT_STAMP);
  EXPECT_EQ(strNext, m_pView->m_strImagePath);
  EXPECT_EQ(nullptr, m_pView->Page());
  EXPECT_FALSE(m_pView->PageWindow()->isVisible());
  EXPECT_EQ(1, m_pView->m_bMeasured);
  const auto pAlone = GradeScan([&] {
    CScanRequest request;
    request.m_strPath = strNext;
    return request;
  }());
  EXPECT_EQ(pAlone->m_pResult->m_strGradeText, m_pView->Snapshot()->m_pResult->m_strGradeText);
}

}  // namespace
