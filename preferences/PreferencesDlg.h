#pragma once
// The Preferences dialog (148): the five settings of CPreferences, with folder and program
// pickers. Saving stores them in the settings file at once.

#include "dialogs/TemplateDialog.h"

#include "engine/MeasuringMethod.h"

#include <string>

class CPreferences;

inline constexpr const char* PICK_FOLDER_TITLE = "Pick the Startup Folder:";

class CPreferencesDlg : public CTemplateDialog {
  Q_OBJECT

public:
  explicit CPreferencesDlg(QWidget* pParent = nullptr);
  // Opens on the settings of prefs.
  CPreferencesDlg(const CPreferences& prefs, QWidget* pParent = nullptr);
  ~CPreferencesDlg() override;

  void DoDataExchange(CDataExchange& dx) override;
  void OnBrowseImageDir();
  void OnBrowseAcrobat();

  // The folder of a program's path: cut before the last separator when there is one after
  // the first character.
  static std::string ProgramFolder(const std::string& strPath);

  int m_nResolution = 0;
  std::string m_strImageDir;
  std::string m_strAcrobatDir;
  int m_nFormatIndex = -1;
  int m_nPrinterIndex = -1;
  std::string m_strImageFormat;
  int m_nPrinterType = 0;
  EMethod m_method = EMethod::Robust;

private:
  void SetUpMethodList();
  void ExchangeMethod(CDataExchange& dx);
};

// Writes the settings file; false when it could not be written, the settings staying in
// effect for this run.
bool SavePreferences(CPreferences& prefs);
