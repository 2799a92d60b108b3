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
#include <string>
#include <utility>

#include "host/script.h"
#include "host/session.h"
#include "platform/com/runtime.h"
#include "platform/framework/picture_output.h"

namespace {

// A longer line is taken for a file that is not a script (or a device
// without line ends): reading stops there.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// The whole script; false with the reason in *error when it cannot be read.
bool ReadScript(const char* path, std::string* text, std::string* error) {
  const bool standardInput = std::strcmp(path, "-") == 0;
  FILE* file = standardInput ? stdin : std::fopen(path, "rb");
  if (!file) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  char block[65536];
  size_t lineStart = 0;
  int lineNumber = 1;
  size_t n;
  while (error->empty() && (n = std::fread(block, 1, sizeof block, file)) > 0) {
    const size_t from = text->size();
    text->append(block, n);
    for (size_t i = from; i < text->size(); ++i)
      if ((*text)[i] == '\n') lineStart = i + 1, ++lineNumber;
    if (text->size() - lineStart > kMaxLineBytes)
      *error = std::string(path) + ":" + std::to_string(lineNumber) + ": the line is longer than 1 MiB";
  }
  if (error->empty() && std::ferror(file)) *error = std::string("cannot read ") + path;
  if (!standardInput) std::fclose(file);
  return error->empty();
}

}  // namespace

int main(int argc, char** argv) {
  bool strict = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--strict") == 0)
      strict = true;
    else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc)
      zfw::SetPictureFolder(argv[++i]);
    else if (!path)
      path = argv[i];
    else
      path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: zarvo-host [--strict] [--pictures FOLDER] SCRIPT\n");
    return 2;
  }
  std::string text, error;
  if (!ReadScript(path, &text, &error)) {
    std::fprintf(stderr, "zarvo-host: %s\n", error.c_str());
    return 2;
  }
  std::vector<host::ParseError> errors;
  const host::Script script(std::move(text), &errors);
  if (!errors.empty()) {
    for (const host::ParseError& e : errors)
      std::fprintf(stderr, "zarvo-host: %s:%d: %s\n", path, e.line, e.message.c_str());
    return 2;
  }
  // One line at a time, so that what was printed survives a control that
  // ends the process.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CoInitialize(nullptr);
  int status;
  {
    host::Session session(stdout);
    status = session.Run(script, strict);
  }
  CoUninitialize();
  return status;
}
