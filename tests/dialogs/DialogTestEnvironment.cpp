/*
 * Builds one offscreen QApplication for every dialog test through a global gtest environment. Each
 * test's dialog messages are collected in m_messages, and timers poll for a modal dialog so a test
 * can act on it while it runs.
 */
#include "tests/dialogs/DialogTestEnvironment.h"

#include "dialogs/DataExchange.h"
#include "tests/common/OffscreenApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// Registered during static initialisation, so the application exists before any test starts; gtest
// takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new COffscreenApplication("dialogs_test"));

// Polls every 10 ms. With 500 tries it gives up silently after about five seconds, and fnAction is
// then never run.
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
  // The handler captures this, so TearDown must clear it.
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
