// Automation strings. A BSTR holds UTF-8 text with its byte length stored in
// the four bytes before the first character and a terminating NUL; a null
// BSTR counts as the empty string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

typedef char* BSTR;

BSTR SysAllocString(const char* text);
BSTR SysAllocStringLen(const char* text, uint32_t length);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);

inline std::string_view BstrView(BSTR text) { return {text ? text : "", SysStringLen(text)}; }
inline std::string BstrToString(BSTR text) { return std::string(BstrView(text)); }
inline BSTR SysAllocString(std::string_view text) {
  return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

// Owns one BSTR.
class BStr {
 public:
  BStr() = default;
  explicit BStr(std::string_view text) : text_(SysAllocString(text)) {}
  BStr(const BStr& other) : text_(SysAllocString(other.View())) {}
  BStr& operator=(const BStr& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  ~BStr() { SysFreeString(text_); }

  void Assign(std::string_view text) {
    BSTR fresh = SysAllocString(text);
    SysFreeString(text_);
    text_ = fresh;
  }
  BSTR Get() const { return text_; }
  BSTR* Address() { return &text_; }
  std::string_view View() const { return BstrView(text_); }

 private:
  BSTR text_ = nullptr;
};
