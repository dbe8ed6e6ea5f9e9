// Error record that an operation can fill instead of failing silently.
#pragma once

#include <cstdint>

namespace bx {

struct ErrorResult {
  uint32_t code;
};

class Error {
 public:
  Error() = default;
  void reset() {
    m_code = 0;
    m_message = "";
  }
  // The first error set is kept; later ones are ignored.
  void setError(ErrorResult result, const char* message) {
    if (m_code == 0 && result.code != 0) {
      m_code = result.code;
      m_message = message ? message : "";
    }
  }
  bool isOk() const { return m_code == 0; }
  ErrorResult get() const { return ErrorResult{m_code}; }
  const char* getMessage() const { return m_message; }
  bool operator==(const ErrorResult& rhs) const { return rhs.code == m_code; }

 private:
  uint32_t m_code = 0;
  const char* m_message = "";
};

}  // namespace bx
