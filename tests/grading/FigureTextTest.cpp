// Figures keep their period whatever the C library's numeric locale says.

#include "grading/FigureText.h"
#include "grading/GradeReport.h"
#include "tests/common/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

TEST(FigureText, PeriodUnderACommaLocale) {
  const struct {
    const char* pszWhat;
    std::function<std::string()> fnText;
    const char* pszExpected;
  } kCases[] = {
      {"gauge", [] { return GaugeText(11.99); }, "12.00"},
      {"small gauge", [] { return GaugeText(9.5); }, " 9.51"},
      {"design size", [] { return DesignSizeText(0.71); }, " 0.71"},
      {"edge ratio", [] { return EdgeRatioText(0.82f); }, "0.82"},
      {"exact", [] { return ExactFigure(9.9999999999999995e-07); }, "1e-06"},
      {"exact fraction", [] { return ExactFigure(0.0054753140609260882); }, "0.005475314060926088"},
      {"exact whole", [] { return ExactFigure(12.0); }, "12"},
      {"fixed", [] { return FixedFigure(-1.5, 3, 8); }, "  -1.500"},
  };
  CCommaLocale locale;
  ASSERT_COMMA_LOCALE(locale);
  for (const auto& c : kCases)
    EXPECT_EQ(c.fnText(), c.pszExpected) << c.pszWhat;
}

// The same digits as printf in the "C" locale, rounding included: no figure moves. The exact
// figure reads back as the same double in no more characters than printf's shortest "%.Ng"
// that does.
TEST(FigureText, SameDigitsAsPrintfInTheCLocale) {
  const double kValues[] = {0.0,    0.005,  0.125,     0.135, 1.0 / 3,  2.675,
                            11.995, 12.005, 99.99999,  -0.5,  1e-7,     123456.789,
                            1e300,  5e-324, 0.1 + 0.2, 8.245, 100.0 / 7};
  for (const double d : kValues) {
    char szFixed[512], szShortest[64];
    std::snprintf(szFixed, sizeof szFixed, "%5.2f", d);
    EXPECT_EQ(FixedFigure(d, 2, 5), szFixed) << d;
    for (int nDigits = 1; nDigits <= 17; ++nDigits) {
      std::snprintf(szShortest, sizeof szShortest, "%.*g", nDigits, d);
      if (std::strtod(szShortest, nullptr) == d)
        break;
    }
    const std::string strExact = ExactFigure(d);
    EXPECT_EQ(std::strtod(strExact.c_str(), nullptr), d) << strExact;
    EXPECT_LE(strExact.size(), std::string(szShortest).size()) << d;
  }
}

}  // namespace
