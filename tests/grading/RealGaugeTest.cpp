// The robust method's gauges on real scans kept beside the project (skipped where they are
// absent): opposite sides of a stamp carry the same perforation, so a pair more than a tenth
// apart is a measuring fault and a check must name one of its rows.
#include "grading/Checks.h"
#include "grading/ScanGrader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path RealDir() { return fs::path(CENTROVA_SHARED_DIR) / "realdata"; }

TEST(RealGauges, OppositeSidesAgreeOrAreFlagged) {
  if (!fs::exists(RealDir() / "labels-robust.tsv"))
    GTEST_SKIP() << "no real scans at " << RealDir();
  std::ifstream in(RealDir() / "labels-robust.tsv");
  std::string strLine;
  std::getline(in, strLine);  // header
  int nPairs = 0;
  while (std::getline(in, strLine)) {
    std::stringstream stream(strLine);
    std::string strFile, strCodes;
    std::getline(stream, strFile, '\t');
    std::getline(stream, strCodes, '\t');
    if (strCodes.size() != 9)
      continue;
    CScanRequest request;
    request.m_strPath = (RealDir() / strFile).string();
    std::memcpy(request.m_chEdge, strCodes.data(), 4);
    std::memcpy(request.m_chFrame, strCodes.data() + 5, 4);
    request.m_method = EMethod::Robust;
    const auto pGrading = GradeScan(request);
    ASSERT_TRUE(pGrading && pGrading->m_bGraded) << strFile;
    const CMeasurement& m = *pGrading->m_pMeasurement;
    for (const ESide first : {ESide::Left, ESide::Top}) {
      const ESide second = OppositeSide(first);
      const double a = m.GetPerfGauge(first, pGrading->m_nDpi);
      const double b = m.GetPerfGauge(second, pGrading->m_nDpi);
      if (!(a > 0 && b > 0))
        continue;
      ++nPairs;
      if (std::fabs(a - b) <= 0.1)
        continue;
      bool bFlagged = false;
      for (const CCheck& check : pGrading->m_checks)
        bFlagged = bFlagged || (check.m_line && check.m_line->m_kind == ELineKind::Perf &&
                                (check.m_line->m_side == first || check.m_line->m_side == second));
      EXPECT_TRUE(bFlagged) << strFile << ": " << SideName(first) << " " << a << ", "
                            << SideName(second) << " " << b;
    }
  }
  EXPECT_GT(nPairs, 0);
}

}  // namespace
