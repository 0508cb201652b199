/*
 * Settles a scan's resolution and describes it in words. ResolveDpi takes a given resolution
 * first, then the file's unless it is a camera figure, then the default, recording the source and
 * any camera figure. The overload with a known size first tries to derive the resolution from a
 * measured length in pixels against its millimetres. KnownLengthPixels measures those lengths from
 * fitted frame or margin lines. The text helpers and ParseKnownSize map sources and sizes to and
 * from words through one table of lengths.
 */
#include "grading/Resolution.h"

#include "engine/Measurement.h"
#include "grading/FigureText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

constexpr double MM_PER_INCH = 25.4;

// One row per known length: its enum value, key, and the words that are both printed and accepted
// by ParseKnownSize. None has no row, so its key and text are empty.
const struct {
  EKnownLength m_length;
  const char* m_pszKey;
  const char* m_pszWords;
} kLengths[] = {
    {EKnownLength::DesignWidth, "design_width", "design width"},
    {EKnownLength::DesignHeight, "design_height", "design height"},
    {EKnownLength::StampWidth, "stamp_width", "stamp width"},
    {EKnownLength::StampHeight, "stamp_height", "stamp height"},
};

// The distance of two opposite lines' positions; 0 when either has none.
double Distance(const CFeatureLine* pFirst, const CFeatureLine* pSecond) {
  // Both lines must exist and have a defined fit. A non-finite distance also gives 0, so callers
  // see 0 as no length.
  if (pFirst == nullptr || pSecond == nullptr || !pFirst->m_bFitDefined ||
      !pSecond->m_bFitDefined)
    return 0;
  const double dDistance = std::fabs(pSecond->m_dPosition - pFirst->m_dPosition);
  return std::isfinite(dDistance) ? dDistance : 0;
}

}  // namespace

CResolution ResolveDpi(int nGivenDpi, int nFileDpi, int nDefaultDpi) {
  if (IsValidDpi(nGivenDpi))
    return {nGivenDpi, EDpiSource::Given};
  // A file figure that IsCameraDpi flags is passed over for the default, but it is kept in
  // m_nCameraDpi.
  if (IsValidDpi(nFileDpi) && !IsCameraDpi(nFileDpi))
    return {nFileDpi, EDpiSource::File};
  // An invalid default falls back to DEFAULT_SCAN_DPI.
  CResolution resolution{IsValidDpi(nDefaultDpi) ? nDefaultDpi : DEFAULT_SCAN_DPI,
                         EDpiSource::Default};
  resolution.m_nCameraDpi = IsCameraDpi(nFileDpi) ? nFileDpi : 0;
  return resolution;
}

CResolution ResolveDpi(int nGivenDpi, const CKnownSize& size, const CMeasurement* pMeasurement,
                       int nFileDpi, int nDefaultDpi) {
  // A valid given resolution wins over a known size, so the size is measured only when none is
  // given.
  if (!IsValidDpi(nGivenDpi) && size.IsSet() && pMeasurement != nullptr && size.m_dMm > 0) {
    // Example: a length of 886 pixels for 22.5 mm gives 886×25.4/22.5 ≈ 1000.2, rounded to 1000
    // with source Size when in range. The ±0.5 bounds accept figures that round into the range.
    const double dDpi = KnownLengthPixels(*pMeasurement, size.m_length) * MM_PER_INCH / size.m_dMm;
    if (dDpi >= MIN_SCAN_DPI - 0.5 && dDpi < MAX_SCAN_DPI + 0.5) {
      CResolution resolution{static_cast<int>(std::lround(dDpi)), EDpiSource::Size};
      resolution.m_size = size;
      return resolution;
    }
  }
  // A size that measures no length, or gives an out-of-range figure, falls through to the plain
  // order.
  return ResolveDpi(nGivenDpi, nFileDpi, nDefaultDpi);
}

double KnownLengthPixels(const CMeasurement& m, EKnownLength length) {
  switch (length) {
    case EKnownLength::DesignWidth:
      return Distance(m.m_pFrame[ESide::Left].get(), m.m_pFrame[ESide::Right].get());
    case EKnownLength::DesignHeight:
      return Distance(m.m_pFrame[ESide::Top].get(), m.m_pFrame[ESide::Bottom].get());
    case EKnownLength::StampWidth:
      return Distance(m.m_pMargin[ESide::Left].get(), m.m_pMargin[ESide::Right].get());
    case EKnownLength::StampHeight:
      return Distance(m.m_pMargin[ESide::Top].get(), m.m_pMargin[ESide::Bottom].get());
    case EKnownLength::None:
      break;
  }
  return 0;
}

const char* DpiSourceKey(EDpiSource source) {
  switch (source) {
    case EDpiSource::Given:
      return "option";
    case EDpiSource::File:
      return "file";
    case EDpiSource::Default:
      return "default";
    case EDpiSource::Size:
      return "size";
  }
  // Values outside the switch map to the key "default".
  return "default";
}

const char* DpiSourceWords(EDpiSource source, const char* pszDefaultWords) {
  switch (source) {
    case EDpiSource::Given:
      return "given";
    case EDpiSource::File:
      return "from the file";
    case EDpiSource::Default:
      return pszDefaultWords;
    case EDpiSource::Size:
      return "from a known size";
  }
  // Values outside the switch give empty words.
  return "";
}

std::string DpiSourceText(const CResolution& resolution, const char* pszDefaultWords) {
  // A size source with its size set names the length and its millimetres instead of the generic
  // words.
  if (resolution.m_source == EDpiSource::Size && resolution.m_size.IsSet())
    return "from the " + KnownSizeText(resolution.m_size);
  return DpiSourceWords(resolution.m_source, pszDefaultWords);
}

std::string ResolutionText(const CResolution& resolution, const char* pszDefaultWords) {
  // For example, "600 dpi (from the file)".
  return std::to_string(resolution.m_nDpi) + " dpi (" +
         DpiSourceText(resolution, pszDefaultWords) + ")";
}

const char* KnownLengthKey(EKnownLength length) {
  for (const auto& entry : kLengths)
    if (entry.m_length == length)
      return entry.m_pszKey;
  return "";
}

std::string KnownSizeText(const CKnownSize& size) {
  for (const auto& entry : kLengths)
    if (entry.m_length == size.m_length)
      return std::string(entry.m_pszWords) + " " + ExactFigure(size.m_dMm) + " mm";
  return std::string();
}

CResult<CKnownSize> ParseKnownSize(const std::string& strText) {
  // One spelling for the comparison: lower case, words apart by single spaces.
  std::string strNormal;
  // Lower-cases the text and treats underscore, hyphen, equals and whitespace as one space,
  // dropping leading and repeated ones: "Design_Width = 22.5mm" becomes "design width 22.5mm".
  for (const char ch : strText) {
    const char chLower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool bSpace = chLower == '_' || chLower == '-' || chLower == '=' ||
                        std::isspace(static_cast<unsigned char>(chLower));
    if (bSpace && (strNormal.empty() || strNormal.back() == ' '))
      continue;
    strNormal += bSpace ? ' ' : chLower;
  }
  if (!strNormal.empty() && strNormal.back() == ' ')
    strNormal.pop_back();
  const std::string strUsage =
      "a known size is design_width, design_height, stamp_width or stamp_height with its "
      "millimetres, such as design_width=22.5";
  for (const auto& entry : kLengths) {
    // A length's words plus a space must start the text; the rest is the number, with an optional
    // "mm" written with or without a space.
    const std::string strWords = std::string(entry.m_pszWords) + " ";
    if (strNormal.compare(0, strWords.size(), strWords) != 0)
      continue;
    std::string strNumber = strNormal.substr(strWords.size());
    // "22.5mm" becomes "22.5"; "22.5 mm" becomes "22.5 ", and that trailing space is removed next.
    if (strNumber.size() >= 2 && strNumber.compare(strNumber.size() - 2, 2, "mm") == 0)
      strNumber.erase(strNumber.size() - 2);
    if (!strNumber.empty() && strNumber.back() == ' ')
      strNumber.pop_back();
    double dMm = 0;
    const char* pEnd = strNumber.data() + strNumber.size();
    // from_chars must consume the whole rest, so "22.5x" or an empty number fails with the usage
    // message.
    const auto result = std::from_chars(strNumber.data(), pEnd, dMm);
    if (strNumber.empty() || result.ec != std::errc() || result.ptr != pEnd)
      return CResult<CKnownSize>::Failure("\"" + strText + "\": " + strUsage);
    // Written as a negated range test so that a NaN, which from_chars can read, fails too.
    if (!(dMm >= MIN_KNOWN_MM && dMm <= MAX_KNOWN_MM))
      return CResult<CKnownSize>::Failure("\"" + strText + "\": the millimetres must lie from " +
                                          ExactFigure(MIN_KNOWN_MM) + " to " +
                                          ExactFigure(MAX_KNOWN_MM));
    return CKnownSize{entry.m_length, dMm};
  }
  // Text that starts with no known length's words fails with the usage message.
  return CResult<CKnownSize>::Failure("\"" + strText + "\": " + strUsage);
}
