#pragma once
// engine/: the measuring pass: from the gray working image to the twelve feature lines and
// four perforation rows of a measurement, plain and fast. Plain C++, no Qt.
//
// The measurement context: the eight feature codes and the twelve lines and four
// perforation rows the measuring pass builds. A measurement is a value: a copy holds copies
// of every line and row (names, points and fits), so a corrected copy keeps all the parts.

#include "engine/FeatureLine.h"
#include "engine/PerfRow.h"
#include "engine/Side.h"

#include <cstdint>
#include <memory>
#include <optional>

class CStampImage;

class CMeasurement {
public:
  CMeasurement();
  CMeasurement(const CMeasurement& other);
  CMeasurement& operator=(const CMeasurement& other);
  CMeasurement(CMeasurement&&) noexcept = default;
  CMeasurement& operator=(CMeasurement&&) noexcept = default;
  virtual ~CMeasurement();

  // Destroys the frame lines, margin lines, perforation lines and perforation rows, each in
  // slot order, before a pass builds them anew; the codes stay.
  void DestroyLines();
  // The perforation lines start as copies of the margin lines, made left, top, right, bottom.
  void CopyPerfLines();

  // Corner clipping: the side's line (one of the four given) to the stretch between the
  // corners the four lines make.
  void ClipSide(ESide side, int nInset, CFeatureLine* pLeft, CFeatureLine* pTop,
                CFeatureLine* pRight, CFeatureLine* pBottom);
  void TrimPerfRow(ESide side);
  void ClipMargins();

  // Perforation gauge of a side and design size along an axis; 0 means no figure.
  double GetPerfGauge(ESide side, int nDpi) const;
  // Standard uncertainty of that gauge, from a fitted row's pitch; 0 when unknown.
  double GetPerfGaugeUncertainty(ESide side, int nDpi) const;
  double GetDesignSize(EAxis axis, int nDpi) const;

  // The codes of a side: m_chEdge and m_chFrame are kept in display order.
  char EdgeCode(ESide side) const { return m_chEdge[SideIndex(side)]; }
  char FrameCode(ESide side) const { return m_chFrame[SideIndex(side)]; }

  // Overlays drawn into an image.
  void DrawFeatureLines(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue) const;
  void DrawFeaturePoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue) const;
  void DrawPerforationPoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                             std::uint8_t blue) const;

  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom

  // The lines and rows of each side, indexed by ESide.
  CSideArray<std::unique_ptr<CFeatureLine>> m_pMargin;
  CSideArray<std::unique_ptr<CFeatureLine>> m_pFrame;
  CSideArray<std::unique_ptr<CFeatureLine>> m_pPerf;
  CSideArray<std::unique_ptr<CPerfRow>> m_pPerfRow;

  // What a pass saw of a side's frame besides the line it chose: a second candidate boundary
  // (a picture's straight edge with lettering or emblems beyond it), at a position across like
  // m_dPosition, and whether the frame was set on the outermost design instead of a straight
  // run, so that its few points are expected.
  struct CFrameFinding {
    std::optional<double> m_otherPosition;
    bool m_bOutermostDesign = false;
  };
  CSideArray<CFrameFinding> m_frameFinding;

  // Postmark ink across a side's edge, as a pass saw it: the share of the edge left out of its
  // fit under the ink, and the frame's position with the inked stretches of the side counted,
  // where leaving them out moved the frame (NaN when the frame is found only with them).
  struct CInkFinding {
    double m_dEdgeShare = 0;
    std::optional<double> m_frameWithInk;
  };
  CSideArray<CInkFinding> m_inkFinding;

  // A perforated side along whose middle holes show only in places or nowhere (unpunched or
  // closed holes, or a row misread): its edge may lie on the teeth's tips.
  CSideArray<bool> m_bHolesHidden;
};
