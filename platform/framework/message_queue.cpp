/*
 * Keeps one queue per thread, so posting and peeking need no lock and a message reaches only the
 * thread that posted it. GetMessageWithin polls that queue through PeekMessage and waits in short
 * steps through the idle hook. DispatchMessage finds its handler by message number in a map that
 * all threads share under a mutex.
 */
#include "platform/framework/message_queue.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/framework/process_hook.h"

namespace {

thread_local std::deque<MSG> queue;

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
std::map<UINT, zfw::MessageHandler>& Handlers() {
  static std::map<UINT, zfw::MessageHandler> handlers;
  return handlers;
}
void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

zfw::ProcessHook<zfw::IdleWait>& Wait() {
  static zfw::ProcessHook<zfw::IdleWait> wait(Sleep);
  return wait;
}

bool InRange(const MSG& m, UINT first, UINT last) {
  return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  queue.push_back({hwnd, message, wParam, lParam, GetTickCount()});
  return TRUE;
}

void PostQuitMessage(int exitCode) { PostMessage(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessage(MSG* msg, HWND, UINT first, UINT last, UINT remove) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!InRange(*it, first, last)) continue;
    if (msg) *msg = *it;
    if (remove & PM_REMOVE) queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  zfw::MessageHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    auto it = Handlers().find(msg->message);
    if (it == Handlers().end()) return 0;
    // Copied so that the handler runs with the mutex released: it may then call SetMessageHandler,
    // even to remove itself, without deadlock.
    handler = it->second;
  }
  return handler(*msg);
}

namespace zfw {

int GetMessageWithin(MSG* msg, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    // A local copy, as msg may be null while the WM_QUIT test still needs the number.
    MSG taken;
    if (PeekMessage(&taken, 0, 0, 0, PM_REMOVE)) {
      if (msg) *msg = taken;
      return taken.message == WM_QUIT ? 0 : 1;
    }
    const DWORD elapsed = GetTickCount() - start;  // unsigned: safe across the wrap
    if (elapsed >= timeoutMs) return -1;
    // Waits at most 10 ms between looks at the queue: a timeout of 25 gives waits of 10, 10 and 5
    // if the clock keeps exact step.
    Wait().Get()(timeoutMs - elapsed < 10 ? timeoutMs - elapsed : 10);
  }
}

size_t PendingMessageCount() { return queue.size(); }

void SetMessageHandler(UINT message, MessageHandler handler) {
  std::lock_guard lock(HandlerMutex());
  if (handler)
    Handlers()[message] = std::move(handler);
  else
    Handlers().erase(message);
}

IdleWait SetIdleWait(IdleWait wait) { return Wait().Set(std::move(wait)); }

}  // namespace zfw
