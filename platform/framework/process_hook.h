// A process-wide replaceable function with a default: how message boxes,
// modal dialogs, shell requests, the clock and idle waits reach the host.
#pragma once

#include <mutex>
#include <utility>

namespace zfw {

template <class Function>
class ProcessHook {
 public:
  explicit ProcessHook(Function fallback) : fallback_(std::move(fallback)), current_(fallback_) {}

  // Installs function (an empty one restores the default); returns the old one.
  Function Set(Function function) {
    std::lock_guard lock(mutex_);
    Function old = std::move(current_);
    current_ = function ? std::move(function) : fallback_;
    return old;
  }
  // A copy, so that the caller runs it without holding the lock.
  Function Get() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  Function fallback_;
  Function current_;
};

}  // namespace zfw
