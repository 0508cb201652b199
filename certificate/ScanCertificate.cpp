#include "certificate/ScanCertificate.h"

#include "certificate/CertificateData.h"
#include "certificate/CertificatePrint.h"
#include "grading/ScanGrader.h"
#include "image/StampImage.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

CCertificateApp::CCertificateApp() {
  if (QCoreApplication::instance())
    return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  MakeRuntimeDir();
  m_pApp = std::make_unique<QGuiApplication>(m_nArgc, m_argv);
  // The application object takes the number format from the environment; the C library's
  // must stay "C" for every figure.
  std::setlocale(LC_NUMERIC, "C");
}

CCertificateApp::~CCertificateApp() {
  m_pApp.reset();
  if (!m_strRuntimeDir.empty())
    std::filesystem::remove_all(m_strRuntimeDir);
}

void CCertificateApp::MakeRuntimeDir() {
  // Without a runtime folder Qt warns on stderr and makes one of its own; a private one,
  // removed at the end, keeps a good run silent.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    return;
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error)
    return;
  std::string strTemplate = (temp / "centrova-runtime-XXXXXX").string();
  if (::mkdtemp(strTemplate.data()) == nullptr)
    return;  // Qt falls back to its own folder, with its warning
  m_strRuntimeDir = strTemplate;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_strRuntimeDir));
}

CResult<void> WriteScanCertificatePdf(const CScanGrading& grading, const std::string& strPdfPath,
                                      const CScanCertificateOptions& options) {
  const auto fail = [](const std::string& strReason) { return CResult<void>::Failure(strReason); };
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
  if (!options.m_strStamp.empty())
    data.m_strImagePath += ", " + options.m_strStamp;
  data.m_bColorPrinter = options.m_bColorPrinter;
  data.m_strDate = options.m_strDate;

  return WriteCertificatePdf(data, QString::fromStdString(strPdfPath), QPageSize(QPageSize::Letter),
                             CERTIFICATE_PDF_DPI);
}
