#pragma once
// Command numbers of the menu, the toolbar, the accelerators and the form's buttons.

enum : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE_SOURCE = 57603,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_SAVE_MEASURED = 57608,  // the framework's number for direct printing
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_FILE_RELOAD = 32783,
  ID_FILE_SAVE_PERF = 32802,
  ID_FILE_SCAN = 32771,
  ID_EDIT_PASTE_IMAGE = 32772,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_SPECIFY_FEATURES = 1000,   // form button and the Options menu's "Specify"
  ID_PRINT_CERTIFICATE = 1001,  // form button
  ID_VIEW_PERFORATIONS = 1002,  // form button
  ID_OPTIONS_SPECIFY = 32787,   // no menu item or button carries it
  ID_OPTIONS_PERFORATIONS = 32801,
  ID_EDIT_PREFERENCES = 32806,
  ID_HELP_MANUAL = 32782,
  ID_FILE_EXPORT_CERTIFICATE = 32810,  // the certificate page as a PDF file
  ID_OPTIONS_CHECKS = 32811,           // the list of doubtful lines
  ID_EDIT_REDO = 57644,
  // Lines placed by hand, their corrections file, and zooming the image windows.
  ID_FILE_SAVE_CORRECTIONS = 32840,
  ID_EDIT_RESET_LINES = 32841,
  ID_VIEW_FIT = 32842,
  ID_VIEW_ACTUAL_SIZE = 32843,
  ID_VIEW_ZOOM_IN = 32844,
  ID_VIEW_ZOOM_OUT = 32845,
  ID_FILE_STAMP_DETAILS = 32814,  // country, catalogue number and note
  ID_VIEW_NEXT_SCAN = 32815,      // the next image file of the scan's folder
  ID_VIEW_PREV_SCAN = 32816,
  ID_VIEW_NEXT_STAMP = 32846,  // the next stamp of a page of several, then the next scan
  ID_VIEW_PREV_STAMP = 32847,
  ID_FILE_MRU_FILE1 = 57616,  // the recent files, ID_FILE_MRU_FILE1 + 0 .. 7
};
