// The About box of the control: a modal dialog with the maker's logo, a
// line of text and a button that opens the maker's web page.
#pragma once

#include <string>

#include "platform/framework/dialog.h"

class CAboutDialog : public zfw::Dialog {
 public:
  CAboutDialog();

  // The web page that the button opens: $ZARVO_WEB_PAGE, else the maker's.
  static std::string WebPage();

 protected:
  void DoDataExchange() override;
  void OnCommand(int itemId) override;

 private:
  void OnWebPage();

  std::string edit_;        // item 1029
  std::string staticText_;  // item 211
};
