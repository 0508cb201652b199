#pragma once
// Arithmetic helpers shared by the engine's sources: IEEE division without dividing by
// zero, and truncation of a double to a bounded int.

#include <cmath>
#include <limits>

namespace engine_math {

// a / b with the IEEE result (NaN or a signed infinity) when b is 0, without performing
// a division by zero.
inline double Divide(double a, double b) {
  if (b != 0.0)
    return a / b;
  if (a == 0.0 || std::isnan(a) || std::isnan(b))
    return std::numeric_limits<double>::quiet_NaN();
  const bool bNegative = std::signbit(a) != std::signbit(b);
  return bNegative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
}

// Bounds far outside any image: pixel coordinates stay far inside them, and an inset can be
// added without overflow.
constexpr int BOUND_FAR = 1000000000;

// Truncates toward zero; values beyond +-BOUND_FAR give +-BOUND_FAR, NaN gives nNaN.
inline int TruncBounded(double dValue, int nNaN) {
  if (std::isnan(dValue))
    return nNaN;
  if (dValue >= BOUND_FAR)
    return BOUND_FAR;
  if (dValue <= -BOUND_FAR)
    return -BOUND_FAR;
  return static_cast<int>(dValue);
}

}  // namespace engine_math
