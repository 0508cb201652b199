#include "DialogTestEnvironment.h"

#include "DataExchange.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    m_strConfig = QDir::temp().filePath(QString("centrova-dialogs-test-%1.json").arg(QCoreApplication::applicationPid()));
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
  QByteArray m_name = "dialogs_test";
  QByteArray m_option = "-platform";
  QByteArray m_platform;
  std::vector<char*> m_argv;
  int m_argc = 0;
  std::unique_ptr<QApplication> m_pApp;
};

[[maybe_unused]] ::testing::Environment* const g_pQtEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

void TryOnModal(std::function<void(QWidget*)> fnAction, int nTriesLeft) {
  QWidget* pModal = QApplication::activeModalWidget();
  if (pModal != nullptr && pModal->isVisible()) {
    fnAction(pModal);
    return;
  }
  if (nTriesLeft > 0)
    QTimer::singleShot(10, [fnAction, nTriesLeft] { TryOnModal(fnAction, nTriesLeft - 1); });
}

}  // namespace

void CDialogFixture::SetUp() {
  SetDialogMessageHandler([this](QWidget*, const QString& strText) { m_messages << strText; });
}

void CDialogFixture::TearDown() { SetDialogMessageHandler({}); }

void CDialogFixture::WhenModal(std::function<void(QWidget*)> fnAction) {
  QTimer::singleShot(0, [fnAction] { TryOnModal(fnAction, 500); });
}

QString ScreenshotDir() {
  const QString strDir = QString(CENTROVA_BINARY_DIR) + "/screenshots";
  QDir().mkpath(strDir);
  return strDir;
}
