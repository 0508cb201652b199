#pragma once
// The holes of one side's perforation line grouped into runs, and their mean spacing.

#include <memory>

class CFeatureLine;

class CPerfRow {
public:
  explicit CPerfRow(const CFeatureLine& line);
  virtual ~CPerfRow() = default;

  int m_nGaps = 0;
  double m_dPitch = 0.0;
  std::unique_ptr<double[]> m_pCentres;
  std::unique_ptr<int[]> m_pCounts;
};
