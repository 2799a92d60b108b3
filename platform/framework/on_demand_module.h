// Modules that a library opens only when it first needs them, so that a
// process which never does is spared what they link. A module is opened
// (RTLD_NOW | RTLD_LOCAL) by an absolute path, from the folder of the library
// or program that holds the caller's code: never from a folder that the
// environment or the current directory names. It stays loaded for the life
// of the process.
#pragma once

#include <string>

namespace zfw {

// The folder of the library or program that holds the code at address code,
// absolute and without symbolic links; empty, with error set, when it is not
// known.
std::string FolderOfCode(const void* code, std::string& error);

// Opens folder/file and answers the address of its export named entry. Null
// when folder is not absolute or the module does not load or export entry;
// error then says so, naming the module as "<what> <path>", with dlerror's
// text.
void* LoadModuleEntry(const std::string& folder, const std::string& file, const char* entry,
                      const std::string& what, std::string& error);

}  // namespace zfw
