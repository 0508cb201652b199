#pragma once
// resources/: the desktop program's resources as data: numbers, dialog tables, menu, toolbar,
// strings, the builder that turns a table into widgets, and the pictures compiled in.
//
// Numbers of dialogs, bitmaps, the main frame's resources and the string table.

enum : int {
  IDD_ABOUTBOX = 100,
  IDD_GRADER_FORM = 101,
  IDR_MAINFRAME = 128,  // menu, accelerators, toolbar, icon and document string
  IDB_LOGO = 138,
  IDD_FEATURE_SPEC = 139,
  IDD_PERF_MEASURE = 147,
  IDD_PREFERENCES = 148,

  AFX_IDS_APP_TITLE = 57344,
  AFX_IDS_IDLEMESSAGE = 57345,
  ID_SEPARATOR = 0,
  ID_INDICATOR_CAPS = 59137,
  ID_INDICATOR_NUM = 59138,
  ID_INDICATOR_SCRL = 59139,
};
