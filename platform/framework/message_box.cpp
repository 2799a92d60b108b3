#include "platform/framework/message_box.h"

#include <cstdio>
#include <mutex>

namespace zfw {

namespace {

int DefaultHandler(std::string_view caption, std::string_view text, UINT) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  return IDOK;
}

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler = DefaultHandler;
  return handler;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(HandlerMutex());
  MessageBoxHandler old = std::move(Handler());
  Handler() = handler ? std::move(handler) : MessageBoxHandler(DefaultHandler);
  return old;
}

int ShowMessageBox(std::string_view caption, std::string_view text, UINT type) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = Handler();
  }
  return handler(caption, text, type);
}

}  // namespace zfw
