// The view's three dialog commands: Specify Features, View Perforations and Preferences.

#include "tests/app/QtTestEnvironment.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "dialogs/FeatureSpecDlg.h"
#include "engine/Measurement.h"
#include "grading/Corrections.h"
#include "grading/ScanDocument.h"
#include "dialogs/PerfMeasureDlg.h"
#include "certificate/CertificateData.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesDlg.h"
#include "tools/samplegen/SampleScan.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <string>

namespace {

class ViewCommandsTest : public CFrameFixture {
protected:
  // Runs fnAction on the dialog of type T once it is open; records that it opened. The tries
  // end with the test's view, so that none is left to meet a later test's dialog.
  template <class T>
  void WhenDialog(std::function<void(T&)> fnAction) {
    m_nDialogs = 0;
    QTimer::singleShot(0, m_pView, [this, fnAction] { TryDialog<T>(fnAction, 500); });
  }
  template <class T>
  void TryDialog(std::function<void(T&)> fnAction, int nTriesLeft) {
    if (auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget());
        pDialog != nullptr && pDialog->isVisible()) {
      ++m_nDialogs;
      fnAction(*pDialog);
      return;
    }
    if (nTriesLeft > 0)
      QTimer::singleShot(10, m_pView,
                         [this, fnAction, nTriesLeft] { TryDialog<T>(fnAction, nTriesLeft - 1); });
  }
  static void Press(const CTemplateDialog& dlg, int nId) {
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(nId))->click();
  }
  static void Type(const CTemplateDialog& dlg, int nId, const QString& strText) {
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(nId))->setText(strText);
  }
  std::string Panel() const {
    std::string strPanel;
    for (const int nId :
         {IDC_HORZ_CENTERING, IDC_VERT_CENTERING, IDC_HORZ_OFFSET, IDC_VERT_OFFSET, IDC_GRADE_LINE,
          IDC_TOP_RATIO, IDC_LEFT_RATIO, IDC_RIGHT_RATIO, IDC_BOTTOM_RATIO, IDC_EDGE_RATIO})
      strPanel += m_pView->ControlText(nId).toStdString() + "|";
    return strPanel;
  }
  std::string Codes() const {
    return std::string(m_pView->Snapshot()->m_pMeasurement->m_chEdge, 4) +
           std::string(m_pView->Snapshot()->m_pMeasurement->m_chFrame, 4);
  }
  // A stamp whose design has a rounded outline and no frame rule.
  std::string FreeFormScan(const char* pszName) const {
    CSampleSpec spec;
    spec.m_nDpi = 300;
    for (char& chFrame : spec.m_chFrame)
      chFrame = 'F';
    spec.m_dMarginMm[0] = 1.2;
    spec.m_dMarginMm[2] = 2.8;
    return RenderScan(pszName, spec);
  }

  int m_nDialogs = 0;
};

TEST_F(ViewCommandsTest, NothingOpensBeforeThereIsSomethingToWorkOn) {
  WhenDialog<QDialog>([](QDialog& dlg) { dlg.reject(); });
  m_pView->OnSpecifyFeatures();
  m_pView->OnViewPerforations();
  QCoreApplication::processEvents();
  EXPECT_EQ(m_nDialogs, 0);
}

TEST_F(ViewCommandsTest, SpecifyFeaturesMeasuresAgainOnlyAfterTheGradingButton) {
  m_pView->OpenImageFile(FreeFormScan("round.bmp"));
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  const std::string strDefaults = Panel();
  const CStampImage* pMeasuredBefore = m_pView->Snapshot()->m_pMeasuredImage.get();

  // Cancel: no new pass, the codes and the panel as they were.
  WhenDialog<CFeatureSpecDlg>([](CFeatureSpecDlg& dlg) {
    dlg.FeatureButton(IDC_FS_ALL_FREEFORM)->click();
    Press(dlg, IDCANCEL);
  });
  m_pView->OnSpecifyFeatures();
  EXPECT_EQ(m_nDialogs, 1);
  EXPECT_EQ(Codes(), "PPPPSSSS");
  EXPECT_EQ(m_pView->Snapshot()->m_pMeasuredImage.get(), pMeasuredBefore)
      << "no new measuring pass";
  EXPECT_EQ(Panel(), strDefaults);

  // Scorix: the codes reach the measurement, which is measured again, and the panel changes.
  WhenDialog<CFeatureSpecDlg>([](CFeatureSpecDlg& dlg) {
    dlg.FeatureButton(IDC_FS_ALL_FREEFORM)->click();
    Press(dlg, IDOK);
  });
  m_pView->OnSpecifyFeatures();
  EXPECT_EQ(Codes(), "PPPPFFFF");
  EXPECT_NE(Panel(), strDefaults);
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Identified Features");

  // The codes stay for the next run of the dialog, and go back to the defaults with a new image.
  std::string strShown;
  WhenDialog<CFeatureSpecDlg>([&](CFeatureSpecDlg& dlg) {
    strShown.assign(dlg.m_chCodes, 8);
    Press(dlg, IDCANCEL);
  });
  m_pView->OnSpecifyFeatures();
  EXPECT_EQ(strShown, "PPPPFFFF");
  m_pView->OpenImageFile(RenderScan("plain.bmp"));
  WhenDialog<CFeatureSpecDlg>([&](CFeatureSpecDlg& dlg) {
    strShown.assign(dlg.m_chCodes, 8);
    Press(dlg, IDCANCEL);
  });
  m_pView->OnSpecifyFeatures();
  EXPECT_EQ(strShown, "PPPPSSSS");
}

TEST_F(ViewCommandsTest, PerforationsShowTheirImageWhileTheDialogIsOpenAndKeepTheResolution) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  ASSERT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 300);
  std::string strTitleDuring;
  QString strGaugeAt300;
  WhenDialog<CPerfMeasureDlg>([&](CPerfMeasureDlg& dlg) {
    strTitleDuring = m_pView->m_pResultWnd->windowTitle().toStdString();
    EXPECT_EQ(dlg.m_nResolution, 300);
    strGaugeAt300 = QString::fromStdString(dlg.m_strTopGauge);
    Type(dlg, IDC_PM_RESOLUTION, "1200");
    Press(dlg, IDC_PM_RECOMPUTE);
    Type(dlg, IDC_PM_RESOLUTION, "20000");
    Press(dlg, IDC_PM_RECOMPUTE);
    Press(dlg, IDCANCEL);
  });
  m_pView->OnViewPerforations();
  EXPECT_EQ(strTitleDuring, "Perforations");
  EXPECT_NEAR(strGaugeAt300.toDouble(), 12.0, 0.3);
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Identified Features");
  // The recomputed resolution becomes this scan's; the preferences' stays.
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 1200) << "the rejected 20000 never reaches the view";
  EXPECT_EQ(m_pView->ScanResolution().m_source, EDpiSource::Given);
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 300);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_strText, "Please enter an integer between 1 and 10000.");

  // Reopened: starts from 1200. Saving the preferences leaves this scan's resolution.
  int nShown = 0;
  WhenDialog<CPerfMeasureDlg>([&](CPerfMeasureDlg& dlg) {
    nShown = dlg.m_nResolution;
    Press(dlg, IDCANCEL);
  });
  m_pView->OnViewPerforations();
  EXPECT_EQ(nShown, 1200);
  WhenDialog<CPreferencesDlg>([](CPreferencesDlg& dlg) { Press(dlg, IDOK); });
  m_pView->OnPreferences();
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 300);
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 1200);
}

// A known length typed into the resolution field becomes the stamp's resolution rule, is saved
// into the corrections file and read back from it. The design is 22 - 1.5 - 2.5 = 18 mm
// wide at 300 dpi.
TEST_F(ViewCommandsTest, AKnownSizeInPerforationMeasuringBecomesTheScans) {
  const std::string strScan = RenderScan("stamp.bmp");
  m_pView->OpenImageFile(strScan);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  WhenDialog<CPerfMeasureDlg>([&](CPerfMeasureDlg& dlg) {
    Type(dlg, IDC_PM_RESOLUTION, "design width 18 mm");
    Press(dlg, IDC_PM_RECOMPUTE);
    Press(dlg, IDCANCEL);
  });
  m_pView->OnViewPerforations();
  const CKnownSize design{EKnownLength::DesignWidth, 18};
  EXPECT_EQ(m_pView->ScanResolution().m_source, EDpiSource::Size);
  EXPECT_NEAR(m_pView->ScanResolution().m_nDpi, 300, 3);
  EXPECT_EQ(m_pView->Document().Settings().m_knownSize, design);
  EXPECT_TRUE(m_pView->Page().IsUnsaved());
  ASSERT_TRUE(m_pView->SaveCorrections());
  const CResult<CCorrections> saved = ReadCorrections(strScan + ".centrova.json");
  ASSERT_TRUE(saved) << saved.Message();
  EXPECT_EQ(saved.Value().m_knownSize, design);
  EXPECT_EQ(saved.Value().m_nDpi, 0);
  EXPECT_FALSE(m_pView->Page().IsUnsaved());
  // Reloaded from its file: the size is the scan's again.
  m_pView->OnFileReload();
  EXPECT_EQ(m_pView->Document().Settings().m_knownSize, design);
  EXPECT_EQ(m_pView->ScanResolution().m_source, EDpiSource::Size);
}

TEST_F(ViewCommandsTest, PreferencesSaveToTheFileAndCancelChangesNothing) {
  const std::string strFile = m_pView->m_pPreferences->m_strPath;
  QFile original(QString::fromStdString(strFile));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();

  WhenDialog<CPreferencesDlg>([](CPreferencesDlg& dlg) {
    Type(dlg, IDC_PF_RESOLUTION, "600");
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_PF_PRINTER))->setCurrentIndex(1);
    Press(dlg, IDCANCEL);
  });
  m_pView->OnPreferences();
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 300);
  QFile cancelled(QString::fromStdString(strFile));
  ASSERT_TRUE(cancelled.open(QIODevice::ReadOnly));
  EXPECT_EQ(cancelled.readAll(), before);
  cancelled.close();

  WhenDialog<CPreferencesDlg>([](CPreferencesDlg& dlg) {
    Type(dlg, IDC_PF_RESOLUTION, "1200");
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_PF_PRINTER))->setCurrentIndex(1);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_PF_FORMAT))->setCurrentIndex(1);
    Press(dlg, IDOK);
  });
  m_pView->OnPreferences();
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 1200);
  EXPECT_EQ(m_pView->m_pPreferences->m_bColorPrinter, 1);
  EXPECT_EQ(m_pView->m_pPreferences->m_strImageFormat, ".jpg");
  QFile saved(QString::fromStdString(strFile));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "Aacro\r\nR0001200\r\nP 1\r\nF.jpg\r\n");
  EXPECT_TRUE(m_messages.empty());
}

// Choosing the other method measures the open scan again at once, and the form names the
// method; with lines placed by hand the collector is asked first, and No keeps the figures.
TEST_F(ViewCommandsTest, ChoosingTheOtherMethodMeasuresTheOpenScanAgain) {
  const auto choose = [this](EMethod method) {
    WhenDialog<CPreferencesDlg>([method](CPreferencesDlg& dlg) {
      qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_PF_METHOD))
          ->setCurrentIndex(method == EMethod::Robust ? 1 : 0);
      Press(dlg, IDOK);
    });
    m_pView->OnPreferences();
  };
  m_pView->OpenImageFile(FreeFormScan("round.bmp"));
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  EXPECT_EQ(m_pView->ControlText(IDC_MEASURING_METHOD), "Method: robust");
  choose(EMethod::Standard);
  EXPECT_EQ(m_pView->Snapshot()->m_method, EMethod::Standard);
  EXPECT_EQ(m_pView->ControlText(IDC_MEASURING_METHOD), "Method: standard");
  EXPECT_EQ(m_pView->CertificateData().m_strMethod, "standard");
  EXPECT_TRUE(m_messages.empty());

  // A line placed by hand: the question comes first; No leaves the standard figures.
  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Frame) =
      m_pView->Document().EndsOf(ESide::Left, ELineKind::Frame);
  lines.At(ESide::Left, ELineKind::Frame)->m_dFromX += 3;
  lines.At(ESide::Left, ELineKind::Frame)->m_dToX += 3;
  m_pView->Document().SetHandLines(lines);
  ASSERT_FALSE(m_pView->Snapshot()->m_handLines.IsEmpty());
  m_bAnswerYes = false;
  choose(EMethod::Robust);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_kind, EMessageKind::YesNoQuestion);
  EXPECT_EQ(m_pView->Snapshot()->m_method, EMethod::Standard);
  // Yes measures again, the placed line kept.
  m_bAnswerYes = true;
  choose(EMethod::Standard);  // the preference is standard already: nothing asked
  EXPECT_EQ(m_messages.size(), 1u);
  choose(EMethod::Robust);
  EXPECT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(m_pView->Snapshot()->m_method, EMethod::Robust);
  EXPECT_EQ(m_pView->ControlText(IDC_MEASURING_METHOD), "Method: robust");
  EXPECT_EQ(m_pView->Snapshot()->m_handLines, lines);
}

TEST_F(ViewCommandsTest, APreferencesFileThatCannotBeWrittenIsReported) {
  m_pView->m_pPreferences->m_strPath = PathInDir("missing-folder/CvoPrefs.txt");
  WhenDialog<CPreferencesDlg>([](CPreferencesDlg& dlg) {
    Type(dlg, IDC_PF_RESOLUTION, "450");
    Press(dlg, IDOK);
  });
  m_pView->OnPreferences();
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_strText, "The preferences could not be saved.");
  EXPECT_TRUE(m_messages[0].m_strDetail.contains("missing-folder"));
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 450) << "the settings apply to this run";
  EXPECT_EQ(m_pView->m_pPreferences->m_nResolution, 450);
}

}  // namespace
