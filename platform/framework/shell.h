// Shell requests (opening a web page). They are recorded and handed to a
// handler that a host may install; nothing is started otherwise, and no
// text ever reaches a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

constexpr int SW_SHOW = 5;

struct ShellRequest {
  HWND owner;
  std::string verb;
  std::string file;
  std::string parameters;
  std::string directory;
  int show;
};

// Returns a value above 32 when the request was taken, as the shell does.
intptr_t ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show);

namespace zfw {

using ShellHandler = std::function<bool(const ShellRequest&)>;
ShellHandler SetShellHandler(ShellHandler handler);
// The requests so far (the most recent 1000).
std::vector<ShellRequest> ShellRequests();

}  // namespace zfw
