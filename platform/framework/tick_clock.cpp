#include "platform/framework/tick_clock.h"

#include <chrono>
#include <mutex>

namespace zfw {

namespace {

DWORD SteadyTicks() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::mutex& SourceMutex() {
  static std::mutex m;
  return m;
}
TickSource& Source() {
  static TickSource source = SteadyTicks;
  return source;
}

}  // namespace

TickSource SetTickSource(TickSource source) {
  std::lock_guard lock(SourceMutex());
  TickSource old = std::move(Source());
  Source() = source ? std::move(source) : TickSource(SteadyTicks);
  return old;
}

}  // namespace zfw

DWORD GetTickCount() {
  zfw::TickSource source;
  {
    std::lock_guard lock(zfw::SourceMutex());
    source = zfw::Source();
  }
  return source();
}
