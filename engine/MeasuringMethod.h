#pragma once
// Which measuring pass builds a measurement's lines: the standard pass, exact to its long
// established rules, or the robust pass, which looks for what a collector calls the edge and
// the frame. Both fill the same CMeasurement.

#include <string_view>

enum class EMethod { Standard, Robust };

// "standard" or "robust".
const char* MethodName(EMethod method);
// Reads "standard" or "robust" (lower case); false, and method untouched, for anything else.
bool ParseMethod(std::string_view text, EMethod& method);
