/*
 * ShellExecute appends the request to a process-wide log under a mutex, then passes it to the
 * installed handler outside that lock, so a handler may itself call ShellRequests or ShellExecute.
 */
#include "platform/framework/shell.h"

#include <mutex>

#include "platform/framework/process_hook.h"

namespace zfw {

namespace {

constexpr size_t kKept = 1000;

std::mutex& ShellMutex() {
  static std::mutex m;
  return m;
}
ProcessHook<ShellHandler>& Hook() {
  static ProcessHook<ShellHandler> hook{ShellHandler()};
  return hook;
}
std::vector<ShellRequest>& Requests() {
  static std::vector<ShellRequest> requests;
  return requests;
}

}  // namespace

ShellHandler SetShellHandler(ShellHandler handler) { return Hook().Set(std::move(handler)); }

std::vector<ShellRequest> ShellRequests() {
  std::lock_guard lock(ShellMutex());
  return Requests();
}

}  // namespace zfw

intptr_t ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show) {
  // A std::string cannot be built from a null pointer, so a null text is recorded as an empty one.
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  ShellRequest request{owner, text(verb), text(file), text(parameters), text(directory), show};
  {
    std::lock_guard lock(zfw::ShellMutex());
    auto& requests = zfw::Requests();
    // At 1000 entries the oldest goes before the new one is added.
    if (requests.size() == zfw::kKept) requests.erase(requests.begin());
    requests.push_back(request);
  }
  const zfw::ShellHandler handler = zfw::Hook().Get();
  // Without a handler the request counts as taken.
  bool taken = handler ? handler(request) : true;
  return taken ? 42 : 2;  // above 32: success; 2: file not found
}
