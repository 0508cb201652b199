/*
 * Registers the offscreen application as a global test environment and implements the frame
 * fixture. SetUp moves into a fresh temporary directory, sends message boxes into m_messages and
 * answers them with m_bAnswerYes, then builds the frame and initialises its view. TearDown undoes
 * these steps in reverse order. RenderScan writes a generated scan into that directory and returns
 * its path.
 */
#include "tests/app/QtTestEnvironment.h"

#include "tests/common/OffscreenApplication.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

namespace {

// Kept only so that the registration runs during static initialisation, before any test starts.
[[maybe_unused]] ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new COffscreenApplication("app_test"));

}  // namespace

void CFrameFixture::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  m_strOldDir = QDir::currentPath();
  QDir::setCurrent(m_dir.path());
  SetMessageHook([this](EMessageKind kind, const QString& strText, const QString& strDetail) {
    m_messages.push_back({kind, strText, strDetail});
    return m_bAnswerYes;
  });
  CViewOptions options;
  options.m_bSplash = false;
  m_pFrame = std::make_unique<CMainFrame>(&m_doc, options);
  m_pView = m_pFrame->GetView();
  m_pView->OnInitialUpdate();
}

void CFrameFixture::TearDown() {
  // The frame is destroyed first, and the deletions it deferred are run while the hook and the
  // directory it may still use are in place.
  m_pFrame.reset();
  FlushDeferredDeletes();
  SetMessageHook({});
  QDir::setCurrent(m_strOldDir);
}

void CFrameFixture::FlushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

std::string CFrameFixture::RenderScan(const char* pszName, const CSampleSpec& spec) const {
  CStampImage image;
  CSampleTruth truth;
  EXPECT_TRUE(RenderSampleScan(spec, image, truth));
  const std::string strPath = PathInDir(pszName);
  EXPECT_EQ(image.Save(strPath.c_str(), -1), 1);
  return strPath;
}

std::string CFrameFixture::RenderScan(const char* pszName) const {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  spec.m_dMarginMm[0] = 1.5;
  spec.m_dMarginMm[2] = 2.5;
  return RenderScan(pszName, spec);
}
