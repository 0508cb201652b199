#include "dialogs/PerfMeasureDlg.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/Units.h"
#include "engine/Measurement.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

CPerfMeasureDlg::CPerfMeasureDlg(const CMeasurement* pMeasurement, int nResolution,
                                 QWidget* pParent)
    : CTemplateDialog(PerfMeasureTemplate(), pParent),
      m_nResolution(nResolution),
      m_pMeasurement(pMeasurement) {
  if (auto* pRecompute = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_PM_RECOMPUTE)))
    connect(pRecompute, &QAbstractButton::clicked, this, [this] { OnRecompute(); });
}

CPerfMeasureDlg::~CPerfMeasureDlg() = default;

bool CPerfMeasureDlg::OnInitDialog() {
  UpdateData(false);
  OnRecompute();
  return true;
}

void CPerfMeasureDlg::DoDataExchange(CDataExchange& dx) {
  dx.IntegerInRange(GetDlgItem(IDC_PM_RESOLUTION), m_nResolution, PERF_RESOLUTION_MIN,
                    PERF_RESOLUTION_MAX);
  dx.Text(GetDlgItem(IDC_PM_BOTTOM_GAUGE), m_strBottomGauge);
  dx.Text(GetDlgItem(IDC_PM_LEFT_GAUGE), m_strLeftGauge);
  dx.Text(GetDlgItem(IDC_PM_RIGHT_GAUGE), m_strRightGauge);
  dx.Text(GetDlgItem(IDC_PM_TOP_GAUGE), m_strTopGauge);
  dx.Text(GetDlgItem(IDC_PM_DESIGN_WIDTH), m_strDesignWidth);
  dx.Text(GetDlgItem(IDC_PM_DESIGN_HEIGHT), m_strDesignHeight);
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
  if (!UpdateData(true)) {
    // A rejected number never reaches the figures or the caller: 0 would show an infinite
    // design size, and the figures on show belong to the last valid resolution.
    m_nResolution = nLastValid;
    if (auto* pField = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PM_RESOLUTION))) {
      pField->setText(QString::number(m_nResolution));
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
  if (m_nResolution != nLastValid)
    m_dpiSource = EDpiSource::Given;
  m_strDpiSource = std::string("(") + DpiSourceWords(m_dpiSource) + ")";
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
      pField->setToolTip(dUncertainty > 0
                             ? QString::fromStdString(GaugeWithUncertaintyText(
                                   m_pMeasurement->GetPerfGauge(side, m_nResolution), dUncertainty))
                             : QString());
    }
}
