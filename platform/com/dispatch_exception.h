// The automation exception: raised inside a dispatched method, it ends the
// call with DISP_E_EXCEPTION and carries its code out in the EXCEPINFO.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"

class DispatchException : public std::exception {
 public:
  explicit DispatchException(SCODE scode, std::string description = {}, std::string source = {});

  SCODE Code() const { return scode_; }
  const std::string& Description() const { return description_; }
  const std::string& Source() const { return source_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  SCODE scode_;
  std::string description_;
  std::string source_;
  std::string what_;
};

[[noreturn]] void ThrowOleDispatchException(SCODE scode, std::string_view description = {});

// Raises the automation exception when hr is a failure; the usual way to end a
// method after a failed call of a component.
inline void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) ThrowOleDispatchException(hr);
}

// Text of a result code for messages: "0x80020009".
std::string HResultText(HRESULT hr);

// Fills *info (when given) for an exception that ends a call; returns DISP_E_EXCEPTION.
HRESULT ReportException(EXCEPINFO* info, SCODE scode, std::string_view description,
                        std::string_view source = {});

// Runs body and turns every exception that leaves it into an HRESULT and an
// EXCEPINFO, so that no C++ exception crosses an automation boundary.
template <class Body>
HRESULT GuardAutomationCall(EXCEPINFO* info, Body&& body) noexcept {
  try {
    return body();
  } catch (const DispatchException& e) {
    return ReportException(info, e.Code(), e.Description(), e.Source());
  } catch (const std::bad_alloc&) {
    return ReportException(info, E_OUTOFMEMORY, "out of memory");
  } catch (const std::exception& e) {
    return ReportException(info, E_UNEXPECTED, e.what());
  } catch (...) {
    return ReportException(info, E_UNEXPECTED, "unexpected failure");
  }
}
