/*
 * Passes each box to the handler held in one process-wide hook, which starts out as
 * DefaultHandler, and returns that handler's answer to the caller.
 */
#include "platform/framework/message_box.h"

#include <cstdio>

#include "platform/framework/process_hook.h"

namespace zfw {

namespace {

int DefaultHandler(std::string_view caption, std::string_view text, UINT) {
  // The views need not end in a null, so their sizes bound the print.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  return IDOK;
}

ProcessHook<MessageBoxHandler>& Hook() {
  static ProcessHook<MessageBoxHandler> hook(DefaultHandler);
  return hook;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return Hook().Set(std::move(handler)); }

int ShowMessageBox(std::string_view caption, std::string_view text, UINT type) {
  return Hook().Get()(caption, text, type);
}

}  // namespace zfw
