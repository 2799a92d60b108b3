// zarvo-host: a control container for the command line. It runs a script of
// automation calls (see script.h) and prints one line per call, event and
// message box.
//
//   zarvo-host [--strict] [--pictures FOLDER] SCRIPT   (SCRIPT "-" reads standard input)
//
// Pictures that components write on their own (the 3-D view) go into
// FOLDER, by default the current folder.
//
// Exit status: 0; 1 when an expectation failed (or a call failed under
// strict); 2 when the script could not run.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/script.h"
#include "host/session.h"
#include "platform/com/runtime.h"
#include "platform/framework/picture_output.h"

namespace {

bool ReadScript(const char* path, std::string* text) {
  std::ostringstream content;
  if (std::strcmp(path, "-") == 0) {
    content << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content << in.rdbuf();
  }
  *text = content.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool strict = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--strict") == 0) strict = true;
    else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) zfw::SetPictureFolder(argv[++i]);
    else if (!path) path = argv[i];
    else path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: zarvo-host [--strict] [--pictures FOLDER] SCRIPT\n");
    return 2;
  }
  std::string text;
  if (!ReadScript(path, &text)) {
    std::fprintf(stderr, "zarvo-host: cannot read %s\n", path);
    return 2;
  }
  std::vector<host::ParseError> errors;
  std::vector<host::Statement> script = host::ParseScript(text, &errors);
  if (!errors.empty()) {
    for (const host::ParseError& e : errors)
      std::fprintf(stderr, "zarvo-host: %s:%d: %s\n", path, e.line, e.message.c_str());
    return 2;
  }
  if (strict) {
    host::Statement strictStatement{};
    strictStatement.kind = host::Statement::Kind::Strict;
    script.insert(script.begin(), strictStatement);
  }
  // One line at a time, so that what was printed survives a control that
  // ends the process.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CoInitialize(nullptr);
  int status;
  {
    host::Session session(stdout);
    status = session.Run(script);
  }
  CoUninitialize();
  return status;
}
