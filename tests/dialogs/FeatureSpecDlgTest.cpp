/*
 * Drives the feature-spec dialog through its own buttons and checks the eight codes it keeps (four
 * edge codes, then four frame codes) against the check marks and pictures it shows. Expected marks
 * are rebuilt from the codes by walking g_featureButtons and g_featurePictures, so the checks do
 * not depend on the order of those tables. The measurement given to the dialog must keep its codes
 * until the dialog is accepted. The closing tests run the dialog modally. The last test feeds the
 * written codes into a second measuring pass and shows that the results panel changes.
 */
#include "tests/dialogs/DialogTestEnvironment.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "dialogs/FeatureSpecDlg.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "engine/Measurement.h"
#include "engine/MeasuringPass.h"
#include "engine/PixelGrid.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using FeatureSpecDlgTest = CDialogFixture;

// Copies a fixed eight chars, so no terminator is needed. Edges take 0-3 and frames 4-7, each in
// the order left, top, right, bottom; the top-imperf case ("PIPPSSSS") shows this order.
std::string Codes(const CFeatureSpecDlg& dlg) { return std::string(dlg.m_chCodes, 8); }

// Joins the two four-char arrays in the same layout as Codes, so dialog and measurement codes
// compare directly.
std::string MeasurementCodes(const CMeasurement& m) {
  return std::string(m.m_chEdge, 4) + std::string(m.m_chFrame, 4);
}

// pszCodes must hold at least eight chars: 0-3 go to the edges and 4-7 to the frames, with the
// same side index.
void SetCodes(CMeasurement& m, const char* pszCodes) {
  for (int i = 0; i < 4; ++i) {
    m.m_chEdge[i] = pszCodes[i];
    m.m_chFrame[i] = pszCodes[4 + i];
  }
}

// Fails with the id when the dialog has no such button. Because this is a void helper, ASSERT_NE
// returns only from here, and the caller goes on with its later checks.
void Click(const CFeatureSpecDlg& dlg, int nId) {
  QAbstractButton* pButton = dlg.FeatureButton(nId);
  ASSERT_NE(pButton, nullptr) << nId;
  pButton->click();
}

// FeatureButton is dereferenced at once, so every table entry must have a button in the dialog.
std::set<int> CheckedButtons(const CFeatureSpecDlg& dlg) {
  std::set<int> checked;
  for (const CFeatureButton& button : g_featureButtons)
    if (dlg.FeatureButton(button.m_nId)->isChecked())
      checked.insert(button.m_nId);
  return checked;
}

// A picture counts as shown when its label is not hidden, whatever its parent's visibility.
std::set<int> ShownPictures(const CFeatureSpecDlg& dlg) {
  std::set<int> shown;
  for (const CFeaturePicture& picture : g_featurePictures)
    if (!dlg.Picture(picture.m_nId)->isHidden())
      shown.insert(picture.m_nId);
  return shown;
}

// What the dialog must show for a set of codes, worked out independently of its tables'
// order: a side button is checked when its side has its code, an overall one when all do.
std::set<int> ExpectedChecks(const std::string& codes) {
  std::set<int> checked;
  for (const CFeatureButton& button : g_featureButtons) {
    // Edge buttons read codes 0-3 and frame buttons read 4-7.
    const int nFirst = button.m_bFrame ? 4 : 0;
    bool bAll = true;
    for (int nSide = 0; nSide < 4; ++nSide)
      bAll = bAll && codes[nFirst + nSide] == button.m_chCode;
    // An overall button is checked only when all four sides match. For example, "PIPPSSSS" leaves
    // ALL_PERFORATE unchecked but ALL_STRAIGHT checked. m_side is dereferenced only on the
    // side-button branch.
    const bool bChecked = button.m_side == kAllSides
                              ? bAll
                              : codes[nFirst + SideIndex(*button.m_side)] == button.m_chCode;
    if (bChecked)
      checked.insert(button.m_nId);
  }
  return checked;
}

// A default measurement opens as perforate edges and straight frames. Both overall buttons and all
// eight matching side buttons are checked, and the stamp shows with one straight picture per side.
TEST_F(FeatureSpecDlgTest, FirstUseShowsPerforateAndStraightEverywhereWithTheFourStraightBands) {
  CMeasurement measurement;
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  EXPECT_EQ(Codes(dlg), "PPPPSSSS");
  const std::set<int> expectedChecks = {
      IDC_FS_ALL_PERFORATE,   IDC_FS_ALL_STRAIGHT,     IDC_FS_LEFT_PERFORATE, IDC_FS_TOP_PERFORATE,
      IDC_FS_RIGHT_PERFORATE, IDC_FS_BOTTOM_PERFORATE, IDC_FS_LEFT_STRAIGHT,  IDC_FS_TOP_STRAIGHT,
      IDC_FS_RIGHT_STRAIGHT,  IDC_FS_BOTTOM_STRAIGHT};
  EXPECT_EQ(CheckedButtons(dlg), expectedChecks);
  const std::set<int> expectedPictures = {IDC_FS_PIC_STAMP, IDC_FS_PIC_LEFT_STRAIGHT,
                                          IDC_FS_PIC_TOP_STRAIGHT, IDC_FS_PIC_RIGHT_STRAIGHT,
                                          IDC_FS_PIC_BOTTOM_STRAIGHT};
  EXPECT_EQ(ShownPictures(dlg), expectedPictures);
}

// One click sequence, its name for SCOPED_TRACE, and the eight codes expected after it.
struct CClickCase {
  const char* m_pszName;
  std::vector<int> m_clicks;
  const char* m_pszCodes;
};

// Codes after a sequence of buttons, starting from the defaults; the check marks and pictures
// must follow the codes after every sequence.
TEST_F(FeatureSpecDlgTest, ButtonsSetTheirSideOrAllSidesAndTheMarksAndPicturesFollow) {
  const CClickCase cases[] = {
      {"top imperf", {IDC_FS_TOP_IMPERF}, "PIPPSSSS"},
      {"all four imperf one by one",
       {IDC_FS_TOP_IMPERF, IDC_FS_LEFT_IMPERF, IDC_FS_RIGHT_IMPERF, IDC_FS_BOTTOM_IMPERF},
       "IIIISSSS"},
      {"three ornate one partial",
       {IDC_FS_LEFT_ORNATE, IDC_FS_TOP_ORNATE, IDC_FS_RIGHT_ORNATE, IDC_FS_BOTTOM_PARTIAL},
       "PPPPOOOP"},
      {"overall perfs cut", {IDC_FS_ALL_PERFS_CUT}, "PPPPNNNN"},
      {"overall frame keeps the edges", {IDC_FS_LEFT_IMPERF, IDC_FS_ALL_FREEFORM}, "IPPPFFFF"},
      {"overall edge keeps the frames", {IDC_FS_TOP_ORNATE, IDC_FS_ALL_IMPERF}, "IIIISOSS"},
      {"side after overall", {IDC_FS_ALL_ORNATE, IDC_FS_RIGHT_STRAIGHT}, "PPPPOOSO"},
      {"a pressed button pressed again stays pressed",
       {IDC_FS_LEFT_STRAIGHT, IDC_FS_ALL_STRAIGHT},
       "PPPPSSSS"},
      {"every kind on some side",
       {IDC_FS_LEFT_PARTIAL, IDC_FS_TOP_FREEFORM, IDC_FS_RIGHT_PERFS_CUT, IDC_FS_BOTTOM_ORNATE,
        IDC_FS_RIGHT_IMPERF},
       "PPIPPFNO"},
  };
  for (const CClickCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    // Each case gets a fresh measurement and dialog, so no sequence carries over into the next.
    CMeasurement measurement;
    CFeatureSpecDlg dlg(&measurement, 1);
    dlg.OnInitDialog();
    for (const int nId : c.m_clicks)
      Click(dlg, nId);
    EXPECT_EQ(Codes(dlg), c.m_pszCodes);
    EXPECT_EQ(CheckedButtons(dlg), ExpectedChecks(c.m_pszCodes));
    // An all-sides picture is always expected. A side picture is expected only when its side holds
    // its code, and the || keeps *m_side from being read for the all-sides entry.
    for (const CFeaturePicture& picture : g_featurePictures) {
      const bool bExpected =
          picture.m_side == kAllSides ||
          c.m_pszCodes[(picture.m_bFrame ? 4 : 0) + SideIndex(*picture.m_side)] == picture.m_chCode;
      EXPECT_EQ(!dlg.Picture(picture.m_nId)->isHidden(), bExpected) << "picture " << picture.m_nId;
    }
    // Clicks change only the dialog's copy of the codes. The measurement keeps the codes a fresh
    // one starts with.
    EXPECT_EQ(MeasurementCodes(measurement), "PPPPSSSS") << "only the grading button writes back";
  }
}

TEST_F(FeatureSpecDlgTest, SpecificMarksOfTheEdgeCases) {
  CMeasurement measurement;
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  // One imperf edge leaves the edges mixed, so neither overall edge button may be marked.
  Click(dlg, IDC_FS_TOP_IMPERF);
  EXPECT_FALSE(dlg.FeatureButton(IDC_FS_ALL_PERFORATE)->isChecked());
  EXPECT_FALSE(dlg.FeatureButton(IDC_FS_ALL_IMPERF)->isChecked());
  // The top cut picture is expected to appear once the top edge is imperf.
  EXPECT_FALSE(dlg.Picture(IDC_FS_PIC_TOP_CUT)->isHidden());
  for (const int nId : {IDC_FS_LEFT_IMPERF, IDC_FS_RIGHT_IMPERF, IDC_FS_BOTTOM_IMPERF})
    Click(dlg, nId);
  // Only when the other three edges follow does ALL_IMPERF become checked.
  EXPECT_TRUE(dlg.FeatureButton(IDC_FS_ALL_IMPERF)->isChecked());

  // With the frames all N, no frame picture is expected to stay shown.
  Click(dlg, IDC_FS_ALL_PERFS_CUT);
  for (const CFeaturePicture& picture : g_featurePictures)
    if (picture.m_bFrame) {
      EXPECT_TRUE(dlg.Picture(picture.m_nId)->isHidden()) << picture.m_nId;
    }
}

TEST_F(FeatureSpecDlgTest, ResetGoesBackToTheCodesTheDialogOpenedWith) {
  CMeasurement measurement;
  // Opening with non-default codes tells a reset to the opening codes apart from a reset to the
  // defaults.
  SetCodes(measurement, "IPIPOSFN");
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  EXPECT_EQ(Codes(dlg), "IPIPOSFN");
  EXPECT_EQ(CheckedButtons(dlg), ExpectedChecks("IPIPOSFN"));
  for (const int nId : {IDC_FS_ALL_PERFORATE, IDC_FS_ALL_ORNATE, IDC_FS_LEFT_PARTIAL})
    Click(dlg, nId);
  // ALL_PERFORATE rewrites the edges, ALL_ORNATE the frames, then LEFT_PARTIAL the first frame,
  // giving PPPPPOOO. Without this state the reset would prove nothing, hence ASSERT.
  ASSERT_EQ(Codes(dlg), "PPPPPOOO");
  qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_FS_RESET))->click();
  EXPECT_EQ(Codes(dlg), "IPIPOSFN");
  EXPECT_EQ(CheckedButtons(dlg), ExpectedChecks("IPIPOSFN"));
}

// Auto sets only the edge codes the reader finds; a reader that fails, or none, changes nothing.
TEST_F(FeatureSpecDlgTest, AutoSetsTheEdgesReadFromTheScan) {
  CMeasurement measurement;
  SetCodes(measurement, "PPPPOSFN");
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  auto* pAuto = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_FS_AUTO_EDGES));
  ASSERT_NE(pAuto, nullptr);
  // Auto stays disabled until an edge reader is installed.
  EXPECT_FALSE(pAuto->isEnabled());

  // A reader that returns false leaves all eight codes as they were.
  dlg.SetEdgeReader([](char*) { return false; });
  EXPECT_TRUE(pAuto->isEnabled());
  pAuto->click();
  EXPECT_EQ(Codes(dlg), "PPPPOSFN");

  // The reader fills only the four edge chars; the frames OSFN stay.
  dlg.SetEdgeReader([](char chEdge[4]) {
    std::memcpy(chEdge, "IPIP", 4);
    return true;
  });
  pAuto->click();
  EXPECT_EQ(Codes(dlg), "IPIPOSFN");
  EXPECT_EQ(CheckedButtons(dlg), ExpectedChecks("IPIPOSFN"));
}

// One way of closing the dialog and whether it must write the codes back.
struct CCloseCase {
  const char* m_pszName;
  std::function<void(QWidget*)> m_fnClose;
  bool m_bWritesBack;
};

// However the dialog is closed: only the grading button (or Enter) writes the codes back and
// asks for a new measurement, even without a change.
TEST_F(FeatureSpecDlgTest, OnlyTheGradingButtonWritesBackAndAsksForAMeasurement) {
  // Makes a close action that clicks control nId. The dialog arrives as a QWidget and is cast
  // back.
  auto button = [](int nId) {
    return [nId](QWidget* pDialog) {
      auto* pDlg = static_cast<CFeatureSpecDlg*>(pDialog);
      qobject_cast<QAbstractButton*>(pDlg->GetDlgItem(nId))->click();
    };
  };
  // Makes a close action that sends one key press straight to the dialog, for Enter and Escape.
  auto key = [](int nKey) {
    return [nKey](QWidget* pDialog) {
      QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier);
      QApplication::sendEvent(pDialog, &press);
    };
  };
  const CCloseCase cases[] = {
      {"Scorix", button(IDOK), true},
      {"Enter", key(Qt::Key_Return), true},
      {"Cancel", button(IDCANCEL), false},
      {"Escape", key(Qt::Key_Escape), false},
      {"close box", [](QWidget* pDialog) { pDialog->close(); }, false},
  };
  // Every close path runs twice: unchanged, and after TOP_IMPERF turns PPPPSSSO into PIPPSSSO.
  for (const bool bChange : {false, true}) {
    for (const CCloseCase& c : cases) {
      SCOPED_TRACE(std::string(c.m_pszName) + (bChange ? " after a change" : " without a change"));
      CMeasurement measurement;
      SetCodes(measurement, "PPPPSSSO");
      CFeatureSpecDlg dlg(&measurement, 1);
      // The steps given to WhenModal click and close while the dialog is open, so DoModal returns
      // through the close action under test.
      WhenModal([&](QWidget* pDialog) {
        if (bChange)
          Click(dlg, IDC_FS_TOP_IMPERF);
        c.m_fnClose(pDialog);
      });
      const int nResult = dlg.DoModal();
      EXPECT_EQ(nResult, c.m_bWritesBack ? IDOK : IDCANCEL);
      // m_bSkipMeasure is 0 after acceptance even without a change, and 1 after every other close.
      EXPECT_EQ(dlg.m_bSkipMeasure, c.m_bWritesBack ? 0 : 1);
      const char* pszExpected = c.m_bWritesBack && bChange ? "PIPPSSSO" : "PPPPSSSO";
      EXPECT_EQ(MeasurementCodes(measurement), pszExpected);
    }
  }
}

TEST_F(FeatureSpecDlgTest, WithoutAMeasurementTheDialogShowsTheDefaultsAndWritesNothing) {
  // With a null measurement the dialog still starts from the defaults. OnOK is called directly and
  // must accept without writing anywhere.
  CFeatureSpecDlg dlg(nullptr, 0);
  dlg.OnInitDialog();
  EXPECT_EQ(Codes(dlg), "PPPPSSSS");
  Click(dlg, IDC_FS_ALL_IMPERF);
  dlg.OnOK();
  EXPECT_EQ(dlg.m_bSkipMeasure, 0);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Each picture label must carry a pixmap exactly the size of its template rectangle, mapped from
// dialog units by the builder. It must also come later in children() than the table entry before
// it, so it is drawn above.
TEST_F(FeatureSpecDlgTest, PicturesSitAtTheirPlacesAboveTheStampAndTheButtonsTakeTheWholeClick) {
  CMeasurement measurement;
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  const QObjectList& children = dlg.children();
  const qsizetype nStamp = children.indexOf(dlg.Picture(IDC_FS_PIC_STAMP));
  // Starting at the stamp's index forces the first other picture to follow the stamp. When the
  // loop meets the stamp entry, it resets to it without a check.
  qsizetype nPrevious = nStamp;
  for (const CFeaturePicture& picture : g_featurePictures) {
    QLabel* pLabel = dlg.Picture(picture.m_nId);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_FALSE(pLabel->pixmap().isNull()) << "bitmap " << picture.m_nBitmap;
    const CDialogItem* pItem = FindDialogItem(FeatureSpecTemplate(), picture.m_nId);
    EXPECT_EQ(pLabel->geometry(), dlg.Builder().MapDialogRect(pItem->m_nX, pItem->m_nY,
                                                              pItem->m_nWidth, pItem->m_nHeight))
        << picture.m_nId;
    EXPECT_EQ(pLabel->pixmap().size(), pLabel->size())
        << "shown at its own size: " << picture.m_nId;
    // Later siblings are drawn above earlier ones.
    const qsizetype nIndex = children.indexOf(pLabel);
    if (picture.m_nId != IDC_FS_PIC_STAMP) {
      EXPECT_GT(nIndex, nPrevious) << picture.m_nId;
    }
    nPrevious = nIndex;
  }
  // A click near the right end of a narrow button still selects it.
  QAbstractButton* pButton = dlg.FeatureButton(IDC_FS_LEFT_FREEFORM);
  // The point is three pixels short of the right edge, halfway down. Press and release go to the
  // button itself, so its clickable area must reach there. LEFT_FREEFORM sets the first frame code
  // to F.
  const QPoint nearEnd(pButton->width() - 3, pButton->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, nearEnd, pButton->mapToGlobal(nearEnd),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, nearEnd, pButton->mapToGlobal(nearEnd),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pButton, &press);
  QApplication::sendEvent(pButton, &release);
  EXPECT_EQ(Codes(dlg), "PPPPFSSS");
}

// The measuring pass over a scan, as the view runs it after the grading button.
class CMeasuredScan {
public:
  // Renders the sample described by spec into m_source, discarding the truth, then derives the
  // working image that Measure reads.
  explicit CMeasuredScan(const CSampleSpec& spec) {
    CSampleTruth truth;
    EXPECT_TRUE(RenderSampleScan(spec, m_source, truth));
    EXPECT_TRUE(MakeWorkingImage(m_source, m_working));
  }
  // Builds a new pass on every call over the same working image and kernels, handing it the member
  // pointers. The last test expects the pass to keep the codes of a measurement already in
  // m_pMeasurement.
  int Measure() {
    CMeasuringPass pass(m_working, m_kernels, m_pMeasurement, m_pMeasured, m_pPerf);
    return pass.Measure();
  }
  CStampImage m_source, m_working;
  CKernelBank m_kernels;
  std::unique_ptr<CMeasurement> m_pMeasurement;
  std::unique_ptr<CStampImage> m_pMeasured, m_pPerf;
};

// Every figure of the results panel, as one text.
std::string PanelText(const CMeasurement& measurement) {
  // Joins all twelve report strings with '|', so one comparison covers every figure and a failure
  // shows which one differs.
  const CGradeReport r{CGradeResult(measurement)};
  return r.m_strHorzPercent + "|" + r.m_strVertPercent + "|" + r.m_strHorzVerdict + "|" +
         r.m_strVertVerdict + "|" + r.m_strLeftRatio + "|" + r.m_strTopRatio + "|" +
         r.m_strRightRatio + "|" + r.m_strBottomRatio + "|" + r.m_strBalancePercent + "|" +
         r.m_strMarginAreaPercent + "|" + r.m_strEdgeRatio + "|" + r.m_strGradeText;
}

TEST_F(FeatureSpecDlgTest, AfterTheGradingButtonTheScanIsMeasuredWithTheNewCodes) {
  // A design with a rounded outline and no frame rule: measured first with the default
  // codes, then with the free-form frames chosen in the dialog.
  CSampleSpec spec;
  // A 300 dpi scan with every frame freeform and unequal margins, 1.2 mm left and 2.8 mm right;
  // the test expects the frame codes to change the figures.
  spec.m_nDpi = 300;
  for (char& chFrame : spec.m_chFrame)
    chFrame = 'F';
  spec.m_dMarginMm[SideIndex(ESide::Left)] = 1.2;
  spec.m_dMarginMm[SideIndex(ESide::Right)] = 2.8;
  CMeasuredScan scan(spec);
  // The tests expect 1 from a pass that measured the scan.
  ASSERT_EQ(scan.Measure(), 1);
  const std::string strBefore = PanelText(*scan.m_pMeasurement);

  // The dialog edits the scan's own measurement, so OK writes PPPPFFFF into the object the second
  // pass measures.
  CFeatureSpecDlg dlg(scan.m_pMeasurement.get(), 1);
  WhenModal([&](QWidget*) {
    Click(dlg, IDC_FS_ALL_FREEFORM);
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK))->click();
  });
  dlg.DoModal();
  ASSERT_EQ(dlg.m_bSkipMeasure, 0);
  ASSERT_EQ(scan.Measure(), 1);
  EXPECT_EQ(MeasurementCodes(*scan.m_pMeasurement), "PPPPFFFF");
  const std::string strAfter = PanelText(*scan.m_pMeasurement);
  EXPECT_NE(strAfter, strBefore);

  // The same figures as a fresh pass that starts from those codes.
  CMeasuredScan fresh(spec);
  // The measurement is put in place before any pass, so this pass starts from PPPPFFFF. Equal
  // panels show that re-measuring after the dialog matches starting with those codes.
  fresh.m_pMeasurement = std::make_unique<CMeasurement>();
  SetCodes(*fresh.m_pMeasurement, "PPPPFFFF");
  ASSERT_EQ(fresh.Measure(), 1);
  EXPECT_EQ(strAfter, PanelText(*fresh.m_pMeasurement));
}

}  // namespace
