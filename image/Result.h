#pragma once
// The one result type for new code: a value, or a message saying why there is none. The
// image's status codes (image/ImageStatus.h) stay for the image and its file library.

#include <optional>
#include <string>
#include <utility>

template <class T>
class CResult {
public:
  CResult(T value) : m_value(std::move(value)) {}
  static CResult Failure(std::string strMessage) { return CResult(std::move(strMessage), 0); }

  bool IsOk() const { return m_value.has_value(); }
  explicit operator bool() const { return IsOk(); }
  const T& Value() const { return *m_value; }
  T& Value() { return *m_value; }
  // Empty when there is a value.
  const std::string& Message() const { return m_strMessage; }

private:
  CResult(std::string strMessage, int) : m_strMessage(std::move(strMessage)) {}
  std::optional<T> m_value;
  std::string m_strMessage;
};

// A result without a value: success, or the message of a failure.
template <>
class CResult<void> {
public:
  CResult() = default;
  static CResult Failure(std::string strMessage) {
    CResult result;
    result.m_bOk = false;
    result.m_strMessage = std::move(strMessage);
    return result;
  }

  bool IsOk() const { return m_bOk; }
  explicit operator bool() const { return IsOk(); }
  const std::string& Message() const { return m_strMessage; }

private:
  bool m_bOk = true;
  std::string m_strMessage;
};
