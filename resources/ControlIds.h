#pragma once
// Control numbers of the form (dialog 101) and the About box (dialog 100).

enum : int {
  IDC_STATIC = -1,
  IDOK = 1,
  IDCANCEL = 2,

  IDC_SPECIFY_FEATURES = 1000,
  IDC_PRINT_CERTIFICATE = 1001,
  IDC_VIEW_PERFORATIONS = 1002,
  IDC_HORZ_CENTERING = 1004,
  IDC_GRADE_WORD = 1005,
  IDC_GRADE_LINE = 1006,
  IDC_HORZ_OFFSET = 1008,
  IDC_VERT_CENTERING = 1009,
  IDC_VERT_OFFSET = 1010,
  IDC_STAMP_PERCENT = 1011,
  IDC_BALANCE = 1012,
  IDC_RIGHT_RATIO = 1013,
  IDC_TOP_RATIO = 1014,
  IDC_LEFT_RATIO = 1015,
  IDC_BOTTOM_RATIO = 1016,
  IDC_EDGE_RATIO = 1017,
  IDC_CORRECTED = 1019,
  IDC_BALANCE_KIND = 1020,
  IDC_HAND_LINES = 1040,        // names the lines placed by hand
  IDC_MEASURING_METHOD = 1041,  // "Method: robust": the method that measured the scan

  // The scan's resolution, its perforation and the figures in millimetres.
  IDC_SCAN_RESOLUTION = 1030,
  IDC_PERF_NOTATION = 1031,
  IDC_LEFT_MM = 1032,
  IDC_TOP_MM = 1033,
  IDC_RIGHT_MM = 1034,
  IDC_BOTTOM_MM = 1035,
  IDC_STAMP_MM = 1036,
  IDC_DESIGN_MM = 1037,
};
