#pragma once
// Printing, previewing and exporting the certificate page. Every route draws the same page
// with DrawCertificate; a job always has exactly one page per copy.

#include "certificate/CertificateData.h"
#include "image/Result.h"

#include <QDialog>
#include <QPageSize>
#include <QString>
#include <QTransform>

#include <vector>

class QComboBox;
class QPainter;
class QPaintDevice;
class QPrinter;
class QRadioButton;
class QWidget;

inline constexpr const char* PRINT_JOB_ERROR = "Could not start print job.";
// A job started but not finished: a page or the end of the job was refused.
inline constexpr const char* PRINT_FINISH_ERROR =
    "The printer did not accept the whole certificate.";
inline constexpr int CERTIFICATE_PDF_DPI = 600;
// Print jobs are named after the document, cut to the length spoolers keep.
inline constexpr const char* CERTIFICATE_JOB_NAME = "Centrova";
inline constexpr int JOB_NAME_LENGTH = 31;

// The page of a printer, its preview or a PDF is the whole paper in units of 1/600 inch, the
// same page on each: only the device's dots per inch and printable area differ.
inline constexpr int CERTIFICATE_PAGE_DPI = 600;
struct CCertificatePageFrame {
  int m_nWidth = 0;  // the page in its units
  int m_nHeight = 0;
  int m_nUnitsPerInch = 0;  // 0: the device's own dots (a device that is not paper)
  QTransform m_toDevice;    // page units to the device's
};
CCertificatePageFrame CertificatePageFrame(const QPaintDevice& device);

// Draws the page on a painter that is active on a page: on paper (a printer, its preview, a
// PDF) the whole sheet laid out in physical units; on any other device its whole area in
// device units.
void PaintCertificatePage(QPainter& painter, const CCertificateData& data);

// Job name and page range 1 to 1. The printer should be made with QPrinter::HighResolution
// so that the page is laid out in the printer's own dots.
void PrepareCertificatePrinter(QPrinter& printer);

// One job on the printer as it is set up: one certificate page per copy. A failure says
// "Could not start print job." when the job cannot be started.
CResult<void> PrintCertificate(QPrinter& printer, const CCertificateData& data);

enum class EPrintOutcome { Printed, Cancelled };
// The Print dialog (pages 1 to 1), then the job. Cancelling prints and reports nothing.
CResult<EPrintOutcome> PrintCertificateWithDialog(QPrinter& printer, const CCertificateData& data,
                                                  QWidget* pParent);

// Print preview of the same page on the same printer's paper, modal.
void PreviewCertificate(QPrinter& printer, const CCertificateData& data, QWidget* pParent);

// The page as a PDF file of one page at nDpi dots per inch, no margins; a failure with the
// reason when the file cannot be written.
CResult<void> WriteCertificatePdf(const CCertificateData& data, const QString& strPath,
                                  const QPageSize& pageSize = QPageSize(QPageSize::Letter),
                                  int nDpi = CERTIFICATE_PDF_DPI);

// Print Setup: chooses the printer, the paper and its orientation that later jobs use.
class CPrintSetupDialog : public QDialog {
public:
  CPrintSetupDialog(QPrinter& printer, QWidget* pParent = nullptr);

  // The choices, written into the printer (done by accept()).
  void Apply();
  void accept() override;

  QComboBox* PrinterBox() const { return m_pPrinterBox; }
  QComboBox* PaperBox() const { return m_pPaperBox; }
  QRadioButton* LandscapeButton() const { return m_pLandscape; }

private:
  void FillPapers();

  QPrinter& m_printer;
  std::vector<QPageSize> m_papers;  // those the paper box offers, in its order
  QComboBox* m_pPrinterBox = nullptr;
  QComboBox* m_pPaperBox = nullptr;
  QRadioButton* m_pPortrait = nullptr;
  QRadioButton* m_pLandscape = nullptr;
};

// Runs the Print Setup dialog; true when its choices were taken.
bool RunPrintSetup(QPrinter& printer, QWidget* pParent);
