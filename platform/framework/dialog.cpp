/*
 * Runs a modal dialog as one direct handler call: DoModal loads the data, then passes the dialog
 * to the process-wide hook. Buttons the handler presses through Command reach the virtual OnOK,
 * OnCancel or OnCommand before that call returns.
 */
#include "platform/framework/dialog.h"

#include <atomic>

#include "platform/framework/message_box.h"
#include "platform/framework/process_hook.h"

namespace zfw {

namespace {

int AnswerOk(Dialog&) { return IDOK; }

ProcessHook<ModalDialogHandler>& Hook() {
  static ProcessHook<ModalDialogHandler> hook(AnswerOk);
  return hook;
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
  // Cleared so that a second DoModal on the same object cannot return the first run's code.
  ended_ = false;
  result_ = 0;
  OnInitDialog();
  int answer = Hook().Get()(*this);
  return ended_ ? result_ : answer;
}

void Dialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
}

void Dialog::Command(int itemId) {
  if (itemId == IDOK)
    OnOK();
  else if (itemId == IDCANCEL)
    OnCancel();
  else
    OnCommand(itemId);
}

ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler) {
  return Hook().Set(std::move(handler));
}

}  // namespace zfw
