/*
 * Shows the perforation gauges, design size, metric sizes and notation of a measurement for one
 * resolution. The resolution field takes either a dpi number or a known length of the stamp, from
 * which a dpi is derived. DoDataExchange moves the field and figures between members and controls.
 * Recompute first reads and checks the field, then fills the figure members from the measurement
 * and writes them back. A value that fails the check is replaced by the last one that passed.
 */
#include "dialogs/PerfMeasureDlg.h"

#include "dialogs/DataExchange.h"
#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/Units.h"
#include "engine/Measurement.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

CPerfMeasureDlg::CPerfMeasureDlg(const CMeasurement* pMeasurement, int nResolution,
                                 QWidget* pParent)
    : CTemplateDialog(PerfMeasureTemplate(), pParent),
      m_nResolution(nResolution),
      m_pMeasurement(pMeasurement) {
  if (QWidget* pField = GetDlgItem(IDC_PM_RESOLUTION))
    pField->setToolTip("The scan's resolution in dpi, or a length of the stamp you know, such as "
                       "\"design width 22.5 mm\" (design or stamp, width or height)");
  if (auto* pRecompute = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_PM_RECOMPUTE)))
    connect(pRecompute, &QAbstractButton::clicked, this, [this] { OnRecompute(); });
}

CPerfMeasureDlg::~CPerfMeasureDlg() = default;

bool CPerfMeasureDlg::OnInitDialog() {
  UpdateData(false);
  // Recompute fills the figures for the resolution passed to the constructor.
  OnRecompute();
  return true;
}

std::optional<bool> CPerfMeasureDlg::ReadKnownSize(CDataExchange& dx) {
  // Text that names no length is a number, mistyped or not, and gets the integer messages.
  auto* pField = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PM_RESOLUTION));
  // Only text starting with "design" or "stamp", in any case after trimming, takes the length
  // path; nullopt sends the caller to the integer check.
  if (pField == nullptr ||
      !pField->text().trimmed().contains(
          QRegularExpression("^(design|stamp)", QRegularExpression::CaseInsensitiveOption)))
    return std::nullopt;
  const CResult<CKnownSize> size = ParseKnownSize(pField->text().toStdString());
  std::string strProblem = size ? std::string() : size.Message();
  if (size) {
    const CResolution derived = ResolveDpi(0, size.Value(), m_pMeasurement, 0, 0);
    // Any other source means the length could not be turned into a dpi on this scan.
    if (derived.m_source == EDpiSource::Size) {
      m_nResolution = derived.m_nDpi;
      m_knownSize = size.Value();
      return true;
    }
    strProblem = "The " + KnownSizeText(size.Value()) +
                 " cannot be measured on this scan: its lines are missing or lie too close.";
  }
  DialogMessageBox(this, QString::fromStdString(strProblem));
  // Marking the exchange failed makes the caller restore the last valid values.
  dx.m_bFailed = true;
  return false;
}

void CPerfMeasureDlg::DoDataExchange(CDataExchange& dx) {
  const std::optional<bool> knownSize = dx.m_bSaveAndValidate ? ReadKnownSize(dx) : std::nullopt;
  // A false result holds a value, so a rejected length also skips the integer check and its second
  // message.
  if (!knownSize) {
    if (dx.m_bSaveAndValidate && !dx.m_bFailed)
      m_knownSize = CKnownSize();
    // While loading, a known length is shown in the field in place of the dpi it gave.
    if (!dx.m_bSaveAndValidate && m_knownSize.IsSet()) {
      if (auto* pField = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PM_RESOLUTION)))
        pField->setText(QString::fromStdString(KnownSizeText(m_knownSize)));
    } else {
      dx.IntegerInRange(GetDlgItem(IDC_PM_RESOLUTION), m_nResolution, PERF_RESOLUTION_MIN,
                        PERF_RESOLUTION_MAX);
    }
  }
  dx.Text(GetDlgItem(IDC_PM_BOTTOM_GAUGE), m_strBottomGauge);
  dx.Text(GetDlgItem(IDC_PM_LEFT_GAUGE), m_strLeftGauge);
  dx.Text(GetDlgItem(IDC_PM_RIGHT_GAUGE), m_strRightGauge);
  dx.Text(GetDlgItem(IDC_PM_TOP_GAUGE), m_strTopGauge);
  dx.Text(GetDlgItem(IDC_PM_DESIGN_WIDTH), m_strDesignWidth);
  dx.Text(GetDlgItem(IDC_PM_DESIGN_HEIGHT), m_strDesignHeight);
  // The millimetres, notation and dpi source are labels, so they are only ever written.
  if (!dx.m_bSaveAndValidate) {
    for (const auto& [nId, pText] :
         {std::pair{IDC_PM_DESIGN_MM, &m_strDesignMm}, std::pair{IDC_PM_NOTATION, &m_strNotation},
          std::pair{IDC_PM_DPI_SOURCE, &m_strDpiSource}})
      if (auto* pLabel = qobject_cast<QLabel*>(GetDlgItem(nId)))
        pLabel->setText(QString::fromStdString(*pText));
  }
}

void CPerfMeasureDlg::OnRecompute() {
  const int nLastValid = m_nResolution;
  const CKnownSize lastSize = m_knownSize;
  // Reads the field through DoDataExchange; false when the number or the length was rejected.
  if (!UpdateData(true)) {
    // A rejected number never reaches the figures or the caller: 0 would show an infinite
    // design size, and the figures on show belong to the last valid resolution.
    m_nResolution = nLastValid;
    m_knownSize = lastSize;
    // The field shows the restored value again, selected so that it can be typed over.
    if (auto* pField = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PM_RESOLUTION))) {
      pField->setText(m_knownSize.IsSet() ? QString::fromStdString(KnownSizeText(m_knownSize))
                                          : QString::number(m_nResolution));
      pField->selectAll();
    }
    return;
  }
  if (m_pMeasurement != nullptr) {
    m_strBottomGauge = GaugeText(m_pMeasurement->GetPerfGauge(ESide::Bottom, m_nResolution));
    m_strLeftGauge = GaugeText(m_pMeasurement->GetPerfGauge(ESide::Left, m_nResolution));
    m_strRightGauge = GaugeText(m_pMeasurement->GetPerfGauge(ESide::Right, m_nResolution));
    m_strTopGauge = GaugeText(m_pMeasurement->GetPerfGauge(ESide::Top, m_nResolution));
    m_strDesignHeight =
        DesignSizeText(m_pMeasurement->GetDesignSize(EAxis::Vertical, m_nResolution));
    m_strDesignWidth =
        DesignSizeText(m_pMeasurement->GetDesignSize(EAxis::Horizontal, m_nResolution));
    // The same millimetres and notation as the reports: from the grading's whole pixels.
    const CMetricSizes mm = MetricSizes(CGradeResult(*m_pMeasurement), m_nResolution);
    m_strDesignMm = MetricPairText(mm.m_bDesign, mm.m_dDesignMm);
    m_strNotation = PerforationNotation(*m_pMeasurement, m_nResolution);
  }
  if (m_pMeasurement != nullptr)
    ShowGaugeUncertainties();
  // The source becomes Given only when the number changed or replaced a length. Example: 600 left
  // as 600 keeps its source, while 600 changed to 1200 becomes Given.
  if (m_knownSize.IsSet())
    m_dpiSource = EDpiSource::Size;
  else if (m_nResolution != nLastValid || lastSize.IsSet())
    m_dpiSource = EDpiSource::Given;
  CResolution shown(m_nResolution, m_dpiSource);
  shown.m_size = m_knownSize;
  m_strDpiSource = "(" + DpiSourceText(shown) + ")";
  UpdateData(false);
}

void CPerfMeasureDlg::ShowGaugeUncertainties() {
  // The fields have room for the gauge only: a row fitted to its holes tells its uncertainty
  // ("13.94 ± 0.03") over its field.
  for (const auto& [nId, side] :
       {std::pair{IDC_PM_LEFT_GAUGE, ESide::Left}, std::pair{IDC_PM_TOP_GAUGE, ESide::Top},
        std::pair{IDC_PM_RIGHT_GAUGE, ESide::Right}, std::pair{IDC_PM_BOTTOM_GAUGE, ESide::Bottom}})
    if (QWidget* pField = GetDlgItem(nId)) {
      const double dUncertainty = m_pMeasurement->GetPerfGaugeUncertainty(side, m_nResolution);
      // An uncertainty of zero or below clears any tooltip left from an earlier resolution.
      pField->setToolTip(dUncertainty > 0
                             ? QString::fromStdString(GaugeWithUncertaintyText(
                                   m_pMeasurement->GetPerfGauge(side, m_nResolution), dUncertainty))
                             : QString());
    }
}
