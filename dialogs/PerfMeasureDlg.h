#pragma once
// The Perforation Measuring dialog (147): the perforation gauge of each side and the design's
// width and height in inches, for an image resolution the user can change and recompute.

#include "dialogs/TemplateDialog.h"
#include "grading/Resolution.h"

#include <optional>
#include <string>

class CMeasurement;

inline constexpr int PERF_RESOLUTION_MIN = 1;
inline constexpr int PERF_RESOLUTION_MAX = 10000;

class CPerfMeasureDlg : public CTemplateDialog {
  Q_OBJECT

public:
  CPerfMeasureDlg(const CMeasurement* pMeasurement, int nResolution, QWidget* pParent = nullptr);
  ~CPerfMeasureDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  // Reads the resolution and shows the figures for it. A resolution that fails its check is
  // reported, and the last valid one goes back into the field with its figures kept.
  void OnRecompute();
  void ShowGaugeUncertainties();


  int m_nResolution = 0;
  std::string m_strBottomGauge;
  std::string m_strLeftGauge;
  std::string m_strRightGauge;
  std::string m_strTopGauge;
  std::string m_strDesignWidth;
  std::string m_strDesignHeight;
  // The design in millimetres, the catalogue notation and where the resolution came from;
  // a resolution the user recomputes with is given.
  std::string m_strDesignMm;
  std::string m_strNotation;
  std::string m_strDpiSource;
  EDpiSource m_dpiSource = EDpiSource::Given;
  // The resolution field also takes a length of the stamp ("design width 22.5 mm"): the
  // resolution is then the one at which the measurement has that length, and the size is
  // kept here (source Size). A number typed later clears it.
  CKnownSize m_knownSize;
  const CMeasurement* m_pMeasurement = nullptr;

private:
  // A field holding letters is a known size: true when it was read (m_nResolution derived),
  // false with the message shown when it cannot be; nullopt for a plain number.
  std::optional<bool> ReadKnownSize(CDataExchange& dx);
};
