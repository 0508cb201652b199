/*
 * Copies a finished grading into the flat certificate data: verdict texts from the report, numbers
 * from the result, check lines with readable labels, and collector figures in millimetres at the
 * grading's resolution. The measurement and the two images are stored as raw pointers taken from
 * the grading's shared pointers, so the data is only usable while that grading still holds them.
 * Dates are formatted with English month names whatever the user's locale.
 */
#include "certificate/CertificateData.h"

#include "engine/MeasuringMethod.h"

#include "grading/GradeReport.h"
#include "grading/Checks.h"
#include "grading/FigureText.h"
#include "grading/GradeResult.h"
#include "grading/ScanGrader.h"
#include "engine/Measurement.h"
#include "grading/Units.h"

#include <iomanip>
#include <locale>
#include <sstream>

std::string FormatCertificateDate(const std::tm& localTime) {
  // The classic locale keeps the month names English under any user locale.
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << std::put_time(&localTime, "%B %d, %Y");
  return stream.str();
}

std::string FormatCertificateDate(std::time_t time) {
  std::tm localTime{};
  // If the time cannot be converted to local time, the result is an empty date string.
  if (localtime_r(&time, &localTime) == nullptr)
    return std::string();
  return FormatCertificateDate(localTime);
}

void SetCertificateResults(CCertificateData& data, const CGradeResult& result,
                           const CGradeReport& report) {
  // The texts come from the report and the numbers from the result, so the two must describe the
  // same grading.
  data.m_strHorzOffset = report.m_strHorzVerdict;
  data.m_strVertOffset = report.m_strVertVerdict;
  data.m_strBottomRatio = report.m_strBottomRatio;
  data.m_strLeftRatio = report.m_strLeftRatio;
  data.m_strRightRatio = report.m_strRightRatio;
  data.m_strTopRatio = report.m_strTopRatio;
  data.m_nHorzCentering = result.m_nHorzPercent;
  data.m_nVertCentering = result.m_nVertPercent;
  data.m_nStampPercent = result.m_nMarginAreaPercent;
  data.m_nBalance = result.m_nBalancePercent;
  data.m_strEdgeRatio = report.m_strEdgeRatio;
  data.m_strGradeWord = report.m_strGrade;
  data.m_strBalanceKind = report.m_strBalanceLabel;
  data.m_nStampHeightPx = result.m_nStampHeight;
  data.m_nStampWidthPx = result.m_nStampWidth;
  data.m_nDesignHeightPx = result.m_nDesignHeight;
  data.m_nDesignWidthPx = result.m_nDesignWidth;
  data.m_strGradeLine = report.m_strGradeText;
  data.m_nWithheld = result.m_nWithheld;
}

void SetCertificateResults(CCertificateData& data, const CGradeResult& result) {
  // A report built from the result here stands in when the grading carries none.
  SetCertificateResults(data, result, CGradeReport(result));
}

CCertificateData MakeCertificateData(const CScanGrading& grading, const char* pszDefaultWords) {
  CCertificateData data;
  // Without a result, every result field keeps its default.
  if (grading.m_pResult != nullptr) {
    if (grading.m_pReport != nullptr)
      SetCertificateResults(data, *grading.m_pResult, *grading.m_pReport);
    else
      SetCertificateResults(data, *grading.m_pResult);
  }
  // These pointers are borrowed, not owned; they become dangling once the grading releases its
  // objects.
  data.m_pMeasurement = grading.m_pMeasurement.get();
  data.m_pSourceImage = grading.m_pSourceImage.get();
  data.m_pWorkingImage = grading.m_pWorkingImage.get();
  data.m_strImagePath = grading.m_strPath;
  SetCertificateChecks(data, grading.m_checks);
  data.m_strHandLines = grading.m_handLines.Names();
  // The method name is only set when a measurement exists.
  if (grading.m_pMeasurement != nullptr)
    data.m_strMethod = MethodName(grading.m_method);
  // The collector figures need both a result and a measurement; otherwise they are left at their
  // defaults.
  if (grading.m_pResult != nullptr && grading.m_pMeasurement != nullptr)
    SetCertificateCollectorFigures(data, *grading.m_pResult, *grading.m_pMeasurement,
                                   grading.Resolution(), grading.m_details,
                                   pszDefaultWords);
  return data;
}

void SetCertificateChecks(CCertificateData& data, const std::vector<CCheck>& checks) {
  data.m_checks.clear();
  for (const CCheck& check : checks) {
    // A check that is not tied to any line is labelled "whole scan".
    std::string strLine = check.m_line ? LineLabel(check.m_line->m_side, check.m_line->m_kind)
                                       : std::string("whole scan");
    // Turns a lowercase first letter into a capital, so "whole scan" becomes "Whole scan".
    strLine[0] = static_cast<char>(strLine[0] - 'a' + 'A');
    data.m_checks.push_back({strLine, check.m_strCode, check.m_strMessage});
  }
  // The flagged lines are worked out from the full check list, not from the labelled copies.
  data.m_flaggedLines = FlaggedLines(checks);
}

void SetCertificateCollectorFigures(CCertificateData& data, const CGradeResult& result,
                                    const CMeasurement& measurement, const CResolution& resolution,
                                    const CStampDetails& details, const char* pszDefaultWords) {
  data.m_details = details;
  data.m_nScanDpi = resolution.m_nDpi;
  data.m_strResolution = ResolutionText(resolution, pszDefaultWords);
  data.m_strNotation = PerforationNotation(measurement, resolution.m_nDpi);
  const CMetricSizes mm = MetricSizes(result, resolution.m_nDpi);
  for (const ESide side : kSides)
    data.m_strMarginMm[side] = mm.m_bMargin[side] ? HundredthsText(mm.m_dMarginMm[side]) : "";
  for (int i = 0; i < 2; ++i) {
    // The stamp and design sizes each have two entries, and each entry is left empty when its flag
    // is false.
    data.m_strStampMm[i] = mm.m_bStamp[i] ? HundredthsText(mm.m_dStampMm[i]) : "";
    data.m_strDesignMm[i] = mm.m_bDesign[i] ? HundredthsText(mm.m_dDesignMm[i]) : "";
  }
}
