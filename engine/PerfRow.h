#pragma once
// The holes of one side's perforation line grouped into runs, and their mean spacing.

#include <vector>

class CFeatureLine;

class CPerfRow {
public:
  explicit CPerfRow(const CFeatureLine& line);

  int m_nGaps = 0;
  double m_dPitch = 0.0;
  // Centre and hole count of each run; the slots after the last run are 0.
  std::vector<double> m_dCentres;
  std::vector<int> m_nCounts;
};
