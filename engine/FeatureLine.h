#pragma once
// A feature located on one side (stamp edge, design frame or perforation row):
// its edge points and the straight line fitted through them by least squares.

#include "engine/Side.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPixelGrid;

// 0 gives 1e-6 (so does NaN); a smaller magnitude is multiplied by 10 until it reaches 1e-6.
double AwayFromZero(double dValue);

class CEdgePoint {
public:
  int m_nX = 0;
  int m_nY = 0;
  int m_nMark = 0;
};

class CLineFit {
public:
  virtual ~CLineFit() = default;
  void FitXOnY(const double* pX, const double* pY, long nN);
  void FitYOnX(const double* pX, const double* pY, long nN);

  int m_nN = 0;
  double m_dMeanX = 0, m_dMeanY = 0, m_dSxx = 0, m_dSyy = 0, m_dSdX = 0, m_dSdY = 0;
  double m_dSlope = 0, m_dIntercept = 0, m_dCorrelation = 0;

private:
  // Sets the count, means, sums of squares and deviations both fits share; returns the
  // centred sum of products.
  double FitMoments(const double* pX, const double* pY, long nN);
};

// Which points SelectPoints and SelectMarked retain: the marked ones, or all the others.
enum class EPointSelection { Keep, Drop };

class CFeatureLine {
public:
  CFeatureLine(const CPixelGrid& grid, ESide side);  // scan construction
  CFeatureLine(const CFeatureLine& other);           // copy: name empty, tolerance recomputed
  CFeatureLine& operator=(const CFeatureLine&) = delete;
  virtual ~CFeatureLine() = default;

  void SelectPoints(int nNewCount, int nMark, EPointSelection selection);
  void ExtendBounds(const CEdgePoint& point);
  void UpdateTolerance();
  void Fit();

  // Refinement filters.
  void KeepSide(int nDirection);
  void KeepBand(float fMinSpread);
  void DropOutliers(double dCorrelationLimit);
  void KeepRuns();
  void KeepInside(const CFeatureLine& margin);
  void KeepNearEdge(const CFeatureLine& margin);

  // Corner clipping.
  void ClipToBox(int nXLow, int nYLow, int nXHigh, int nYHigh);
  void TrimToSpan(int nXLow, int nYLow, int nXHigh, int nYHigh);

  // Free-form search.
  bool TouchesLine(const CEdgePoint& point, double dTolerance, double dSlope,
                   double dIntercept) const;

  // Coordinates of a point for this line's side: along is the row for left and right lines,
  // the column for top and bottom lines; across is the other one.
  int Along(const CEdgePoint& point) const {
    return IsVerticalSide(m_side) ? point.m_nY : point.m_nX;
  }
  int Across(const CEdgePoint& point) const {
    return IsVerticalSide(m_side) ? point.m_nX : point.m_nY;
  }
  // The fitted line's across-coordinate at an along-coordinate.
  double Predict(int nAlong) const { return m_dSlope * nAlong + m_dIntercept; }

  std::string m_strName;
  ESide m_side = ESide::Left;
  int m_nTolerance = 2;
  std::unique_ptr<CEdgePoint[]> m_pPoints;
  int m_nCount = 0;
  int m_nMinX = 99999, m_nMaxX = -1, m_nMinY = 99999, m_nMaxY = -1;
  double m_dPosition = 0;
  double m_dSlope = 0;
  double m_dIntercept = 0;
  double m_dSpread = 0;
  double m_dCorrelation = 0;

  // Not part of the fit itself: whether position, slope and intercept are finite and come
  // from at least one point (set by Fit and by the free-form search), so that grading can
  // withhold figures of a side that could not be measured.
  bool m_bFitDefined = false;
  // The free-form search stopped at its limit without touching the design, or gave up on a
  // margin line far outside the image.
  bool m_bSearchLimited = false;
  // Placed by hand: its points are the two ends the collector gave, its fit the line
  // through them.
  bool m_bPlaced = false;

private:
  void RetainPoints(const std::vector<bool>& retained);
  void SelectMarked(const std::vector<bool>& marked, EPointSelection selection);
  // Drops the points `bDrop(nAcross, dPrediction)` marks against the margin line's prediction
  // at each, unless it marks them all, and refits.
  void DropAgainstMargin(const CFeatureLine& margin, const std::function<bool(int, double)>& bDrop);
};
