// Collects the message boxes shown while it lives, instead of printing them.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/message_box.h"

// Installs a message box handler on construction and puts the previous one back on destruction, so
// recorders that overlap must end in reverse order. Each box is kept in the order shown, as copies
// of its caption and text, and answered with IDOK. The handler captures this, so the object must
// not be copied.
class MessageRecorder {
 public:
  struct Box {
    std::string caption;
    std::string text;
  };

  MessageRecorder() {
    previous_ = zfw::SetMessageBoxHandler([this](std::string_view caption, std::string_view text, UINT) {
      boxes_.push_back({std::string(caption), std::string(text)});
      return IDOK;
    });
  }
  ~MessageRecorder() { zfw::SetMessageBoxHandler(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<Box>& Boxes() const { return boxes_; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes_) texts.push_back(b.text);
    return texts;
  }
  void Clear() { boxes_.clear(); }

 private:
  zfw::MessageBoxHandler previous_;
  std::vector<Box> boxes_;
};
