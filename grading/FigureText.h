#pragma once
// Figures as text, written the same in every locale: a period before the decimals, no
// grouping. The C library's printf follows LC_NUMERIC, which a Qt application object sets
// from the environment, so no figure goes through it.

#include <string>

// printf's "%*.*f": nDecimals after the period, right-aligned in nWidth characters.
std::string FixedFigure(double dValue, int nDecimals, int nWidth = 0);

// The shortest text that reads back as the same double ("0.1", "1e-06", "12"), as JSON
// writers print numbers; empty for a value that is not finite.
std::string ExactFigure(double dValue);
