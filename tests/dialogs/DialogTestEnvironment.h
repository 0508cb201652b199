#pragma once
// One QApplication for the dialog tests, offscreen on a 1280 x 1024 screen at 96 dots per
// inch; the dialogs' messages are recorded instead of shown.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class CDialogFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Runs fnAction on the modal dialog that opens next, once it is on screen.
  static void WhenModal(std::function<void(QWidget*)> fnAction);

  QStringList m_messages;
};

// Folder of the review screenshots in the build directory.
QString ScreenshotDir();
