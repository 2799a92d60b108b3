// Loads the MapInfo shim module, and GDAL with it, when the first TAB or MIF
// dataset is created: a process that writes none never maps them.
#pragma once

#include <string>

#include "writers/mitab_module.h"

class MitabLoader {
 public:
  // Loads the module from folder, which must be an absolute path. The module
  // stays loaded for the life of the process: GDAL keeps process-wide state.
  explicit MitabLoader(const std::string& folder);

  // The loader of the process, made on the first call: it loads the module
  // from the folder of the library (or program) that holds this code, never
  // from a folder named by the environment or the current directory.
  static const MitabLoader& Shared();

  // The shim's functions; null when the module did not load.
  const zarvo_mitab::MitabFunctions* Functions() const { return functions_; }
  // Why the module did not load; empty when it did.
  const std::string& Error() const { return error_; }

 private:
  MitabLoader() = default;

  const zarvo_mitab::MitabFunctions* functions_ = nullptr;
  std::string error_;
};
