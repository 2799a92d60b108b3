// The thread message queue of the pumps that keep a host responsive during
// long work. Each thread has its own queue; handlers for dispatched
// messages are process-wide and installed by the host.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/com/dispatch.h"
#include "platform/framework/tick_clock.h"
#include "platform/gdi/gdi.h"

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_USER = 0x0400;
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Takes (PM_REMOVE) or looks at the first message whose number lies in
// [first, last] (both 0: any); FALSE when there is none.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

namespace zfw {

// Waits for a message until GetTickCount() has advanced by timeoutMs: 1 for
// a message, 0 for WM_QUIT, -1 when the time ran out with none. It never
// blocks past its deadline.
int GetMessageWithin(MSG* msg, DWORD timeoutMs);

// The number of messages waiting in the thread's queue.
size_t PendingMessageCount();

using MessageHandler = std::function<LRESULT(const MSG&)>;
void SetMessageHandler(UINT message, MessageHandler handler);  // empty removes it

// How an empty queue waits for at most ms milliseconds; tests replace it
// (together with the tick source) to let time pass without sleeping.
using IdleWait = std::function<void(DWORD ms)>;
IdleWait SetIdleWait(IdleWait wait);

}  // namespace zfw
