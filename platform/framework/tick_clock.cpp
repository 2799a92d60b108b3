/*
 * Time readings go through a replaceable process-wide source that starts out as the steady clock.
 */
#include "platform/framework/tick_clock.h"

#include <chrono>

#include "platform/framework/process_hook.h"

namespace zfw {

namespace {

DWORD SteadyTicks() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps about every 49.7 days.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ProcessHook<TickSource>& Hook() {
  static ProcessHook<TickSource> hook(SteadyTicks);
  return hook;
}

}  // namespace

TickSource SetTickSource(TickSource source) { return Hook().Set(std::move(source)); }

}  // namespace zfw

DWORD GetTickCount() { return zfw::Hook().Get()(); }
