/*
 * Carries a failure out of an automation call: C++ code raises a DispatchException, and
 * ReportException copies a code and texts into the caller's EXCEPINFO, whose strings are later
 * freed with ClearExcepInfo.
 */
#include "platform/com/dispatch.h"

#include <cstdio>
#include <cstring>

#include "platform/com/dispatch_exception.h"

void ClearExcepInfo(EXCEPINFO* info) {
  if (!info) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  // Zeroing also drops the freed pointers, so a second call frees nothing.
  std::memset(info, 0, sizeof *info);
}

DispatchException::DispatchException(SCODE scode, std::string description, std::string source)
    : scode_(scode), description_(std::move(description)), source_(std::move(source)) {
  // Built in advance because what() is noexcept and returns a pointer into this object.
  what_ = "automation exception " + HResultText(scode_);
  if (!description_.empty()) what_ += ": " + description_;
}

void ThrowOleDispatchException(SCODE scode, std::string_view description) {
  throw DispatchException(scode, std::string(description));
}

std::string HResultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

HRESULT ReportException(EXCEPINFO* info, SCODE scode, std::string_view description, std::string_view source) {
  if (info) {
    // The caller's record is taken as empty: it owns nothing yet.
    std::memset(info, 0, sizeof *info);
    info->scode = scode;
    info->bstrDescription = SysAllocString(description);
    info->bstrSource = SysAllocString(source);
  }
  return DISP_E_EXCEPTION;
}
