/*
 * Puts the certificate page on Qt paint devices: a printer job, its print preview, or a PDF file
 * that is built in memory and then written whole. Every route ends in PaintCertificatePage, which
 * asks CertificatePageFrame how the page's fixed units of 1/600 inch map onto the device and then
 * hands DrawCertificate a Qt canvas over the painter. PrepareCertificatePrinter runs at the start
 * of each printer route, so the job name and the one-page range are set again each time.
 * CPrintSetupDialog keeps m_papers in step with its paper box and writes the chosen printer, paper
 * and orientation into the caller's QPrinter only when accepted.
 */
#include "certificate/CertificatePrint.h"

#include "certificate/Certificate.h"
#include "certificate/QtCertificateCanvas.h"
#include "image/FileAccess.h"

#include <QBuffer>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// A device that is not paged, or that reports no resolution, gets its own size in pixels, an
// identity transform and m_nUnitsPerInch 0; the canvas then falls back to the device's dots per
// inch.
CCertificatePageFrame CertificatePageFrame(const QPaintDevice& device) {
  CCertificatePageFrame frame;
  const auto* pPaged = dynamic_cast<const QPagedPaintDevice*>(&device);
  if (pPaged == nullptr || device.logicalDpiX() <= 0 || device.logicalDpiY() <= 0) {
    frame.m_nWidth = device.width();
    frame.m_nHeight = device.height();
    return frame;
  }
  // The whole paper at a fixed number of units per inch; the device's origin is the corner of
  // its printable area, which the paper's corner lies above and left of.
  const QPageLayout layout = pPaged->pageLayout();
  // Both rectangles are in inches, so the printable area's offset inside the paper is in inches
  // too, and multiplying by the device's dots per inch turns it into device dots.
  const QRectF paper = layout.fullRect(QPageLayout::Inch);
  const QRectF printable = layout.paintRect(QPageLayout::Inch);
  const double dDpiX = device.logicalDpiX(), dDpiY = device.logicalDpiY();
  frame.m_nUnitsPerInch = CERTIFICATE_PAGE_DPI;
  // The page is always the whole sheet: Letter at 8.5 x 11 inches gives 5100 x 6600 page units,
  // whatever the device's resolution.
  frame.m_nWidth = static_cast<int>(std::lround(paper.width() * CERTIFICATE_PAGE_DPI));
  frame.m_nHeight = static_cast<int>(std::lround(paper.height() * CERTIFICATE_PAGE_DPI));
  // The scale applies to a point first, then the shift. Example at 300 dpi with a printable area
  // 0.25 inch inside the paper: page unit 150 (0.25 inch) becomes 150 x 0.5 = 75 dots, minus 75,
  // so it lands on the device origin. Parts of the sheet outside the printable area come out
  // negative.
  frame.m_toDevice.translate(-(printable.left() - paper.left()) * dDpiX,
                             -(printable.top() - paper.top()) * dDpiY);
  frame.m_toDevice.scale(dDpiX / CERTIFICATE_PAGE_DPI, dDpiY / CERTIFICATE_PAGE_DPI);
  return frame;
}

void PaintCertificatePage(QPainter& painter, const CCertificateData& data) {
  QPaintDevice* pDevice = painter.device();
  if (!pDevice)
    return;
  // Saved and restored so that the caller's pen, font and transforms are as before after the page;
  // this also makes repeated calls for several copies start from the same state.
  painter.save();
  // The page's own units, whatever the caller's painter was set to.
  painter.setViewTransformEnabled(false);
  const CCertificatePageFrame frame = CertificatePageFrame(*pDevice);
  // Replaces any world transform the caller had set, so the page is placed on the sheet the same
  // way whatever the painter held before.
  painter.setWorldTransform(frame.m_toDevice);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The canvas is told the page's units per inch so that fonts are sized for page units rather
  // than for the device's dots.
  CQtCertificateCanvas canvas(painter, frame.m_nUnitsPerInch);
  DrawCertificate(canvas, data, frame.m_nWidth, frame.m_nHeight);
  painter.restore();
}

namespace {

// Adapts a Qt message to the std::string failure that CResult carries.
CResult<void> Failed(const QString& strReason) {
  return CResult<void>::Failure(strReason.toStdString());
}

}  // namespace

void PrepareCertificatePrinter(QPrinter& printer) {
  // The job name is cut to at most JOB_NAME_LENGTH characters.
  printer.setDocName(QString::fromLatin1(CERTIFICATE_JOB_NAME).left(JOB_NAME_LENGTH));
  printer.setFromTo(1, 1);
  printer.setPrintRange(QPrinter::AllPages);
}

// The painter is begun on the printer here, so a printer that cannot start the job fails before
// anything is drawn.
CResult<void> PrintCertificate(QPrinter& printer, const CCertificateData& data) {
  PrepareCertificatePrinter(printer);
  QPainter painter;
  if (!painter.begin(&printer))
    return Failed(QString::fromLatin1(PRINT_JOB_ERROR));
  // Printers that cannot make copies themselves get the page once per copy.
  const int nCopies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  for (int nCopy = 0; nCopy < nCopies; ++nCopy) {
    // A new page is asked for only between copies, so no blank sheet follows the last one; if it
    // is refused the job is aborted rather than left half sent.
    if (nCopy > 0 && !printer.newPage()) {
      printer.abort();
      return Failed(QString::fromLatin1(PRINT_FINISH_ERROR));
    }
    PaintCertificatePage(painter, data);
  }
  // A job the printer refused at its end is a failure the user must hear of, with its reason.
  if (!painter.end())
    return Failed(QString::fromLatin1(PRINT_FINISH_ERROR));
  // Success carries no value.
  return {};
}

CResult<EPrintOutcome> PrintCertificateWithDialog(QPrinter& printer, const CCertificateData& data,
                                                  QWidget* pParent) {
  // Prepared before the dialog so that it shows the job's name and page range; PrintCertificate
  // prepares the printer again after the dialog.
  PrepareCertificatePrinter(printer);
  QPrintDialog dialog(&printer, pParent);
  // Only page 1 exists, so the selection and current-page choices are switched off and the range
  // is limited to 1 to 1.
  dialog.setMinMax(1, 1);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted)
    return EPrintOutcome::Cancelled;
  // A failure of the job keeps PrintCertificate's message; only a closed dialog counts as
  // Cancelled.
  if (const CResult<void> printed = PrintCertificate(printer, data); !printed)
    return CResult<EPrintOutcome>::Failure(printed.Message());
  return EPrintOutcome::Printed;
}

void PreviewCertificate(QPrinter& printer, const CCertificateData& data, QWidget* pParent) {
  PrepareCertificatePrinter(printer);
  QPrintPreviewDialog preview(&printer, pParent);
  // The lambda holds data by reference; exec() below is modal and returns before this function
  // does, so data outlives every repaint. Each paintRequested begins a fresh painter, and its
  // destructor ends the page when the lambda returns.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&data](QPrinter* pPrinter) {
                     QPainter painter;
                     if (painter.begin(pPrinter))
                       PaintCertificatePage(painter, data);
                   });
  preview.exec();
}

CResult<void> WriteCertificatePdf(const CCertificateData& data, const QString& strPath,
                                  const QPageSize& pageSize, int nDpi) {
  const QString strFailed = QStringLiteral("Could not write the certificate to %1.");
  // An invalid page size or a resolution of 0 or less fails at once, before any page is drawn.
  if (!pageSize.isValid() || nDpi <= 0)
    return Failed(strFailed.arg(strPath));
  // The page is made in memory and checked whole before it replaces any file: a full disk or a
  // writer that stops half-way then leaves the old file as it was.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives only in this block, so it has finished with the buffer before the bytes are
    // inspected.
    QPdfWriter writer(&buffer);
    writer.setResolution(nDpi);
    writer.setPageSize(pageSize);
    // With no margins the printable area is the whole paper, so CertificatePageFrame's shift is
    // zero and the page's corner is the device's.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromLatin1(CERTIFICATE_TITLE));
    writer.setCreator(QStringLiteral("Centrova ") + QString::fromLatin1(CERTIFICATE_VERSION));
    QPainter painter;
    if (!painter.begin(&writer))
      return Failed(strFailed.arg(strPath));
    PaintCertificatePage(painter, data);
    if (!painter.end())
      return Failed(strFailed.arg(strPath));
  }
  const QByteArray& pdf = buffer.data();
  // The bytes must start with the PDF header and end with the end-of-file marker; trimmed() lets
  // trailing whitespace after the marker pass.
  if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF"))
    return Failed(strFailed.arg(strPath) + QStringLiteral(" The page was not complete."));
  const std::string strFile = strPath.toStdString();
  const CResult<void> written =
      ReplaceFile(strFile, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
  if (!written) {
    // "<file>: not written: <reason>": the reason goes into the sentence that names the file.
    const std::string& strMessage = written.Message();
    // Example: "out.pdf: not written: No space left on device" gives "Could not write the
    // certificate to out.pdf: No space left on device."; 15 is the length of ": not written: ".
    // Without that marker the whole message becomes the reason.
    const std::size_t nReason = strMessage.find(": not written: ");
    const std::string strReason =
        nReason == std::string::npos ? strMessage : strMessage.substr(nReason + 15);
    return Failed(QStringLiteral("Could not write the certificate to %1: %2.")
                      .arg(strPath, QString::fromStdString(strReason)));
  }
  return {};
}

CPrintSetupDialog::CPrintSetupDialog(QPrinter& printer, QWidget* pParent)
    : QDialog(pParent), m_printer(printer) {
  setWindowTitle(tr("Print Setup"));
  auto* pLayout = new QVBoxLayout(this);

  auto* pPrinterGroup = new QGroupBox(tr("Printer"), this);
  auto* pPrinterForm = new QFormLayout(pPrinterGroup);
  m_pPrinterBox = new QComboBox(pPrinterGroup);
  m_pPrinterBox->addItems(QPrinterInfo::availablePrinterNames());
  // A printer name missing from the list leaves the box on its first entry.
  const int nCurrent = m_pPrinterBox->findText(printer.printerName());
  if (nCurrent >= 0)
    m_pPrinterBox->setCurrentIndex(nCurrent);
  pPrinterForm->addRow(tr("&Name:"), m_pPrinterBox);
  pLayout->addWidget(pPrinterGroup);

  auto* pPaperGroup = new QGroupBox(tr("Paper"), this);
  auto* pPaperForm = new QFormLayout(pPaperGroup);
  m_pPaperBox = new QComboBox(pPaperGroup);
  pPaperForm->addRow(tr("Si&ze:"), m_pPaperBox);
  auto* pOrientation = new QHBoxLayout;
  m_pPortrait = new QRadioButton(tr("P&ortrait"), pPaperGroup);
  m_pLandscape = new QRadioButton(tr("L&andscape"), pPaperGroup);
  (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_pLandscape : m_pPortrait)
      ->setChecked(true);
  pOrientation->addWidget(m_pPortrait);
  pOrientation->addWidget(m_pLandscape);
  pPaperForm->addRow(tr("Orientation:"), pOrientation);
  pLayout->addWidget(pPaperGroup);

  auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  pLayout->addWidget(pButtons);

  // The first fill finds the paper box empty and takes the printer's page size as the one to keep.
  // The signal is connected only afterwards, because addItems above emits currentTextChanged
  // before the paper box existed.
  FillPapers();
  connect(m_pPrinterBox, &QComboBox::currentTextChanged, this, [this] { FillPapers(); });
}

void CPrintSetupDialog::FillPapers() {
  // Keep the paper the user sees when the new printer offers it.
  const QPageSize current = m_pPaperBox->currentIndex() >= 0 &&
                                    m_pPaperBox->currentIndex() < static_cast<int>(m_papers.size())
                                ? m_papers[static_cast<std::size_t>(m_pPaperBox->currentIndex())]
                                : m_printer.pageLayout().pageSize();
  m_papers.clear();
  const QPrinterInfo info = QPrinterInfo::printerInfo(m_pPrinterBox->currentText());
  // An unknown printer name gives a null info and no sizes; in that case, or when the printer
  // lists none, the fixed list below is offered so that the box is never empty.
  for (const QPageSize& size : info.isNull() ? QList<QPageSize>() : info.supportedPageSizes())
    m_papers.push_back(size);
  if (m_papers.empty())
    for (QPageSize::PageSizeId id :
         {QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
          QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5})
      m_papers.emplace_back(id);
  m_pPaperBox->clear();
  int nSelected = 0;
  for (std::size_t i = 0; i < m_papers.size(); ++i) {
    m_pPaperBox->addItem(m_papers[i].name());
    // If the kept paper is offered more than once the last match wins; if it is not offered, the
    // first paper is selected.
    if (m_papers[i].isEquivalentTo(current))
      nSelected = static_cast<int>(i);
  }
  m_pPaperBox->setCurrentIndex(nSelected);
}

void CPrintSetupDialog::Apply() {
  // With no printers listed the index is -1 and the printer keeps its name.
  if (m_pPrinterBox->currentIndex() >= 0)
    m_printer.setPrinterName(m_pPrinterBox->currentText());
  const int nPaper = m_pPaperBox->currentIndex();
  // The bounds check relies on m_papers and the box being filled together in FillPapers.
  if (nPaper >= 0 && nPaper < static_cast<int>(m_papers.size()))
    m_printer.setPageSize(m_papers[static_cast<std::size_t>(nPaper)]);
  // Unlike name and paper, the orientation is always written, because one of the two buttons is
  // always checked.
  m_printer.setPageOrientation(m_pLandscape->isChecked() ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
}

void CPrintSetupDialog::accept() {
  // The choices reach the printer before the dialog closes, so a caller that sees Accepted finds
  // them already applied.
  Apply();
  QDialog::accept();
}

bool RunPrintSetup(QPrinter& printer, QWidget* pParent) {
  CPrintSetupDialog dialog(printer, pParent);
  // Cancel applies nothing, so false means the printer is as it was.
  return dialog.exec() == QDialog::Accepted;
}
