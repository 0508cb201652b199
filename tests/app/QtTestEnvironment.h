#pragma once
// One QApplication for all tests, on the offscreen platform with a 1280 x 1024 screen, and
// the helpers every test of the desktop program uses.

#include "app/GraderDoc.h"
#include "app/MainFrame.h"
#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

struct CSampleSpec;

struct CShownMessage {
  EMessageKind m_kind;
  QString m_strText;
  QString m_strDetail;
};

// A main frame with its view, started without the start-up picture in a fresh current
// directory; message boxes are recorded instead of shown.
class CFrameFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a synthetic scan into the test's directory and returns its path.
  std::string RenderScan(const char* pszName, const CSampleSpec& spec) const;
  std::string RenderScan(const char* pszName) const;
  std::string PathInDir(const char* pszName) const { return m_dir.filePath(pszName).toStdString(); }
  // Deletes windows whose deletion was deferred.
  static void FlushDeferredDeletes();

  QTemporaryDir m_dir;
  QString m_strOldDir;
  CGraderDoc m_doc;
  std::unique_ptr<CMainFrame> m_pFrame;
  CGraderView* m_pView = nullptr;
  std::vector<CShownMessage> m_messages;
  bool m_bAnswerYes = true;
};
