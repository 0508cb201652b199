#pragma once
// The holes of one side's perforation line grouped into runs, and their mean spacing.
//
// Two kinds of row share the type. The standard passes build it from a perforation line's
// points (m_nHoles stays 0). The robust pass fits it: m_dCentres holds the hole centres found
// to a fraction of a pixel, m_nCounts each hole's number along the row, m_dPitch the slope of
// the straight line of centre against number and m_dPitchError its standard uncertainty.

#include <vector>

class CFeatureLine;

class CPerfRow {
public:
  CPerfRow() = default;
  explicit CPerfRow(const CFeatureLine& line);

  // A fitted row: one with hole centres, whether or not they gave a pitch.
  bool IsFitted() const { return m_nHoles > 0; }

  int m_nGaps = 0;
  double m_dPitch = 0.0;
  // Centre and hole count of each run; the slots after the last run are 0. A fitted row holds
  // one slot per hole in the fit: its centre and its number along the row.
  std::vector<double> m_dCentres;
  std::vector<int> m_nCounts;

  int m_nHoles = 0;            // holes in the fit; 0 for a row built from a line's points
  int m_nDropped = 0;          // holes left out of the fit as missed, doubled or torn
  double m_dPitchError = 0.0;  // standard uncertainty of m_dPitch in pixels
};
