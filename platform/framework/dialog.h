// Modal dialogs. DoModal hands the dialog (its template and data) to a
// process-wide handler that a host can install; the default answers IDOK at
// once. A handler may press buttons with Dialog::Command before it answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/gdi.h"

namespace zfw {

struct DialogItem {
  int id;            // -1 for items without an identifier
  std::string kind;  // "button", "defbutton", "bitmap", "edit", "static"
  int x, y, width, height;
  std::string text;  // caption, or the bitmap resource number
};

struct DialogTemplate {
  int id;
  std::string caption;
  std::string font;
  int fontPoints;
  int x, y, width, height;
  std::vector<DialogItem> items;
};

class Dialog {
 public:
  Dialog(const DialogTemplate& dialogTemplate, HWND parent);
  virtual ~Dialog() = default;

  // Runs the dialog modally; returns the code given to EndDialog (or the
  // handler's answer when the dialog did not end itself).
  int DoModal();
  void EndDialog(int result);

  // A click on the item: OK (1) and Cancel (2) end the dialog; others go to OnCommand.
  void Command(int itemId);

  const DialogTemplate& Template() const { return template_; }
  HWND Window() const { return window_; }
  bool Ended() const { return ended_; }

 protected:
  virtual void DoDataExchange() {}
  virtual bool OnInitDialog();
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnCommand(int /*itemId*/) {}

 private:
  DialogTemplate template_;
  HWND parent_;
  HWND window_;
  bool ended_ = false;
  int result_ = 0;
};

using ModalDialogHandler = std::function<int(Dialog& dialog)>;
// Installs handler (an empty one restores the default); returns the old one.
ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler);

}  // namespace zfw
