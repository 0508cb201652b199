#pragma once
// The thresholds and scales both measuring passes use, named once, and the response of a
// kernel's sum that both store.

// A scan line answers with its first response above this.
constexpr int STRONG_RESPONSE = 100;
// A response is kept by Despeckle when at least two of its eight neighbours reach this.
constexpr int DESPECKLE_LEVEL = 25;
// A kernel's sum of this or less gives no response.
constexpr int RESPONSE_FLOOR = 25;
// Scale of the responses of the margin (edge) kernels and of the frame kernels.
constexpr double EDGE_SCALE = 1.0;
constexpr double FRAME_SCALE = 4.0;
// Free-form search: the frame line moves inwards by this many pixels a step, and touches a
// frame point within this distance.
constexpr double FREE_FORM_STEP = 0.1;
constexpr double FREE_FORM_TOUCH = 0.1;
// Inset of the corner clip of a free-form frame's points.
constexpr int FREE_FORM_CLIP_INSET = 2;

// The value Convolve stores for a sum: the scaled sum truncated, 0 if negative, 255 if above
// 255; decided in double so that no conversion overflows.
inline int ResponseOfSum(float fSum, double dScale) {
  if (!(fSum > RESPONSE_FLOOR))
    return 0;
  const double dValue = dScale * fSum;
  if (!(dValue > 0))
    return 0;
  if (dValue >= 255)
    return 255;
  return static_cast<int>(dValue);
}
