#pragma once
// app/: the Qt desktop program: application, main frame, form view and image windows. It runs
// the grading pipeline of grading/ScanGrader.h and shows its record; it measures nothing itself.
//
// The application: start-up in the order of the original framework, the About box and the
// printer set-up. Everything else belongs to the frame and the view.

#include "app/GraderView.h"

#include <QApplication>

#include <memory>
#include <string>

class CGraderDoc;
class CMainFrame;
class QPrinter;

struct CStartupOptions {
  CViewOptions m_view;
  std::string m_strScanPath;  // opened and measured once the main window is shown
};

class CGraderApp : public QApplication {
  Q_OBJECT

public:
  CGraderApp(int& argc, char** argv);
  ~CGraderApp() override;

  // Reads the program's own options (--no-splash and a scan path); false for --help or
  // an unknown option, after printing the usage.
  static bool ParseCommandLine(const QStringList& arguments, CStartupOptions& options,
                               QString& strMessage);

  bool InitInstance(const CStartupOptions& options);
  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }

private:
  // The printer the certificate is printed on, chosen with Print Setup; lent to the view.
  std::unique_ptr<QPrinter> m_pPrinter;
  std::unique_ptr<CGraderDoc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pMainFrame;
};
