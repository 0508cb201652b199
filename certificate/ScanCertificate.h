#pragma once
// The certificate of a scan graded from the command line, written as a PDF file with the same
// drawing as the desktop program's. Plain C++ interface: the caller needs no Qt headers.

#include "image/Result.h"

#include <memory>
#include <string>

class CScanGrading;
class QGuiApplication;

// The application object that fonts and PDF pages need, on the offscreen platform (no display
// is used) unless QT_QPA_PLATFORM says otherwise. Creates one only when there is none; create
// it on the main thread before writing certificates, and keep it while they are written.
class CCertificateApp {
public:
  CCertificateApp();
  virtual ~CCertificateApp();
  CCertificateApp(const CCertificateApp&) = delete;
  CCertificateApp& operator=(const CCertificateApp&) = delete;

private:
  void MakeRuntimeDir();

  int m_nArgc = 1;
  char m_szName[16] = "centrova";
  char* m_argv[2] = {m_szName, nullptr};
  std::unique_ptr<QGuiApplication> m_pApp;
  std::string m_strRuntimeDir;  // made for this run, removed with the application
};

struct CScanCertificateOptions {
  std::string m_strLogoPath = "CertLogo.bmp";  // missing or unreadable: no logo
  int m_bColorPrinter = 1;                     // overlays in colour (0: grey lines, white points)
  std::string m_strDate;                       // empty: today
  std::string m_strStamp;  // "stamp 3 of 20" after the source of a page's stamp; empty: none
};

// Writes the page of a graded snapshot that kept its scan (its two pictures are the snapshot's
// scan and working image) at 600 dpi on Letter paper. A failure with the reason when the scan
// was not graded or not kept, or the file cannot be written.
CResult<void> WriteScanCertificatePdf(
    const CScanGrading& grading, const std::string& strPdfPath,
    const CScanCertificateOptions& options = CScanCertificateOptions());
