/*
 * Tests the preferences dialog and SavePreferences: controls loaded from a CPreferences, list
 * indexes turned back into format and printer values on OK, and resolution checks that keep the
 * dialog open. They also cover the Browse buttons that open a QFileDialog and the text layout of
 * the saved file. The modal tests nest WhenModal handlers: the outer one acts in the preferences
 * dialog, an inner one answers the picker, and one inside that closes the preferences dialog after
 * the picker has gone.
 */
#include "tests/dialogs/DialogTestEnvironment.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class PreferencesDlgTest : public CDialogFixture {
protected:
  // Baseline settings. Refused entries and a completed Browse bring the resolution field back to
  // this 300.
  static CPreferences Settings() {
    CPreferences prefs;
    prefs.m_nResolution = 300;
    prefs.m_strImageDir = "/scans";
    prefs.m_strAcrobatDir = "acro";
    prefs.m_bColorPrinter = 0;
    prefs.m_strImageFormat = ".bmp";
    return prefs;
  }
  static QLineEdit* Edit(const CPreferencesDlg& dlg, int nId) {
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(nId));
  }
  static QComboBox* List(const CPreferencesDlg& dlg, int nId) {
    return qobject_cast<QComboBox*>(dlg.GetDlgItem(nId));
  }
  static void Press(const CPreferencesDlg& dlg, int nId) {
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(nId))->click();
  }
  static std::string FileText(const std::string& strPath) {
    // Binary mode keeps the CRLF line ends exact for comparison.
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(PreferencesDlgTest, ControlsShowTheSettingsAndTheListsTheirIndexes) {
  const struct {
    const char* m_pszFormat;
    int m_bColour;
    int m_nFormatIndex;
    int m_nPrinterIndex;
    const char* m_pszSavedFormat;
  } cases[] = {
      {".bmp", 0, 0, 0, ".bmp"},
      {".jpg", 1, 1, 1, ".jpg"},
      {".BMP", 0, 1, 0, ".jpg"},  // only exactly ".bmp" is the bitmap entry
      {"", 2, 1, 1, ".jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszFormat);
    CPreferences prefs = Settings();
    prefs.m_strImageFormat = c.m_pszFormat;
    prefs.m_bColorPrinter = c.m_bColour;
    CPreferencesDlg dlg(prefs);
    dlg.OnInitDialog();
    EXPECT_EQ(Edit(dlg, IDC_PF_RESOLUTION)->text(), "300");
    EXPECT_EQ(Edit(dlg, IDC_PF_IMAGE_DIR)->text(), "/scans");
    EXPECT_EQ(Edit(dlg, IDC_PF_ACROBAT_DIR)->text(), "acro");
    EXPECT_EQ(List(dlg, IDC_PF_FORMAT)->currentIndex(), c.m_nFormatIndex);
    EXPECT_EQ(List(dlg, IDC_PF_PRINTER)->currentIndex(), c.m_nPrinterIndex);
    // On OK the indexes are turned back into values, so the saved format comes from the list, not
    // the string the dialog opened with.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strImageFormat, c.m_pszSavedFormat);
    EXPECT_EQ(dlg.m_nPrinterType, c.m_nPrinterIndex);
  }
}

TEST_F(PreferencesDlgTest, ListsHoldTheirItemsInOrder) {
  CPreferencesDlg dlg;
  const QComboBox* pFormat = List(dlg, IDC_PF_FORMAT);
  const QComboBox* pPrinter = List(dlg, IDC_PF_PRINTER);
  ASSERT_EQ(pFormat->count(), 2);
  EXPECT_EQ(pFormat->itemText(0), ".bmp (bitmap)");
  EXPECT_EQ(pFormat->itemText(1), ".jpg  (jpeg)");
  ASSERT_EQ(pPrinter->count(), 2);
  EXPECT_EQ(pPrinter->itemText(0), "Black & White");
  EXPECT_EQ(pPrinter->itemText(1), "Color");
  // A combo box under 30 dialog units high, mapped to pixels, is a closed drop-down rather than an
  // open list.
  EXPECT_LT(pFormat->height(), dlg.Builder().MapDialogRect(0, 0, 0, 30).height())
      << "a drop-down list, not a box";
}

TEST_F(PreferencesDlgTest, EditedValuesReachTheMembersOnSave) {
  CPreferencesDlg dlg(Settings());
  dlg.OnInitDialog();
  Edit(dlg, IDC_PF_RESOLUTION)->setText("600");
  // The leading blank is kept and an empty folder is accepted: no trimming, no refusal.
  Edit(dlg, IDC_PF_IMAGE_DIR)->setText(" /other scans");
  Edit(dlg, IDC_PF_ACROBAT_DIR)->setText("");
  List(dlg, IDC_PF_FORMAT)->setCurrentIndex(1);
  List(dlg, IDC_PF_PRINTER)->setCurrentIndex(1);
  Press(dlg, IDOK);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nResolution, 600);
  EXPECT_EQ(dlg.m_strImageDir, " /other scans");
  EXPECT_EQ(dlg.m_strAcrobatDir, "");
  EXPECT_EQ(dlg.m_strImageFormat, ".jpg");
  EXPECT_EQ(dlg.m_nPrinterType, 1);
  EXPECT_TRUE(m_messages.isEmpty());
}

// Typed key by key as a user does: a refused entry keeps the dialog open and puts the last
// valid value back, in the field and the member.
TEST_F(PreferencesDlgTest, ResolutionIsAnIntegerFrom1To10000AndARefusedEntryKeepsTheLastValid) {
  const char* pszRange = "Please enter an integer between 1 and 10000.";
  const struct {
    const char* m_pszTyped;
    const char* m_pszMessage;  // nullptr: accepted
  } cases[] = {
      {"1", nullptr},
      {"3601", nullptr},
      {"10000", nullptr},
      {"0", pszRange},
      {"10001", pszRange},
      {"-1", pszRange},
      {"", "Please enter an integer."},
      {"abc", "Please enter an integer."},
      {"12a", "Please enter an integer."},
      {"3 00", "Please enter an integer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszTyped);
    m_messages.clear();
    CPreferencesDlg dlg(Settings());
    // The resolution the dialog opened with, 300, which the field and member must return to after
    // a refusal.
    const int nOpened = dlg.m_nResolution;
    bool bFocused = false;
    QString strAfter;
    WhenModal([&](QWidget*) {
      Edit(dlg, IDC_PF_RESOLUTION)->clear();
      // keyClicks types char by char, so any filtering on the field sees the keys as a user's.
      QTest::keyClicks(Edit(dlg, IDC_PF_RESOLUTION), c.m_pszTyped);
      Press(dlg, IDOK);
      // Read while still open: a refused entry puts the focus back on the resolution field.
      bFocused = dlg.focusWidget() == Edit(dlg, IDC_PF_RESOLUTION);
      strAfter = Edit(dlg, IDC_PF_RESOLUTION)->text();
      // A refused entry leaves the dialog open, so Cancel ends DoModal; an accepted one has
      // already closed it.
      if (dlg.isVisible())
        Press(dlg, IDCANCEL);
    });
    const int nResult = dlg.DoModal();
    if (c.m_pszMessage == nullptr) {
      EXPECT_EQ(nResult, IDOK);
      EXPECT_TRUE(m_messages.isEmpty());
      EXPECT_EQ(dlg.m_nResolution, QString(c.m_pszTyped).toInt());
    } else {
      EXPECT_EQ(nResult, IDCANCEL) << "the dialog stayed open until cancelled";
      EXPECT_EQ(m_messages, QStringList{c.m_pszMessage});
      EXPECT_TRUE(bFocused);
      EXPECT_EQ(strAfter, QString::number(nOpened));
      EXPECT_EQ(dlg.m_nResolution, nOpened);
    }
  }
}

// A completed Browse rewrites every control from the members: a resolution typed before it
// goes back to the one the dialog opened with. A cancelled picker changes nothing.
TEST_F(PreferencesDlgTest, BrowseForTheImageFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString strFolder = QDir(dir.path()).filePath("scans");
  ASSERT_TRUE(QDir().mkpath(strFolder));
  for (const bool bPick : {true, false}) {
    SCOPED_TRACE(bPick ? "picked" : "cancelled");
    CPreferencesDlg dlg(Settings());
    QString strTitle;
    WhenModal([&](QWidget*) {
      Edit(dlg, IDC_PF_RESOLUTION)->setText("600");
      // Registered before Browse is pressed, since Browse opens the picker modally and does not
      // return until it closes.
      WhenModal([&](QWidget* pPicker) {
        auto* pDialog = qobject_cast<QFileDialog*>(pPicker);
        ASSERT_NE(pDialog, nullptr);
        strTitle = pDialog->windowTitle();
        if (bPick) {
          pDialog->setDirectory(strFolder);
          pDialog->selectFile(strFolder);
          static_cast<QDialog*>(pDialog)->accept();
        } else {
          pDialog->reject();
        }
        // Back in the Preferences dialog once the picker has closed.
        WhenModal([&](QWidget*) { Press(dlg, IDCANCEL); });
      });
      Press(dlg, IDC_PF_BROWSE_IMAGE_DIR);
    });
    dlg.DoModal();
    EXPECT_EQ(strTitle, "Pick the Startup Folder:");
    if (bPick) {
      // The folder is stored with native separators even though the dialog was then cancelled, so
      // Browse writes the member itself. Its rewrite of every control also puts 300 back.
      EXPECT_EQ(dlg.m_strImageDir, QDir::toNativeSeparators(strFolder).toStdString());
      EXPECT_EQ(Edit(dlg, IDC_PF_IMAGE_DIR)->text(), QDir::toNativeSeparators(strFolder));
      EXPECT_EQ(Edit(dlg, IDC_PF_RESOLUTION)->text(), "300");
    } else {
      EXPECT_EQ(dlg.m_strImageDir, "/scans");
      EXPECT_EQ(Edit(dlg, IDC_PF_RESOLUTION)->text(), "600");
    }
  }
}

TEST_F(PreferencesDlgTest, BrowseForTheViewerKeepsTheProgramsFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString strTools = QDir(dir.path()).filePath("Tools");
  ASSERT_TRUE(QDir().mkpath(strTools));
  const QString strProgram = QDir(strTools).filePath("other.exe");
  QFile program(strProgram);
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.close();

  CPreferencesDlg dlg(Settings());
  WhenModal([&](QWidget*) {
    Edit(dlg, IDC_PF_RESOLUTION)->setText("600");
    WhenModal([&](QWidget* pPicker) {
      auto* pDialog = qobject_cast<QFileDialog*>(pPicker);
      ASSERT_NE(pDialog, nullptr);
      // Picking a program file stores that file's folder, not the file.
      pDialog->selectFile(strProgram);
      static_cast<QDialog*>(pDialog)->accept();
      WhenModal([&](QWidget*) { Press(dlg, IDOK); });
    });
    Press(dlg, IDC_PF_BROWSE_ACROBAT);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strAcrobatDir, QDir::toNativeSeparators(strTools).toStdString());
  // The 600 typed before Browse was overwritten by the rewrite, so OK saves 300.
  EXPECT_EQ(dlg.m_nResolution, 300);
}

TEST_F(PreferencesDlgTest, ProgramFolderCutsBeforeTheLastSeparatorAfterTheFirstCharacter) {
  const QString s = QDir::separator();
  const struct {
    QString m_strPath;
    QString m_strFolder;
  } cases[] = {
      {s + "opt" + s + "viewer" + s + "view", s + "opt" + s + "viewer"},
      {"C:" + s + "Tools" + s + "other.exe", "C:" + s + "Tools"},
      {s + "view", s + "view"},
      {"view", "view"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPreferencesDlg::ProgramFolder(c.m_strPath.toStdString()),
              c.m_strFolder.toStdString())
        << c.m_strPath.toStdString();
}

TEST_F(PreferencesDlgTest, SavingReportsAFileThatCannotBeWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CPreferences prefs = Settings();
  prefs.m_strPath = QDir(dir.path()).filePath("CvoPrefs.txt").toStdString();
  EXPECT_TRUE(SavePreferences(prefs));
  // One CRLF line per setting, in the order A, R, I, P, F. R is followed by the resolution as
  // seven zero-padded digits, and P has a blank before the printer flag.
  EXPECT_EQ(FileText(prefs.m_strPath), "Aacro\r\nR0000300\r\nI/scans\r\nP 0\r\nF.bmp\r\n");

  const struct {
    const char* m_pszName;
    std::string m_strPath;
  } unwritable[] = {
      {"missing folder", QDir(dir.path()).filePath("missing/CvoPrefs.txt").toStdString()},
      {"a folder in the way", dir.path().toStdString()},
  };
  for (const auto& c : unwritable) {
    SCOPED_TRACE(c.m_pszName);
    prefs.m_strPath = c.m_strPath;
    prefs.m_nResolution = 450;
    EXPECT_FALSE(SavePreferences(prefs));
    // A failed save leaves the values in the struct as they were set.
    EXPECT_EQ(prefs.m_nResolution, 450) << "the settings stay in effect";
  }
}

}  // namespace
