#pragma once
// The gray working copy of a scan, the image that is measured.

#include "image/StampImage.h"

// Copies the source into working and turns the copy gray in its own depth (4, 8, 16, 24
// and 32 bits per pixel). An image of any other depth with a colour table, 1 bit per pixel
// above all, has no intensity the measurement can read: it becomes an 8-bit gray image
// whose pixels are the gray levels of their colours. False, and working without pixels,
// when the source has no pixels or its depth has neither a colour table nor a gray form.
bool MakeWorkingImage(const CStampImage& source, CStampImage& working);
