#pragma once
// The perforation gauge as a catalogue states it, from rows fitted to their holes (the robust
// method's): each side's gauge with its uncertainty and whether it may enter the notation,
// opposite sides taken as one figure when they agree within their uncertainty, and a figure
// rounded to a quarter only when it lies near one ("Perf 14 × 13½", else "Perf 13.9").
// Measurements whose rows are not fitted keep the notation of grading/Units.h.

#include "engine/Side.h"

#include <string>

class CMeasurement;

struct CGaugeRules {
  double m_dMinGauge = 6.0;  // holes per 2 cm that stamps have
  double m_dMaxGauge = 20.0;
  // A row whose gauge is less certain than this cannot give it to a tenth.
  double m_dTenthUncertainty = 0.025;
  // A figure this near a quarter is printed as the quarter, otherwise to a tenth.
  double m_dQuarterReach = 0.08;
  // Opposite gauges disagree beyond this many times their combined uncertainty.
  double m_dAgreement = 3.0;
};

// What a side brings to the notation.
enum class ESideGauge {
  Cut,         // a straight cut: no perforation
  None,        // perforated, but no gauge was measured
  Usable,      // a gauge to a tenth or better
  FewHoles,    // too few holes for a gauge to a tenth: left out of the notation
  Impossible,  // outside the gauges stamps have: left out of the notation
};

struct CSideGauge {
  ESideGauge m_state = ESideGauge::Cut;
  double m_dGauge = 0;        // 0: none
  double m_dUncertainty = 0;  // standard uncertainty; 0: unknown
  int m_nHoles = 0;
};

// True when some perforated side's row was fitted to its holes.
bool HasFittedRows(const CMeasurement& measurement);

// The sides of a measurement at a resolution (edge code 'P' is perforated).
CSideArray<CSideGauge> SideGauges(const CMeasurement& measurement, int nDpi,
                                  const CGaugeRules& rules = CGaugeRules());

// Both sides have a gauge with an uncertainty and differ by more than the rules allow.
bool GaugesDisagree(const CSideGauge& a, const CSideGauge& b,
                    const CGaugeRules& rules = CGaugeRules());

// A pair of opposite sides as the notation gives it: the usable sides' common figure (the
// mean weighted by their uncertainties), or split when both are usable and disagree.
struct CPairGauge {
  bool m_bPerforated = false;  // either side perforated
  bool m_bSplit = false;
  double m_dGauge = 0;  // 0: no usable side
  double m_dUncertainty = 0;
};
CPairGauge PairGauge(const CSideGauge& a, const CSideGauge& b,
                     const CGaugeRules& rules = CGaugeRules());

// "14", "13½" within the quarter reach of a quarter, else a tenth: "13.9"; "?" for no gauge.
std::string CatalogueFigure(double dGauge, const CGaugeRules& rules = CGaugeRules());
// A gauge farther than the quarter reach from every quarter.
bool BetweenQuarters(double dGauge, const CGaugeRules& rules = CGaugeRules());

// The notation of grading/Units.h from these sides: pairs that agree as one figure, sides
// left out of the notation as "?" where a split pair lists its sides.
std::string CatalogueNotation(const CSideArray<CSideGauge>& sides,
                              const CGaugeRules& rules = CGaugeRules());
