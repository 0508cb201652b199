#pragma once
// The image's own status codes, kept apart so that the image library's message table can
// name them without depending on the image class.

// Status codes of the last operation (the image library's own codes are negative too).
enum : int {
  IMG_OK = 0,
  IMG_NO_MEMORY = -50,
  IMG_LOCK_FAILED = -51,
  IMG_UNKNOWN_TYPE = -200,
  IMG_NO_PIXELS = -201,
  IMG_NO_PALETTE_MEMORY = -202,
  IMG_DRAW_ROWS = -204,
};
