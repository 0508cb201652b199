// One application object for the whole test program: fonts, painters on printers and PDF
// writers, and the dialogs need it.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    m_pApp = std::make_unique<QApplication>(m_nArgc, m_argv);
  }
  void TearDown() override { m_pApp.reset(); }

private:
  int m_nArgc = 1;
  char m_szName[32] = "certificate_tests";
  char* m_argv[2] = {m_szName, nullptr};
  std::unique_ptr<QApplication> m_pApp;
};

[[maybe_unused]] ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

}  // namespace
