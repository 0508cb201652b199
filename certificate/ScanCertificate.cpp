#include "certificate/ScanCertificate.h"

#include "certificate/CertificateData.h"
#include "certificate/CertificatePrint.h"
#include "grading/ScanGrader.h"
#include "image/StampImage.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <filesystem>
#include <fstream>

CCertificateApp::CCertificateApp() {
  if (QCoreApplication::instance())
    return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  m_pApp = std::make_unique<QGuiApplication>(m_nArgc, m_argv);
}

CCertificateApp::~CCertificateApp() = default;

bool WriteScanCertificatePdf(const CScanGrading& grading, const std::string& strPdfPath,
                             const CScanCertificateOptions& options, std::string* pError) {
  const auto fail = [&](const std::string& strReason) {
    if (pError)
      *pError = strReason;
    return false;
  };
  if (!grading.m_bGraded || !grading.m_pMeasurement || !grading.m_pResult)
    return fail(grading.m_strPath + ": not graded");
  if (!grading.m_pSourceImage || !grading.m_pWorkingImage)
    return fail(grading.m_strPath + ": the scan was not kept for its certificate");

  // A logo that is not there is no error: the page is drawn without it.
  CStampImage logo;
  if (!options.m_strLogoPath.empty() && std::ifstream(options.m_strLogoPath).good())
    logo.Load(options.m_strLogoPath.c_str());

  CCertificateData data = MakeCertificateData(grading);
  data.m_pCertLogo = logo.HasPixels() ? &logo : nullptr;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(grading.m_strPath, error);
  data.m_strImagePath = error ? grading.m_strPath : absolute.lexically_normal().string();
  data.m_bColorPrinter = options.m_bColorPrinter;
  data.m_strDate = options.m_strDate;

  QString strError;
  if (!WriteCertificatePdf(data, QString::fromStdString(strPdfPath), QPageSize(QPageSize::Letter),
                           CERTIFICATE_PDF_DPI, &strError))
    return fail(strError.toStdString());
  return true;
}
