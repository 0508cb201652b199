/*
 * Checks the perforation-measure dialog, which turns a measurement's perforation rows and frame
 * lines into gauge and design-size figures at a resolution typed in its field. A hand-built
 * measurement with known pixel spacings pins the exact texts. Recompute fills the field and
 * presses the recompute button, the same path as a user. A refused entry leaves the resolution,
 * the field and the figures as they were, and typed text without a recompute never reaches
 * m_nResolution. The last test measures a rendered scan to show the figures scale with the stated
 * resolution.
 */
#include "tests/dialogs/DialogTestEnvironment.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "engine/Measurement.h"
#include "engine/MeasuringPass.h"
#include "dialogs/PerfMeasureDlg.h"
#include "engine/PixelGrid.h"
#include "tests/common/SampleRun.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

class PerfMeasureDlgTest : public CDialogFixture {
protected:
  // Rows of known spacing on top and bottom, none left and right (cut straight); frames
  // 1000 pixels apart across and 600 down.
  static std::unique_ptr<CMeasurement> KnownMeasurement() {
    auto pMeasurement = std::make_unique<CMeasurement>();
    // Rows and lines share one 5 by 5 grid. The figures checked come from the pitches and
    // positions set below.
    const CPixelGrid grid(5, 5);
    auto row = [&](ESide nSide, double dPitch) {
      auto pRow = std::make_unique<CPerfRow>(CFeatureLine(grid, nSide));
      pRow->m_dPitch = dPitch;
      return pRow;
    };
    // Left and right get no row, so their gauges read "SE".
    pMeasurement->m_pPerfRow[ESide::Top] = row(ESide::Top, 50);
    pMeasurement->m_pPerfRow[ESide::Bottom] = row(ESide::Bottom, 50);
    auto frame = [&](ESide nSide, double dPosition) {
      auto pLine = std::make_unique<CFeatureLine>(grid, nSide);
      pLine->m_dPosition = dPosition;
      pLine->m_bFitDefined = true;
      return pLine;
    };
    // Frames at 100 and 1100 give a design 1000 px wide, and 50 and 650 give one 600 px high. Each
    // line is marked as fitted.
    pMeasurement->m_pFrame[ESide::Left] = frame(ESide::Left, 100);
    pMeasurement->m_pFrame[ESide::Right] = frame(ESide::Right, 1100);
    pMeasurement->m_pFrame[ESide::Top] = frame(ESide::Top, 50);
    pMeasurement->m_pFrame[ESide::Bottom] = frame(ESide::Bottom, 650);
    return pMeasurement;
  }
  // Reads a control's text whether it is a label or an edit. "?" for any other control makes a
  // wrong id show in the failure.
  static QString Text(const CPerfMeasureDlg& dlg, int nId) {
    if (auto* pBox = qobject_cast<QLabel*>(dlg.GetDlgItem(nId)))
      return pBox->text();
    if (auto* pEdit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(nId)))
      return pEdit->text();
    return "?";
  }
  static void Recompute(CPerfMeasureDlg& dlg, const QString& strResolution) {
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_PM_RESOLUTION))->setText(strResolution);
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_PM_RECOMPUTE))->click();
  }
  // Joins the six figures with '|' after each, so an empty figure still leaves its separator:
  // "||||||" when none is shown.
  static QString AllFigures(const CPerfMeasureDlg& dlg) {
    QString strAll;
    for (const int nId : {IDC_PM_TOP_GAUGE, IDC_PM_LEFT_GAUGE, IDC_PM_RIGHT_GAUGE,
                          IDC_PM_BOTTOM_GAUGE, IDC_PM_DESIGN_WIDTH, IDC_PM_DESIGN_HEIGHT})
      strAll += Text(dlg, nId) + "|";
    return strAll;
  }
};

TEST_F(PerfMeasureDlgTest, GaugesAndDesignSizeAtEachResolution) {
  const auto pMeasurement = KnownMeasurement();
  CPerfMeasureDlg dlg(pMeasurement.get(), 600);
  dlg.OnInitDialog();
  // Width is pixels over dpi: 1000/600 gives 1.67, and 1 dpi gives 1000.00. The gauge matches
  // holes per 20 mm: 20 mm at 600 dpi is 472.4 px, over a 50 px pitch 9.45. The texts pin
  // two-decimal figures at or above the plain quotient: 1000/1200 shows 0.84 and 600/1200 shows
  // 0.51.
  const struct {
    const char* m_pszResolution;
    const char* m_pszGauge;  // top and bottom
    const char* m_pszWidth;
    const char* m_pszHeight;
  } cases[] = {
      {"600", " 9.45", " 1.67", " 1.00"},    {"1200", "18.90", " 0.84", " 0.51"},
      {"300", " 4.73", " 3.34", " 2.00"},    {"1", " 0.02", "1000.00", "600.00"},
      {"10000", "157.49", " 0.11", " 0.07"},
  };
  bool bFirst = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszResolution);
    // The first case is the constructor's 600. Later cases go through Recompute on the same
    // dialog, one after another.
    if (!bFirst)
      Recompute(dlg, c.m_pszResolution);
    bFirst = false;
    EXPECT_EQ(dlg.m_nResolution, QString(c.m_pszResolution).toInt());
    EXPECT_EQ(Text(dlg, IDC_PM_TOP_GAUGE), c.m_pszGauge);
    EXPECT_EQ(Text(dlg, IDC_PM_BOTTOM_GAUGE), c.m_pszGauge);
    EXPECT_EQ(Text(dlg, IDC_PM_LEFT_GAUGE), "SE");
    EXPECT_EQ(Text(dlg, IDC_PM_RIGHT_GAUGE), "SE");
    EXPECT_EQ(Text(dlg, IDC_PM_DESIGN_WIDTH), c.m_pszWidth);
    EXPECT_EQ(Text(dlg, IDC_PM_DESIGN_HEIGHT), c.m_pszHeight);
  }
  // No resolution in the table may produce a message.
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join("; ").toStdString();
}

// A row fitted to its holes tells its gauge's uncertainty over the field, at the resolution
// shown; a row built from a line's points has none to tell.
TEST_F(PerfMeasureDlgTest, FittedRowsShowTheirUncertaintyOverTheField) {
  const auto pMeasurement = KnownMeasurement();
  CPerfRow& top = *pMeasurement->m_pPerfRow[ESide::Top];
  // Twelve holes make the top row a fitted one. A pitch error of 0.1 on a 50 px pitch is 0.2 %, so
  // 9.45 ± 0.019 shows as 0.02, and at 1200 dpi 18.90 ± 0.038 shows as 0.04.
  top.m_nHoles = 12;
  top.m_dPitchError = 0.1;  // 0.2 % of the pitch
  CPerfMeasureDlg dlg(pMeasurement.get(), 600);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetDlgItem(IDC_PM_TOP_GAUGE)->toolTip(), QString::fromUtf8("9.45 \u00b1 0.02"));
  // The bottom row has no hole count and left has no row, so neither gets a tooltip.
  EXPECT_TRUE(dlg.GetDlgItem(IDC_PM_BOTTOM_GAUGE)->toolTip().isEmpty());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_PM_LEFT_GAUGE)->toolTip().isEmpty());
  Recompute(dlg, "1200");
  EXPECT_EQ(dlg.GetDlgItem(IDC_PM_TOP_GAUGE)->toolTip(), QString::fromUtf8("18.90 \u00b1 0.04"));
}

// The field takes a length of the stamp instead: the design 1000 px wide is 25.4 mm at
// 1000 dpi. A number typed afterwards is a given resolution again; a length the measurement
// lacks or a size out of range is refused like a bad number.
TEST_F(PerfMeasureDlgTest, AKnownSizeGivesTheResolution) {
  const auto pMeasurement = KnownMeasurement();
  CPerfMeasureDlg dlg(pMeasurement.get(), 600);
  // Starting from File makes the switch to Size visible.
  dlg.m_dpiSource = EDpiSource::File;
  dlg.OnInitDialog();
  // 1000 px over 25.4 mm, one inch, gives 1000 dpi. The top gauge becomes 787.4 px over a 50 px
  // pitch, 15.75.
  Recompute(dlg, "design width 25.4 mm");
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join("; ").toStdString();
  EXPECT_EQ(dlg.m_nResolution, 1000);
  EXPECT_EQ(dlg.m_dpiSource, EDpiSource::Size);
  EXPECT_EQ(dlg.m_knownSize, (CKnownSize{EKnownLength::DesignWidth, 25.4}));
  EXPECT_EQ(Text(dlg, IDC_PM_RESOLUTION), "design width 25.4 mm");
  EXPECT_EQ(Text(dlg, IDC_PM_DPI_SOURCE), "(from the design width 25.4 mm)");
  EXPECT_EQ(Text(dlg, IDC_PM_DESIGN_WIDTH), " 1.00");
  EXPECT_EQ(Text(dlg, IDC_PM_TOP_GAUGE), "15.75");

  // stamp_width is a length the measurement lacks. A design_height of 0.2 mm puts 600 px into
  // 0.00787 in, 76200 dpi, past 10000. Each entry gives one message and keeps 1000 and the earlier
  // text.
  for (const char* pszRefused : {"stamp_width=20", "design_height=0.2"}) {
    SCOPED_TRACE(pszRefused);
    m_messages.clear();
    Recompute(dlg, pszRefused);
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_EQ(dlg.m_nResolution, 1000);
    EXPECT_EQ(Text(dlg, IDC_PM_RESOLUTION), "design width 25.4 mm");
  }
  m_messages.clear();
  // A plain number makes the source Given again and clears the known size.
  Recompute(dlg, "600");
  EXPECT_EQ(dlg.m_nResolution, 600);
  EXPECT_EQ(dlg.m_dpiSource, EDpiSource::Given);
  EXPECT_FALSE(dlg.m_knownSize.IsSet());
  EXPECT_EQ(Text(dlg, IDC_PM_DPI_SOURCE), "(given)");
}

// A rejected resolution is reported; the dialog keeps the last valid one, in its member
// and its field, and the figures that belong to it.
TEST_F(PerfMeasureDlgTest, ARejectedResolutionKeepsTheLastValidOneAndItsFigures) {
  const auto pMeasurement = KnownMeasurement();
  const struct {
    const char* m_pszTyped;
    const char* m_pszMessage;
  } cases[] = {
      {"abc", "Please enter an integer."},
      {"", "Please enter an integer."},
      {"12x", "Please enter an integer."},
      {"-", "Please enter an integer."},
      {"0", "Please enter an integer between 1 and 10000."},
      {"10001", "Please enter an integer between 1 and 10000."},
      {"-600", "Please enter an integer between 1 and 10000."},
      {"99999999999", "Please enter an integer between 1 and 10000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszTyped);
    m_messages.clear();
    // Each case opens a new dialog and moves to 1200 first, so a fall-back to the constructor's
    // 600 would show.
    CPerfMeasureDlg dlg(pMeasurement.get(), 600);
    dlg.OnInitDialog();
    Recompute(dlg, "1200");
    const QString strFigures = AllFigures(dlg);
    Recompute(dlg, c.m_pszTyped);
    EXPECT_EQ(m_messages, QStringList{c.m_pszMessage});
    EXPECT_EQ(dlg.m_nResolution, 1200);
    EXPECT_EQ(Text(dlg, IDC_PM_RESOLUTION), "1200");
    EXPECT_EQ(AllFigures(dlg), strFigures);
    // Nothing shown may be inf or nan after a refusal.
    EXPECT_FALSE(AllFigures(dlg).contains("inf", Qt::CaseInsensitive));
    EXPECT_FALSE(AllFigures(dlg).contains("nan", Qt::CaseInsensitive));
  }
}

TEST_F(PerfMeasureDlgTest, BlanksAroundANumberAreAccepted) {
  const auto pMeasurement = KnownMeasurement();
  CPerfMeasureDlg dlg(pMeasurement.get(), 600);
  dlg.OnInitDialog();
  // Blanks around the number are trimmed, and the field is rewritten as plain "1200".
  Recompute(dlg, " 1200 ");
  EXPECT_TRUE(m_messages.isEmpty());
  EXPECT_EQ(dlg.m_nResolution, 1200);
  EXPECT_EQ(Text(dlg, IDC_PM_RESOLUTION), "1200");
}

TEST_F(PerfMeasureDlgTest, AnInvalidStartingResolutionIsReportedAndShowsNoFigure) {
  // A caller's value outside the range (the settings file refuses one too).
  const auto pMeasurement = KnownMeasurement();
  // A starting value of 0 is reported at init and kept as it is, and no figure is filled.
  CPerfMeasureDlg dlg(pMeasurement.get(), 0);
  dlg.OnInitDialog();
  EXPECT_EQ(m_messages, QStringList{"Please enter an integer between 1 and 10000."});
  EXPECT_EQ(dlg.m_nResolution, 0);
  EXPECT_EQ(AllFigures(dlg), "||||||");
}

// What reaches the caller: the resolution of the last recomputation, however the dialog is
// closed; text typed after it is ignored.
TEST_F(PerfMeasureDlgTest, TheCallerGetsTheResolutionOfTheLastRecomputation) {
  const auto pMeasurement = KnownMeasurement();
  const struct {
    const char* m_pszName;
    std::function<void(CPerfMeasureDlg&)> m_fnSteps;
    int m_nExpected;
  } cases[] = {
      {"Close at once", [](CPerfMeasureDlg&) {}, 600},
      {"Recompute, then Close", [](CPerfMeasureDlg& dlg) { Recompute(dlg, "1200"); }, 1200},
      {"typed, not recomputed",
       [](CPerfMeasureDlg& dlg) {
         qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_PM_RESOLUTION))->setText("900");
       },
       600},
      {"Enter recomputes",
       [](CPerfMeasureDlg& dlg) {
         auto* pField = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_PM_RESOLUTION));
         pField->setText("900");
         // Return is sent to the focused field itself.
         pField->setFocus();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(pField, &press);
       },
       900},
      {"rejected number", [](CPerfMeasureDlg& dlg) { Recompute(dlg, "20000"); }, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CPerfMeasureDlg dlg(pMeasurement.get(), 600);
    WhenModal([&](QWidget*) {
      c.m_fnSteps(dlg);
      qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    });
    // Every case closes with Cancel, yet the last recomputed resolution still stands.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nResolution, c.m_nExpected);
  }
}

// A scan of known gauge through the measuring pass: the gauge shown follows the resolution
// the user states, since the hole spacing in pixels stays the same.
TEST_F(PerfMeasureDlgTest, MeasuredScanAt600And1200Dpi) {
  CSampleSpec spec;
  // A 600 dpi sample, imperf left and right, with a gauge of 12 top and bottom.
  spec.m_nDpi = 600;
  spec.m_chEdge[SideIndex(ESide::Left)] = spec.m_chEdge[SideIndex(ESide::Right)] = 'I';
  spec.m_dGauge[SideIndex(ESide::Top)] = spec.m_dGauge[SideIndex(ESide::Bottom)] = 12;
  CSampleRun run;
  ASSERT_TRUE(run.Prepare(spec));
  ASSERT_EQ(
      CMeasuringPass(run.working, run.bank, run.pMeasurement, run.pMeasured, run.pPerf).Measure(),
      1);
  const CSampleTruth& truth = run.truth;

  CPerfMeasureDlg dlg(run.pMeasurement.get(), 600);
  dlg.OnInitDialog();
  const double dTop600 = Text(dlg, IDC_PM_TOP_GAUGE).toDouble();
  const double dBottom600 = Text(dlg, IDC_PM_BOTTOM_GAUGE).toDouble();
  EXPECT_NEAR(dTop600, 12.0, 0.25);
  EXPECT_NEAR(dBottom600, 12.0, 0.25);
  EXPECT_EQ(Text(dlg, IDC_PM_LEFT_GAUGE), "SE");
  EXPECT_EQ(Text(dlg, IDC_PM_RIGHT_GAUGE), "SE");
  const double dWidth600 = Text(dlg, IDC_PM_DESIGN_WIDTH).toDouble();
  const double dHeight600 = Text(dlg, IDC_PM_DESIGN_HEIGHT).toDouble();
  // True design size in inches: the generator's design edges in pixels over 600.
  const double dTrueWidth =
      (truth.m_nDesignEdge[SideIndex(ESide::Right)] - truth.m_nDesignEdge[SideIndex(ESide::Left)]) /
      600.0;
  const double dTrueHeight =
      (truth.m_nDesignEdge[SideIndex(ESide::Bottom)] - truth.m_nDesignEdge[SideIndex(ESide::Top)]) /
      600.0;
  EXPECT_NEAR(dWidth600, dTrueWidth, 0.02);
  EXPECT_NEAR(dHeight600, dTrueHeight, 0.02);

  Recompute(dlg, "1200");
  // Doubling the resolution must double the gauges and halve the sizes, since the pixel spacing is
  // fixed. The tolerances leave room for rounding in both readings.
  EXPECT_NEAR(Text(dlg, IDC_PM_TOP_GAUGE).toDouble(), 2 * dTop600, 0.016);
  EXPECT_NEAR(Text(dlg, IDC_PM_BOTTOM_GAUGE).toDouble(), 2 * dBottom600, 0.016);
  EXPECT_NEAR(Text(dlg, IDC_PM_DESIGN_WIDTH).toDouble(), dWidth600 / 2, 0.008);
  EXPECT_NEAR(Text(dlg, IDC_PM_DESIGN_HEIGHT).toDouble(), dHeight600 / 2, 0.008);
  EXPECT_EQ(Text(dlg, IDC_PM_LEFT_GAUGE), "SE");
  EXPECT_TRUE(m_messages.isEmpty());
}

}  // namespace
