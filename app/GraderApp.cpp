#include "app/GraderApp.h"

#include "resources/FrameResources.h"
#include "app/GraderDoc.h"
#include "app/MainFrame.h"
#include "resources/ResourceIds.h"

#include <QDir>
#include <QFileInfo>

#include <QPrinter>

#include <clocale>

CGraderApp::CGraderApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromStdString(LoadResourceString(AFX_IDS_APP_TITLE)));
  setApplicationVersion(VERSION_TEXT);
  // The application object takes the number format from the environment; the C library's
  // must stay "C" for every figure and for the settings file.
  std::setlocale(LC_NUMERIC, "C");
}

CGraderApp::~CGraderApp() {
  // The frame destroys the view, which releases every image and window, before the document.
  m_pMainFrame.reset();
  m_pDocument.reset();
  m_pPrinter.reset();
}

bool CGraderApp::ParseCommandLine(const QStringList& arguments, CStartupOptions& options,
                                  QString& strMessage) {
  const QString strUsage =
      "usage: centrova [--no-splash] [scan-file]\n"
      "  --no-splash  start without the start-up picture\n"
      "  scan-file    image file to open and measure at start\n";
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& strArgument = arguments[i];
    if (strArgument == "--no-splash") {
      options.m_view.m_bSplash = false;
    } else if (strArgument == "--help" || strArgument == "-h") {
      strMessage = strUsage;
      return false;
    } else if (strArgument.startsWith('-') && strArgument != "-") {
      strMessage = QString("centrova: unknown option %1\n").arg(strArgument) + strUsage;
      return false;
    } else if (options.m_strScanPath.empty()) {
      options.m_strScanPath =
          QDir::toNativeSeparators(QFileInfo(strArgument).absoluteFilePath()).toStdString();
    } else {
      strMessage = "centrova: one scan file at most\n" + strUsage;
      return false;
    }
  }
  return true;
}

bool CGraderApp::InitInstance(const CStartupOptions& options) {
  // The framework's own settings would live under the key "Centrova"; the program keeps
  // none there (its recent-file list has no place in the menu).
  setOrganizationName("Centrova");

  m_pDocument = std::make_unique<CGraderDoc>();
  if (!m_pDocument->OnNewDocument())
    return false;
  m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  CViewOptions viewOptions = options.m_view;
  viewOptions.m_pPrinter = m_pPrinter.get();
  m_pMainFrame = std::make_unique<CMainFrame>(m_pDocument.get(), viewOptions);
  if (m_pMainFrame->GetView() == nullptr)
    return false;
  m_pMainFrame->GetView()->OnInitialUpdate();
  m_pMainFrame->show();
  m_pMainFrame->repaint();

  if (!options.m_strScanPath.empty())
    m_pMainFrame->GetView()->OpenImageFile(options.m_strScanPath);
  return true;
}
