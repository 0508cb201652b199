#include "QtTestEnvironment.h"

#include "SampleScan.h"
#include "StampImage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // A screen large enough for the whole form; offscreen, so no display is needed.
    m_strConfig = QDir::temp().filePath(QString("centrova-app-test-%1.json").arg(QCoreApplication::applicationPid()));
    QFile config(m_strConfig);
    if (config.open(QIODevice::WriteOnly))
      config.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1280, "height": 1024,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    m_platform = QString("offscreen:configfile=%1").arg(m_strConfig).toLocal8Bit();
    m_argv = {m_name.data(), m_option.data(), m_platform.data(), nullptr};
    m_argc = 3;
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv.data());
  }
  void TearDown() override {
    m_pApp.reset();
    QFile::remove(m_strConfig);
  }

private:
  QString m_strConfig;
  QByteArray m_name = "app_test";
  QByteArray m_option = "-platform";
  QByteArray m_platform;
  std::vector<char*> m_argv;
  int m_argc = 0;
  std::unique_ptr<QApplication> m_pApp;
};

[[maybe_unused]] ::testing::Environment* const g_pQtEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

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
