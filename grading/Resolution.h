#pragma once
// The one rule for the resolution a scan is measured at, shared by both programs: the
// user's resolution for this scan, else one derived from a length of the stamp the user knows
// (its design's or paper's width or height in millimetres, against the measured lines), else
// the one stored in the file, else the default (the preferences' in the desktop program, 300
// on the command line). A stored 72 or 96 dpi is what cameras and screen software write, not
// a scanner's resolution: it counts as none.

#include "image/Result.h"

#include <string>

class CMeasurement;

// Resolution used when neither the caller nor the file gives one.
constexpr int DEFAULT_SCAN_DPI = 300;
constexpr int MIN_SCAN_DPI = 1;
constexpr int MAX_SCAN_DPI = 10000;

// Given: by the user for this scan (command line, Perforation Measuring dialog, corrections).
// Size: derived from a known size the user gave for this scan.
enum class EDpiSource { Given, File, Default, Size };

// The lengths a collector finds in a catalogue: the design's (frame to frame) and the paper's
// (edge to edge; hole bottoms to hole bottoms on a perforated side).
enum class EKnownLength { None, DesignWidth, DesignHeight, StampWidth, StampHeight };

constexpr double MIN_KNOWN_MM = 1;
constexpr double MAX_KNOWN_MM = 1000;

struct CKnownSize {
  EKnownLength m_length = EKnownLength::None;
  double m_dMm = 0;
  bool IsSet() const { return m_length != EKnownLength::None; }
  bool operator==(const CKnownSize&) const = default;
};

struct CResolution {
  CResolution() = default;
  CResolution(int nDpi, EDpiSource source) : m_nDpi(nDpi), m_source(source) {}

  int m_nDpi = DEFAULT_SCAN_DPI;
  EDpiSource m_source = EDpiSource::Default;
  CKnownSize m_size;     // the size the resolution was derived from (source Size)
  int m_nCameraDpi = 0;  // a camera's resolution stored in the file, set aside as none
};

inline bool IsValidDpi(int nDpi) { return nDpi >= MIN_SCAN_DPI && nDpi <= MAX_SCAN_DPI; }
// A stored resolution that cameras and screen software write whatever the picture shows.
inline bool IsCameraDpi(int nDpi) { return nDpi == 72 || nDpi == 96; }
// A resolution from neither the user nor the file: millimetres and the gauge are guesses.
inline bool IsGuessedDpi(EDpiSource source) { return source == EDpiSource::Default; }

// A value outside 1 to 10000 counts as not given (0 is the usual "none"). A default outside
// the range falls back to 300.
CResolution ResolveDpi(int nGivenDpi, int nFileDpi, int nDefaultDpi = DEFAULT_SCAN_DPI);
// The same with a known size, used unless a resolution was given: the resolution at which the
// measured length is that size. When the measurement does not give the length (its lines are
// missing) or the resolution would lie outside 1 to 10000, the rule goes on without it.
CResolution ResolveDpi(int nGivenDpi, const CKnownSize& size, const CMeasurement* pMeasurement,
                       int nFileDpi, int nDefaultDpi = DEFAULT_SCAN_DPI);

// The measured length in pixels (the distance of the two lines' positions); 0 without it.
double KnownLengthPixels(const CMeasurement& measurement, EKnownLength length);

// The JSON and CSV word: "option", "file", "default" or "size".
const char* DpiSourceKey(EDpiSource source);
// The words after the figure: "given", "from the file", "from a known size", and for the
// default the desktop's "from the preferences" unless the caller names its own default.
const char* DpiSourceWords(EDpiSource source, const char* pszDefaultWords = "from the preferences");
// The same with the known size named: "from the design width 22.5 mm".
std::string DpiSourceText(const CResolution& resolution,
                          const char* pszDefaultWords = "from the preferences");
// "600 dpi (from the file)", "412 dpi (from the design width 22.5 mm)".
std::string ResolutionText(const CResolution& resolution,
                           const char* pszDefaultWords = "from the preferences");

// "design_width", ...; "" for none.
const char* KnownLengthKey(EKnownLength length);
// "design width 22.5 mm": the shortest millimetres that read back.
std::string KnownSizeText(const CKnownSize& size);
// A known size as the user writes it: "design_width=22.5", "design width 22.5 mm",
// "stamp-height=26mm" (the length's name with '_', '-' or ' ', then '=' or spaces, then the
// millimetres, 1 to 1000, with an optional "mm"). The message says what is wrong.
CResult<CKnownSize> ParseKnownSize(const std::string& strText);
