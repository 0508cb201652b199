#pragma once
// A comma-decimal locale for the C library, as a Qt application object sets it from
// LC_ALL=de_DE.UTF-8, for the tests that show figures keep their period. A test that needs it
// fails when the system lacks it (tools/setup.sh generates it): it must not pass unchecked.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

inline constexpr const char* COMMA_LOCALE = "de_DE.UTF-8";

// Sets LC_ALL to the comma locale for its lifetime; Active() says whether it took.
class CCommaLocale {
public:
  CCommaLocale() {
    const char* pszOld = std::setlocale(LC_ALL, nullptr);
    m_strOld = pszOld != nullptr ? pszOld : "C";
    m_bActive = std::setlocale(LC_ALL, COMMA_LOCALE) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~CCommaLocale() { std::setlocale(LC_ALL, m_strOld.c_str()); }
  CCommaLocale(const CCommaLocale&) = delete;
  CCommaLocale& operator=(const CCommaLocale&) = delete;

  bool Active() const { return m_bActive; }

private:
  std::string m_strOld;
  bool m_bActive = false;
};

#define ASSERT_COMMA_LOCALE(locale)              \
  ASSERT_TRUE((locale).Active()) << COMMA_LOCALE \
                                 << " is not installed: run tools/setup.sh (package locales)"
