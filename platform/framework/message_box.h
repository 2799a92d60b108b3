// Message boxes. Every box goes to one process-wide handler that a host may
// install; the default writes "caption: text" to standard error and answers
// IDOK at once, so nothing ever blocks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/framework/control_module.h"
#include "platform/gdi/gdi.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace zfw {

using MessageBoxHandler = std::function<int(std::string_view caption, std::string_view text, UINT type)>;

// Installs handler (an empty one restores the default); returns the old one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int ShowMessageBox(std::string_view caption, std::string_view text, UINT type);

}  // namespace zfw

// A box with the given caption; owner is not used.
inline int MessageBox(HWND /*owner*/, std::string_view text, std::string_view caption, UINT type) {
  return zfw::ShowMessageBox(caption, text, type);
}

// A box with the calling library's title as its caption.
inline int AfxMessageBox(std::string_view text, UINT type = MB_OK) {
  return zfw::ShowMessageBox(zfw::ThisModule().Title(), text, type);
}
