/*
 * The Preferences dialog keeps its own copy of the settings: the second constructor copies them
 * from a CPreferences, and DoDataExchange moves them between those members and the controls, the
 * image format and the printer type going through list indexes. The browse buttons set the folder
 * members from a system file dialog and push them back into the controls with UpdateData(false).
 * SavePreferences writes a CPreferences to its file and reports only success or failure.
 */
#include "preferences/PreferencesDlg.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "dialogs/PerfMeasureDlg.h"
#include "preferences/Preferences.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>

// The resolution means the same in both dialogs.
static_assert(PREF_RESOLUTION_MIN == PERF_RESOLUTION_MIN &&
              PREF_RESOLUTION_MAX == PERF_RESOLUTION_MAX);

namespace {

// Programs end in ".exe" only where the system says so.
#ifdef Q_OS_WIN
constexpr const char* PROGRAM_FILTER = "programs (*.exe)";
#else
// Any file may be picked as the viewer program on other systems.
constexpr const char* PROGRAM_FILTER = "programs (*)";
#endif

}  // namespace

// Both lists get exactly two entries, so their indexes can only be 0 or 1, the values
// DoDataExchange maps to a format and a printer type; a control missing from the template is
// skipped.
CPreferencesDlg::CPreferencesDlg(QWidget* pParent)
    : CTemplateDialog(PreferencesTemplate(), pParent) {
  // The lists drop down: their table height is that of the open list, not of the box.
  const struct {
    int m_nId;
    const char* const* m_ppItems;
  } lists[] = {{IDC_PF_FORMAT, g_formatItems}, {IDC_PF_PRINTER, g_printerItems}};
  for (const auto& list : lists) {
    auto* pList = qobject_cast<QComboBox*>(GetDlgItem(list.m_nId));
    if (pList == nullptr)
      continue;
    for (int nItem = 0; nItem < 2; ++nItem)
      pList->addItem(QString::fromUtf8(list.m_ppItems[nItem]));
    pList->resize(pList->width(), pList->sizeHint().height());
  }
  SetUpMethodList();
  if (auto* pBrowse = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_PF_BROWSE_IMAGE_DIR)))
    connect(pBrowse, &QAbstractButton::clicked, this, [this] { OnBrowseImageDir(); });
  if (auto* pBrowse = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_PF_BROWSE_ACROBAT)))
    connect(pBrowse, &QAbstractButton::clicked, this, [this] { OnBrowseAcrobat(); });
}

// Delegates first, so the controls exist before the values are copied; the colour printer flag
// becomes the printer type.
CPreferencesDlg::CPreferencesDlg(const CPreferences& prefs, QWidget* pParent)
    : CPreferencesDlg(pParent) {
  m_nResolution = prefs.m_nResolution;
  m_strImageDir = prefs.m_strImageDir;
  m_strAcrobatDir = prefs.m_strAcrobatDir;
  m_strImageFormat = prefs.m_strImageFormat;
  m_nPrinterType = prefs.m_bColorPrinter;
  m_method = prefs.m_method;
}

CPreferencesDlg::~CPreferencesDlg() = default;

void CPreferencesDlg::DoDataExchange(CDataExchange& dx) {
  // Any format other than ".bmp" shows as index 1: ".png" appears as the second entry and becomes
  // ".jpg" after an exchange that succeeds.
  m_nFormatIndex = m_strImageFormat == ".bmp" ? 0 : 1;
  m_nPrinterIndex = m_nPrinterType != 0 ? 1 : 0;
  dx.IntegerInRange(GetDlgItem(IDC_PF_RESOLUTION), m_nResolution, PREF_RESOLUTION_MIN,
                    PREF_RESOLUTION_MAX);
  dx.Text(GetDlgItem(IDC_PF_IMAGE_DIR), m_strImageDir);
  dx.Text(GetDlgItem(IDC_PF_ACROBAT_DIR), m_strAcrobatDir);
  dx.ListIndex(GetDlgItem(IDC_PF_FORMAT), m_nFormatIndex);
  dx.ListIndex(GetDlgItem(IDC_PF_PRINTER), m_nPrinterIndex);
  ExchangeMethod(dx);
  // When any control fails its check, the format and printer members keep their earlier values.
  if (dx.m_bFailed)
    return;
  m_strImageFormat = m_nFormatIndex != 0 ? ".jpg" : ".bmp";
  m_nPrinterType = m_nPrinterIndex;
}

void CPreferencesDlg::SetUpMethodList() {
  auto* pList = qobject_cast<QComboBox*>(GetDlgItem(IDC_PF_METHOD));
  if (pList == nullptr)
    return;
  for (const char* pszItem : g_methodItems)
    pList->addItem(QString::fromUtf8(pszItem));
  pList->resize(pList->width(), pList->sizeHint().height());
}

void CPreferencesDlg::ExchangeMethod(CDataExchange& dx) {
  // The method list maps index 1 to robust and index 0 to standard, both when shown and when read
  // back.
  int nIndex = m_method == EMethod::Robust ? 1 : 0;
  dx.ListIndex(GetDlgItem(IDC_PF_METHOD), nIndex);
  if (!dx.m_bFailed)
    m_method = nIndex == 1 ? EMethod::Robust : EMethod::Standard;
}

void CPreferencesDlg::OnBrowseImageDir() {
  const QString strDesktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  const QString strFolder = QFileDialog::getExistingDirectory(this, PICK_FOLDER_TITLE, strDesktop,
                                                              QFileDialog::ShowDirsOnly);
  // An empty result is a cancelled dialog, and the folder stays as it was.
  if (strFolder.isEmpty())
    return;
  // Native separators, so the stored folder matches the separator the system uses.
  m_strImageDir = QDir::toNativeSeparators(strFolder).toStdString();
  UpdateData(false);
}

void CPreferencesDlg::OnBrowseAcrobat() {
  const QString strProgram =
      QFileDialog::getOpenFileName(this, QString(), QString(), PROGRAM_FILTER);
  if (strProgram.isEmpty())
    return;
  repaint();
  // The folder of the chosen program is stored, not the program's own path.
  m_strAcrobatDir = ProgramFolder(QDir::toNativeSeparators(strProgram).toStdString());
  UpdateData(false);
}

std::string CPreferencesDlg::ProgramFolder(const std::string& strPath) {
  const char chSeparator = QDir::separator().toLatin1();
  const std::size_t nLast = strPath.rfind(chSeparator);
  // With '\\' as separator, "C:\\acro\\reader.exe" gives "C:\\acro"; "\\reader.exe", whose only
  // separator is at position 0, and a path with no separator come back whole.
  if (strPath.empty() || nLast == std::string::npos || nLast == 0)
    return strPath;
  return strPath.substr(0, nLast);
}

// Save's message is dropped; the caller learns only whether the file was written.
bool SavePreferences(CPreferences& prefs) { return prefs.Save().IsOk(); }
