// Puts the process in a locale whose decimal separator is a comma, as GUI
// hosts often do; restores the C locale when it goes. It needs the installed
// locale de_DE.UTF-8 (scripts/install-deps.sh makes it); Active() is false
// without it. A locale compiled into a folder of our own and found through
// LOCPATH is no substitute: LeakSanitizer's exit-time scan then crashes in
// programs that unload libraries.
#pragma once

#include <locale.h>

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    active_ = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && localeconv()->decimal_point[0] == ',';
  }
  ~CommaDecimalLocale() { setlocale(LC_ALL, "C"); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
};
