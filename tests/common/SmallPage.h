#pragma once
// A page of generated stamps small enough for a quick test: 150 x 130 mm at 200 dpi.

#include "tools/samplegen/SamplePage.h"

inline CPageSpec SmallPage(int nStamps) {
  CPageSpec spec;
  spec.m_nDpi = 200;
  spec.m_nStamps = nStamps;
  spec.m_dPageWidthMm = 150;
  spec.m_dPageHeightMm = 130;
  return spec;
}
