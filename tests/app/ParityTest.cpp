// The desktop program and the command-line grader agree on a scan: every figure, check, gauge,
// millimetre and stamp field of the desktop's form, certificate and Perforation Measuring
// dialog is what `centrova-cli --json` prints for the same scan and corrections.

#include "tests/app/QtTestEnvironment.h"

#include "certificate/CertificateData.h"
#include "cli/CliOutput.h"
#include "dialogs/PerfMeasureDlg.h"
#include "grading/ScanDocument.h"
#include "grading/Units.h"
#include "resources/ControlIds.h"
#include "tools/samplegen/SampleScan.h"
#include "tests/common/SmallPage.h"
#include "image/imageload/ImageLoad.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

class ParityTest : public CFrameFixture {
protected:
  CJson CliJson(const std::string& strScan) const {
    const std::string strOut = PathInDir("cli.json");
    const std::string strCommand =
        std::string("'") + CENTROVA_CLI + "' --json '" + strScan + "' >'" + strOut + "'";
    const int nStatus = std::system(strCommand.c_str());
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << strCommand;
    std::ifstream file(strOut);
    std::stringstream text;
    text << file.rdbuf();
    return CJson::parse(text.str());
  }
  // The measured line of a side moved across by d pixels.
  CHandLine Moved(ESide side, ELineKind kind, double d) const {
    CHandLine ends = m_pView->Document().EndsOf(side, kind);
    (IsVerticalSide(side) ? ends.m_dFromX : ends.m_dFromY) += d;
    (IsVerticalSide(side) ? ends.m_dToX : ends.m_dToY) += d;
    return ends;
  }
  // Places lines as the line editor does, one finished edit, and saves the corrections.
  void Place(const std::function<void(CHandLines&)>& place) {
    const CHandLines before = m_pView->Document().Settings().m_handLines;
    CHandLines lines = before;
    place(lines);
    m_pView->Document().SetHandLines(lines);
    m_pView->Document().CommitLines(before);
    ASSERT_TRUE(m_pView->SaveCorrections());
  }
  static std::string Mm(const CJson& value) {
    return value.is_null() ? std::string() : HundredthsText(value.get<double>());
  }
  // A gauge text of the desktop as the JSON gives it: a number, null for "SE".
  static CJson Shown(const std::string& strText) {
    return strText == "SE" ? CJson(nullptr) : CJson(std::stod(strText));
  }
};

TEST_F(ParityTest, DesktopAndCommandLineShowTheSameScan) {
  CSampleSpec spec;
  spec.m_nDpi = 400;
  const double dMargins[4] = {1.2, 2.5, 2.4, 1.5};
  std::copy(dMargins, dMargins + 4, spec.m_dMarginMm);
  const struct {
    const char* pszCase;
    const char* pszFile;                     // written before the scan is opened; null: none
    std::function<void(CHandLines&)> place;  // placed on the desktop and saved
    const char* pszCheck;                    // a check code the lines must raise
  } kCases[] = {
      {"no corrections", nullptr, nullptr, nullptr},
      {"placed frame and edge lines", nullptr,
       [this](CHandLines& lines) {
         lines.At(ESide::Left, ELineKind::Frame) = Moved(ESide::Left, ELineKind::Frame, 14);
         lines.At(ESide::Bottom, ELineKind::Edge) = Moved(ESide::Bottom, ELineKind::Edge, 9);
       },
       nullptr},
      {"a corrections file with codes, dpi, lines and stamp details",
       R"({"format": "centrova-corrections", "version": 1, "edges": "PPPI", "frames": "SSSP",
           "dpi": 600, "lines": {"top_frame": {"from": [40, 84], "to": [400, 86]},
                                 "right_margin": {"from": [396, 20], "to": [397, 480]}},
           "stamp": {"country": "Ruritania", "catalogue": "SG 12a", "note": "thin, at top"}})",
       nullptr, nullptr},
      {"a placed line outside its edge", nullptr,
       [this](CHandLines& lines) {
         const CMeasurement& m = *m_pView->Document().Measured();
         const double dMargin =
             m.m_pFrame[ESide::Left]->m_dPosition - m.m_pMargin[ESide::Left]->m_dPosition;
         lines.At(ESide::Left, ELineKind::Frame) =
             Moved(ESide::Left, ELineKind::Frame, -dMargin - 10);
       },
       CHECK_FRAME_OUTSIDE},
  };
  int nCase = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    // A scan of its own for each case: what the user gave for one scan stays with it.
    const std::string strScan =
        RenderScan(("parity-" + std::to_string(++nCase) + ".bmp").c_str(), spec);
    const std::string strFile = strScan + ".centrova.json";
    if (c.pszFile != nullptr)
      std::ofstream(strFile) << c.pszFile;
    m_pView->OpenImageFile(strScan);
    ASSERT_EQ(m_pView->m_bMeasured, 1);
    if (c.place)
      Place(c.place);
    const std::shared_ptr<const CScanGrading> pSnapshot = m_pView->Snapshot();
    const CJson cli = CliJson(strScan);

    // The desktop's document gives the command line's JSON, figure for figure.
    CJson desktop = JsonReport(*pSnapshot);
    CJson expected = cli;
    expected.erase("corrections");
    // Where the stamp lies on its scan is the page's, not the document's.
    expected.erase("stamp_index");
    expected.erase("stamp_box");
    desktop.erase("corrections");
    EXPECT_EQ(DumpJson(desktop), DumpJson(expected));

    // The form.
    const CJson& grade = cli["grade"];
    EXPECT_EQ(m_pView->ControlText(IDC_GRADE_LINE).toStdString(), grade["grade_text"]);
    EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING).toStdString(),
              std::to_string(grade["horizontal_percent"].get<int>()));
    const int kMmBoxes[] = {IDC_LEFT_MM, IDC_TOP_MM, IDC_RIGHT_MM, IDC_BOTTOM_MM};
    for (const ESide side : kSides)
      EXPECT_TRUE(m_pView->ControlText(kMmBoxes[SideIndex(side)])
                      .startsWith(QString::fromStdString(Mm(grade["margins_mm"][SideName(side)]))))
          << side;

    // The certificate.
    const CCertificateData data = m_pView->CertificateData();
    for (const ESide side : kSides)
      EXPECT_EQ(data.m_strMarginMm[side], Mm(grade["margins_mm"][SideName(side)])) << side;
    EXPECT_EQ(data.m_strStampMm[0], Mm(grade["stamp_mm"][0]));
    EXPECT_EQ(data.m_strDesignMm[1], Mm(grade["design_mm"][1]));
    EXPECT_EQ(data.m_strGradeLine, grade["grade_text"]);
    EXPECT_EQ(data.m_strNotation, cli["gauge"]["notation"]);
    EXPECT_EQ(data.m_details.m_strCountry, cli["stamp"].is_null() ? "" : cli["stamp"]["country"]);
    EXPECT_EQ(data.m_details.m_strNote, cli["stamp"].is_null() ? "" : cli["stamp"]["note"]);
    ASSERT_EQ(data.m_checks.size(), cli["checks"].size());
    for (std::size_t i = 0; i < data.m_checks.size(); ++i)
      EXPECT_EQ(data.m_checks[i].m_strCode, cli["checks"][i]["code"]);
    EXPECT_EQ(data.m_strHandLines, pSnapshot->m_handLines.Names());

    // The Perforation Measuring dialog.
    CPerfMeasureDlg dlg(pSnapshot->m_pMeasurement.get(), pSnapshot->m_nDpi, m_pView);
    dlg.m_dpiSource = pSnapshot->m_dpiSource;
    dlg.OnInitDialog();
    EXPECT_EQ(Shown(dlg.m_strLeftGauge), cli["gauge"]["left"]);
    EXPECT_EQ(Shown(dlg.m_strTopGauge), cli["gauge"]["top"]);
    EXPECT_EQ(Shown(dlg.m_strRightGauge), cli["gauge"]["right"]);
    EXPECT_EQ(Shown(dlg.m_strBottomGauge), cli["gauge"]["bottom"]);
    EXPECT_EQ(dlg.m_strNotation, cli["gauge"]["notation"]);
    EXPECT_NE(dlg.m_strDesignMm.find(Mm(grade["design_mm"][0])), std::string::npos)
        << dlg.m_strDesignMm;

    if (c.pszCheck != nullptr) {
      bool bRaised = false;
      for (const CJson& check : cli["checks"])
        bRaised = bRaised || check["code"] == c.pszCheck;
      EXPECT_TRUE(bRaised) << cli["checks"].dump();
    }
    // No placed line loses the gauge.
    for (const char* pszSide : {"left", "top", "right"})
      EXPECT_FALSE(cli["gauge"][pszSide].is_null()) << pszSide;
    ASSERT_TRUE(m_pView->MaybeSaveCorrections());
  }
}

// A page's corrections saved by the desktop, stamp by stamp, grade on the command line to what
// the desktop shows for each stamp.
TEST_F(ParityTest, APagesStampsGradeAlikeAfterTheDesktopSavesThem) {
  CStampImage image;
  std::vector<CPageStampTruth> truths;
  ASSERT_TRUE(RenderSamplePage(SmallPage(3), image, truths));
  const std::string strPage = PathInDir("parity-page.png");
  ASSERT_EQ(1, SavePNG(strPage.c_str(), image.GetBlock()));
  // The page's own codes and resolution apply to every stamp; the first has its details.
  std::ofstream(strPage + ".centrova.json")
      << R"({"format": "centrova-corrections", "version": 1, "frames": "SSSS", "dpi": 200})";
  m_pView->OpenImageFile(strPage);
  ASSERT_EQ(3u, m_pView->Page().Count());
  m_pView->Document().SetDetails({"Ruritania", "SG 3", "short perf"});
  m_pView->SelectStamp(1);
  Place([this](CHandLines& lines) {
    lines.At(ESide::Left, ELineKind::Frame) = Moved(ESide::Left, ELineKind::Frame, 10);
    lines.At(ESide::Top, ELineKind::Edge) = Moved(ESide::Top, ELineKind::Edge, -6);
  });
  m_pView->SelectStamp(2);
  Place([this](CHandLines& lines) {
    lines.At(ESide::Bottom, ELineKind::Frame) = Moved(ESide::Bottom, ELineKind::Frame, 8);
  });

  const CJson cli = CliJson(strPage);
  ASSERT_TRUE(cli.is_array()) << cli.dump();
  ASSERT_EQ(3u, cli.size());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("stamp " + std::to_string(i + 1));
    m_pView->SelectStamp(static_cast<int>(i));
    ASSERT_EQ(1, m_pView->m_bMeasured);
    CJson desktop = JsonReport(*m_pView->Snapshot());
    CJson expected = cli[i];
    for (CJson* pJson : {&desktop, &expected}) {
      pJson->erase("corrections");
      pJson->erase("stamp_index");
      pJson->erase("stamp_box");
    }
    EXPECT_EQ(DumpJson(desktop), DumpJson(expected));
    EXPECT_EQ(m_pView->ControlText(IDC_GRADE_LINE).toStdString(), cli[i]["grade"]["grade_text"]);
    EXPECT_EQ(m_pView->PageWindow()->Mark(static_cast<int>(i)).m_strGrade,
              cli[i]["grade"]["grade_text"]);
  }
  EXPECT_EQ(cli[0]["stamp"]["note"], "short perf");
}

}  // namespace
