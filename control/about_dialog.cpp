/*
 * Builds a dialog from a resource template, copies the texts of two template items into fields
 * and, on the button's command, hands a page address to the shell to open.
 */
#include "control/about_dialog.h"

#include <cstdlib>

#include "platform/framework/shell.h"
#include "resources/zarvo_resources.h"

namespace {

constexpr int IDC_EDIT_INFO = 1029;
constexpr int IDC_STATIC_TEXT = 211;
constexpr int IDC_WEB_PAGE = 212;
constexpr const char* kDefaultWebPage = "https://zarvo.example.org/";

}  // namespace

CAboutDialog::CAboutDialog() : Dialog(AboutDialogTemplate(), 0) {}

std::string CAboutDialog::WebPage() {
  const char* page = std::getenv("ZARVO_WEB_PAGE");
  // A variable that is set but empty counts as unset, so the default page is used.
  return page && *page ? page : kDefaultWebPage;
}

void CAboutDialog::DoDataExchange() {
  for (const zfw::DialogItem& item : Template().items) {
    if (item.id == IDC_EDIT_INFO) edit_ = item.text;
    if (item.id == IDC_STATIC_TEXT) staticText_ = item.text;
  }
}

void CAboutDialog::OnCommand(int itemId) {
  if (itemId == IDC_WEB_PAGE) OnWebPage();
}

void CAboutDialog::OnWebPage() { ShellExecute(Window(), "open", WebPage().c_str(), "", "", SW_SHOW); }
