#pragma once
// Checks on a finished measurement: each one names a line that may not lie on the feature it
// stands for (or none, for the whole scan), a short code and a sentence for the user. They are
// computed from the lines, their points and rows, the gray working image, the codes and the
// resolution; they change no figure. Any measuring method, and lines placed by hand, can be
// checked: a line without points skips the signals that need points, a missing line or one
// without a defined fit skips every signal (the grading's warnings already name it).

#include "engine/Measurement.h"
#include "engine/Side.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CStampImage;
enum class EDpiSource;
struct CKnownSize;
struct CResolution;

struct CCheckLine {
  ESide m_side = ESide::Left;
  ELineKind m_kind = ELineKind::Edge;
};

struct CCheck {
  std::optional<CCheckLine> m_line;  // none: the check concerns the whole scan
  std::string m_strCode;             // "frame_tilt", "background_light", ...
  std::string m_strMessage;          // one sentence for the user

  // "bottom_frame", or "" for the whole scan.
  std::string LineKey() const;
};

// The tolerances of the signals. Lengths in pixels are the floor; where a tolerance is also
// given in millimetres the larger of the two applies at the scan's resolution.
struct CCheckTolerances {
  // A frame or edge leaning against the stamp over its side: the width of a printed rule
  // (0.15 mm), and at least 3.5 px, as each end of a line on one rule may be a pixel off.
  double m_dTiltPx = 3.5;
  double m_dTiltMm = 0.15;
  // Root mean square of a frame's points about its line: points on one rule scatter by
  // under a pixel, so more means they come from more than one feature.
  double m_dSpreadPx = 1.5;
  double m_dSpreadMm = 0.05;
  // Points per pixel of the side's length of a straight frame: the frame scan gives one
  // point a row, and a rule shows in most rows; below 1 in 8 the line rests on specks.
  double m_dMinCoverage = 0.125;
  // Opposite edges leaning against each other over the side: hole bottoms of a perforated
  // edge scatter by up to half a hole's depth (0.5 mm), and at least 7 px.
  double m_dEdgeTiltPx = 7.0;
  double m_dEdgeTiltMm = 0.5;
  double m_dBorderPx = 2.0;        // an edge this close to the image border ran off the scan
  double m_dMinMarginPx = 1.0;     // a margin below this is zero
  int m_nBackgroundContrast = 24;  // gray levels the background must lie below the paper
  // Gray levels by which the margin's half next to the frame may be darker than the half next
  // to the edge before the design is taken to go on beyond the frame.
  int m_nMarginStep = 24;
  double m_dMinGauge = 6.0;   // holes per 2 cm that stamps have
  double m_dMaxGauge = 20.0;  //
  // Opposite rows' pitches, as a share of their mean: one hole missed or doubled in a row of
  // ten gaps.
  double m_dRowDisagreement = 0.10;
  // Rows fitted to their holes: opposite gauges disagree beyond this many times their
  // combined uncertainty, and a row less certain than this cannot give its gauge to a tenth.
  double m_dGaugeAgreement = 3.0;
  double m_dTenthUncertainty = 0.025;
  // A gauge lies between quarters only this many times its uncertainty away from the nearest;
  // the uncertainty counts the resolution's, which holds to this share (a scanner's stated
  // resolution, or one from a catalogue's size).
  double m_dQuarterSureness = 2.0;
  double m_dResolutionShare = 0.005;
  // Two measuring methods placing a line apart by more than this: a few pixels, or the width
  // of a printed rule at high resolution.
  double m_dMethodsPx = 4.0;
  double m_dMethodsMm = 0.2;
};

// The codes, in the order the checks are listed.
inline constexpr const char* CHECK_FRAME_TILT = "frame_tilt";
inline constexpr const char* CHECK_FRAME_SPREAD = "frame_spread";
inline constexpr const char* CHECK_FEW_POINTS = "few_points";
inline constexpr const char* CHECK_FRAME_OUTSIDE = "frame_outside_edge";
inline constexpr const char* CHECK_ZERO_MARGIN = "zero_margin";
inline constexpr const char* CHECK_DESIGN_BEYOND = "design_beyond_frame";
inline constexpr const char* CHECK_EDGE_ON_BORDER = "edge_on_border";
inline constexpr const char* CHECK_EDGES_NOT_PARALLEL = "edges_not_parallel";
inline constexpr const char* CHECK_BACKGROUND = "background_light";
inline constexpr const char* CHECK_RESOLUTION_UNKNOWN = "resolution_unknown";
inline constexpr const char* CHECK_KNOWN_SIZE_UNUSED = "known_size_unused";
inline constexpr const char* CHECK_GAUGE_RANGE = "gauge_range";
inline constexpr const char* CHECK_ROWS_DISAGREE = "perf_rows_disagree";
inline constexpr const char* CHECK_FEW_HOLES = "perf_few_holes";
inline constexpr const char* CHECK_BETWEEN_QUARTERS = "gauge_between_quarters";
inline constexpr const char* CHECK_FRAME_CANDIDATES = "frame_candidates";
inline constexpr const char* CHECK_LINE_MISSING = "line_missing";
inline constexpr const char* CHECK_METHODS_DISAGREE = "methods_disagree";
inline constexpr const char* CHECK_CANCELLATION = "cancellation";
inline constexpr const char* CHECK_HOLES_HIDDEN = "holes_hidden";

// The checks of one measurement, lines in the order left, top, right, bottom within each
// signal. pWorking may be null (no image signals); nDpi below 1 skips the signals that need
// a resolution.
std::vector<CCheck> CheckMeasurement(const CMeasurement& measurement, const CStampImage* pWorking,
                                     int nDpi, EDpiSource dpiSource,
                                     const CCheckTolerances& tolerances = CCheckTolerances());

// The note for a scan graded at a guessed resolution (none given, none in the file but a
// camera's, no known size that could be measured; asked is the known size given, if any):
// millimetres and the gauge need a resolution (resolution_unknown); or for a known size that
// could not be measured while the file's resolution was used (known_size_unused). None for a
// resolution that is known. At a
// guessed resolution CheckMeasurement raises no gauge_range and no gauge_between_quarters.
std::optional<CCheck> ResolutionCheck(const CResolution& resolution, const CKnownSize& asked);

// The checks of CheckMeasurement that name one of the lines, in the same order, and the
// background check when an edge is among them; the signals that cannot name them are skipped.
std::vector<CCheck> CheckLines(const CMeasurement& measurement, const CStampImage* pWorking,
                               int nDpi, EDpiSource dpiSource, const std::vector<CCheckLine>& lines,
                               const CCheckTolerances& tolerances = CCheckTolerances());

// The lines on which a second method's measurement of the same scan lies further from the
// used one than the tolerance, edges then frames, left, top, right, bottom; each check names
// both positions and the method whose figures are used. A line the second method's own checks
// already doubt, or one placed by hand (no points), is not compared, nor are the edges when
// those checks find the background light (the second method then cannot be trusted on them).
std::vector<CCheck> CheckAgainstMethod(const CMeasurement& used, const char* pszUsed,
                                       const CMeasurement& other, const char* pszOther,
                                       const std::vector<CCheck>& otherChecks, int nDpi,
                                       const CCheckTolerances& tolerances = CCheckTolerances());

// CheckAgainstMethod with the second measurement's own checks on its scan, as a grading
// runs it: those checks are computed only for the lines that disagree, and only when some do.
std::vector<CCheck> CrossCheckMethods(const CMeasurement& used, const char* pszUsed,
                                      const CMeasurement& other, const char* pszOther,
                                      const CStampImage* pWorking, int nDpi, EDpiSource dpiSource,
                                      const CCheckTolerances& tolerances = CCheckTolerances());

// The lines named by the checks, each once, in the order of the checks.
std::vector<CCheckLine> FlaggedLines(const std::vector<CCheck>& checks);

// Colour of flagged lines in the overlays: magenta, apart from the orange lines and red points.
inline constexpr std::uint8_t FLAG_RED = 230, FLAG_GREEN = 0, FLAG_BLUE = 230;

// Draws each flagged edge and frame line dashed and two pixels wide in the flag colour over the
// measured image, which already has the overlays (8-bit images take palette index 253), and
// each flagged perforation line over the perforation image. Either image may be null.
void DrawFlaggedLines(const CMeasurement& measurement, const std::vector<CCheck>& checks,
                      CStampImage* pMeasuredImage, CStampImage* pPerfImage = nullptr);
