/*
 * Turns doubles into locale-independent text with std::to_chars, either in fixed notation with a
 * set number of decimals right-aligned in spaces, or as the shortest text that reads back to the
 * same double; any conversion failure gives an empty string.
 */
#include "grading/FigureText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

std::string Padded(const char* pFirst, const char* pLast, int nWidth) {
  std::string strText(pFirst, pLast);
  // A text already at least nWidth long is returned whole, never cut.
  if (static_cast<int>(strText.size()) < nWidth)
    strText.insert(0, static_cast<std::size_t>(nWidth) - strText.size(), ' ');
  return strText;
}

}  // namespace

std::string FixedFigure(double dValue, int nDecimals, int nWidth) {
  char szText[400];  // the widest double in fixed notation, with its decimals
  const auto result =
      std::to_chars(szText, szText + sizeof szText, dValue, std::chars_format::fixed, nDecimals);
  return result.ec == std::errc() ? Padded(szText, result.ptr, nWidth) : std::string();
}

std::string ExactFigure(double dValue) {
  // Infinity and NaN give an empty text instead of to_chars' "inf" or "nan".
  if (!std::isfinite(dValue))
    return std::string();
  char szText[64];
  const auto result = std::to_chars(szText, szText + sizeof szText, dValue);
  return result.ec == std::errc() ? std::string(szText, result.ptr) : std::string();
}
