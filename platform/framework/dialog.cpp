#include "platform/framework/dialog.h"

#include <atomic>
#include <mutex>

#include "platform/framework/message_box.h"

namespace zfw {

namespace {

int AnswerOk(Dialog&) { return IDOK; }

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
ModalDialogHandler& Handler() {
  static ModalDialogHandler handler = AnswerOk;
  return handler;
}

HWND NewWindowHandle() {
  static std::atomic<HWND> next{0x10000};
  return next++;
}

}  // namespace

Dialog::Dialog(const DialogTemplate& dialogTemplate, HWND parent)
    : template_(dialogTemplate), parent_(parent), window_(NewWindowHandle()) {}

bool Dialog::OnInitDialog() {
  DoDataExchange();
  return true;
}

int Dialog::DoModal() {
  ended_ = false;
  result_ = 0;
  OnInitDialog();
  ModalDialogHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = Handler();
  }
  int answer = handler(*this);
  return ended_ ? result_ : answer;
}

void Dialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
}

void Dialog::Command(int itemId) {
  if (itemId == IDOK) OnOK();
  else if (itemId == IDCANCEL) OnCancel();
  else OnCommand(itemId);
}

ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler) {
  std::lock_guard lock(HandlerMutex());
  ModalDialogHandler old = std::move(Handler());
  Handler() = handler ? std::move(handler) : ModalDialogHandler(AnswerOk);
  return old;
}

}  // namespace zfw
