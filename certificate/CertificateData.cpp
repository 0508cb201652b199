#include "certificate/CertificateData.h"

#include "engine/Measurement.h"
#include "grading/GradeResult.h"
#include "grading/Units.h"

#include <cstdio>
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
  if (localtime_r(&time, &localTime) == nullptr)
    return std::string();
  return FormatCertificateDate(localTime);
}

void SetCertificateResults(CCertificateData& data, const CGradeResult& result) {
  const auto shown = [&](unsigned nFigure, const std::string& strText) {
    return result.IsWithheld(nFigure) ? std::string() : strText;
  };
  data.m_strHorzOffset = result.m_strHorzVerdict;
  data.m_strVertOffset = result.m_strVertVerdict;
  data.m_strBottomRatio = shown(GRADE_FIG_MARGIN_RATIOS, std::to_string(result.m_nBottomRatio));
  data.m_strLeftRatio = shown(GRADE_FIG_MARGIN_RATIOS, std::to_string(result.m_nLeftRatio));
  data.m_strRightRatio = shown(GRADE_FIG_MARGIN_RATIOS, std::to_string(result.m_nRightRatio));
  data.m_strTopRatio = shown(GRADE_FIG_MARGIN_RATIOS, std::to_string(result.m_nTopRatio));
  data.m_nHorzCentering = result.m_nHorzPercent;
  data.m_nVertCentering = result.m_nVertPercent;
  data.m_nStampPercent = result.m_nMarginAreaPercent;
  data.m_nBalance = result.m_nBalancePercent;
  char szRatio[64];
  std::snprintf(szRatio, sizeof szRatio, "%.2f", static_cast<double>(result.m_fEdgeRatio));
  data.m_strEdgeRatio = shown(GRADE_FIG_EDGE_RATIO, szRatio);
  data.m_strGradeWord = result.m_strGrade;
  data.m_strBalanceKind = result.m_strBalanceLabel;
  data.m_nStampHeightPx = result.m_nStampHeight;
  data.m_nStampWidthPx = result.m_nStampWidth;
  data.m_nDesignHeightPx = result.m_nDesignHeight;
  data.m_nDesignWidthPx = result.m_nDesignWidth;
  data.m_strGradeLine = result.m_strGradeText;
  data.m_nWithheld = result.m_nWithheld;
}

void SetCertificateCollectorFigures(CCertificateData& data, const CGradeResult& result,
                                    const CMeasurement& measurement, const CResolution& resolution,
                                    const CStampDetails& details, const char* pszDefaultWords) {
  data.m_details = details;
  data.m_strResolution =
      std::to_string(resolution.m_nDpi) + " dpi (" +
      (resolution.m_source == EDpiSource::Default ? pszDefaultWords
                                                  : DpiSourceWords(resolution.m_source)) +
      ")";
  data.m_strNotation = PerforationNotation(measurement, resolution.m_nDpi);
  const CMetricSizes mm = MetricSizes(result, resolution.m_nDpi);
  for (const ESide side : kSides)
    data.m_strMarginMm[side] = mm.m_bMargin[side] ? HundredthsText(mm.m_dMarginMm[side]) : "";
  for (int i = 0; i < 2; ++i) {
    data.m_strStampMm[i] = mm.m_bStamp[i] ? HundredthsText(mm.m_dStampMm[i]) : "";
    data.m_strDesignMm[i] = mm.m_bDesign[i] ? HundredthsText(mm.m_dDesignMm[i]) : "";
  }
}
