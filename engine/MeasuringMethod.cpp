/*
 * Maps each measuring method to its lower-case name and back; any method other than Robust prints
 * as standard.
 */
#include "engine/MeasuringMethod.h"

const char* MethodName(EMethod method) { return method == EMethod::Robust ? "robust" : "standard"; }

bool ParseMethod(std::string_view text, EMethod& method) {
  if (text == "standard")
    method = EMethod::Standard;
  else if (text == "robust")
    method = EMethod::Robust;
  else
    return false;
  return true;
}
