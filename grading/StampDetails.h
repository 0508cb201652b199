#pragma once
// What the collector writes down about the stamp itself, kept with the scan's corrections
// and printed on the certificate and in the reports.

#include <string>

struct CStampDetails {
  std::string m_strCountry;
  std::string m_strCatalogue;  // catalogue number as the collector writes it
  std::string m_strNote;

  bool IsEmpty() const {
    return m_strCountry.empty() && m_strCatalogue.empty() && m_strNote.empty();
  }
  bool operator==(const CStampDetails&) const = default;
};
