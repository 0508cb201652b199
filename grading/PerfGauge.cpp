/*
 * Turns a measurement's perforation rows into catalogue notation. SideGauges rates each perforated
 * side from its gauge and uncertainty against CGaugeRules. PairGauge joins opposite sides into one
 * inverse-variance weighted figure, or marks them split when they disagree. CatalogueFigure prints
 * a figure as a quarter when it is near one, else to a tenth. CatalogueNotation runs these over
 * all four sides and both pairs and passes the figures to ComposeNotation.
 */
#include "grading/PerfGauge.h"

#include "engine/Measurement.h"
#include "grading/Units.h"

#include <cmath>

namespace {

// NaN, infinity, zero and negative gauges all count as no gauge.
bool HasGauge(const CSideGauge& side) { return std::isfinite(side.m_dGauge) && side.m_dGauge > 0; }

// "13.9": the gauge to a tenth, the same in every locale.
std::string TenthText(double dGauge) {
  // Rounding to tenths happens first: 13.96 becomes 140 tenths and prints "14.0". Callers pass
  // only positive gauges here.
  const long long nTenths = std::llround(dGauge * 10);
  return std::to_string(nTenths / 10) + "." + std::to_string(nTenths % 10);
}

}  // namespace

bool HasFittedRows(const CMeasurement& m) {
  for (const ESide side : kSides) {
    const CPerfRow* pRow = m.m_pPerfRow[side].get();
    // Only sides with edge code 'P' count; a fitted row on a side with any other code is ignored.
    if (m.m_chEdge[SideIndex(side)] == 'P' && pRow != nullptr && pRow->IsFitted())
      return true;
  }
  return false;
}

CSideArray<CSideGauge> SideGauges(const CMeasurement& m, int nDpi, const CGaugeRules& rules) {
  CSideArray<CSideGauge> sides;
  for (const ESide side : kSides) {
    CSideGauge& s = sides[side];
    if (m.m_chEdge[SideIndex(side)] != 'P')
      continue;
    const CPerfRow* pRow = m.m_pPerfRow[side].get();
    // Sides without code 'P' stay Cut with zero figures. A perforated side starts as None and
    // stays None, with its gauge reset to 0, when the gauge is not finite and positive.
    s.m_state = ESideGauge::None;
    s.m_nHoles = pRow != nullptr ? pRow->m_nHoles : 0;
    s.m_dGauge = m.GetPerfGauge(side, nDpi);
    if (!HasGauge(s)) {
      s.m_dGauge = 0;
      continue;
    }
    s.m_dUncertainty = m.GetPerfGaugeUncertainty(side, nDpi);
    // Range is checked before certainty, so 25.0 is Impossible whatever its uncertainty. With the
    // default rules, 13.9 with uncertainty 0.03 is FewHoles, and with 0.02 it is Usable.
    if (s.m_dGauge < rules.m_dMinGauge || s.m_dGauge > rules.m_dMaxGauge)
      s.m_state = ESideGauge::Impossible;
    else if (s.m_dUncertainty > rules.m_dTenthUncertainty)
      s.m_state = ESideGauge::FewHoles;
    else
      s.m_state = ESideGauge::Usable;
  }
  return sides;
}

bool GaugesDisagree(const CSideGauge& a, const CSideGauge& b, const CGaugeRules& rules) {
  if (!HasGauge(a) || !HasGauge(b) || !(a.m_dUncertainty > 0) || !(b.m_dUncertainty > 0))
    return false;
  // Example: 14.0±0.02 and 13.8±0.02 combine to about 0.0283. Since 0.2 > 3×0.0283 ≈ 0.085, they
  // disagree. A side with unknown uncertainty (0) never disagrees.
  const double dCombined = std::hypot(a.m_dUncertainty, b.m_dUncertainty);
  return std::fabs(a.m_dGauge - b.m_dGauge) > rules.m_dAgreement * dCombined;
}

CPairGauge PairGauge(const CSideGauge& a, const CSideGauge& b, const CGaugeRules& rules) {
  CPairGauge pair;
  pair.m_bPerforated = a.m_state != ESideGauge::Cut || b.m_state != ESideGauge::Cut;
  const bool bA = a.m_state == ESideGauge::Usable, bB = b.m_state == ESideGauge::Usable;
  if (bA && bB) {
    if (GaugesDisagree(a, b, rules)) {
      pair.m_bSplit = true;
      return pair;
    }
    // Each side weighed by its certainty; a side of unknown uncertainty counts as the other.
    const double ua = a.m_dUncertainty > 0 ? a.m_dUncertainty : b.m_dUncertainty;
    const double ub = b.m_dUncertainty > 0 ? b.m_dUncertainty : a.m_dUncertainty;
    // Example: 14.0±0.01 and 13.96±0.02 get weights 10000 and 2500. The mean is 174900/12500 =
    // 13.992 with uncertainty 1/√12500 ≈ 0.0089. When both uncertainties are unknown, the weights
    // are 1 each, giving a plain mean with uncertainty 0.
    const double wa = ua > 0 ? 1 / (ua * ua) : 1, wb = ub > 0 ? 1 / (ub * ub) : 1;
    pair.m_dGauge = (wa * a.m_dGauge + wb * b.m_dGauge) / (wa + wb);
    pair.m_dUncertainty = ua > 0 && ub > 0 ? 1 / std::sqrt(wa + wb) : 0;
  } else if (bA || bB) {
    // With one usable side, its figure stands. With none, the pair gauge stays 0 and later prints
    // "?".
    pair.m_dGauge = bA ? a.m_dGauge : b.m_dGauge;
    pair.m_dUncertainty = bA ? a.m_dUncertainty : b.m_dUncertainty;
  }
  return pair;
}

// 13.90 lies 0.10 from 14 and 0.15 from 13.75, both beyond the 0.08 reach, so it is printed to a
// tenth.
bool BetweenQuarters(double dGauge, const CGaugeRules& rules) {
  // The reach itself counts as near: 13.92 is 14 however the subtraction rounds.
  return std::isfinite(dGauge) && dGauge > 0 &&
         std::fabs(dGauge - NearestQuarter(dGauge)) > rules.m_dQuarterReach + 1e-9;
}

std::string CatalogueFigure(double dGauge, const CGaugeRules& rules) {
  if (!(std::isfinite(dGauge) && dGauge > 0))
    return "?";
  return BetweenQuarters(dGauge, rules) ? TenthText(dGauge) : QuarterText(NearestQuarter(dGauge));
}

std::string CatalogueNotation(const CSideArray<CSideGauge>& sides, const CGaugeRules& rules) {
  CNotationFigures figures;
  for (const ESide side : kSides) {
    figures.m_bPerforated[side] = sides[side].m_state != ESideGauge::Cut;
    // Sides left out of the notation hold their place in a list of four with "?".
    const bool bUsable = sides[side].m_state == ESideGauge::Usable;
    // FewHoles, Impossible, None and Cut sides all pass 0, which CatalogueFigure turns into "?".
    figures.m_strSide[side] = CatalogueFigure(bUsable ? sides[side].m_dGauge : 0, rules);
  }
  // Pair 0 is top with bottom, and pair 1 is left with right.
  const CPairGauge pairs[2] = {PairGauge(sides[ESide::Top], sides[ESide::Bottom], rules),
                               PairGauge(sides[ESide::Left], sides[ESide::Right], rules)};
  for (int i = 0; i < 2; ++i) {
    figures.m_bSplit[i] = pairs[i].m_bSplit;
    figures.m_strPair[i] = CatalogueFigure(pairs[i].m_dGauge, rules);
  }
  return ComposeNotation(figures);
}
