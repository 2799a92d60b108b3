/*
 * Looks up the GDAL module's function table once and remembers the outcome. LoadGdalGrid keeps the
 * result of Load in a static, so a failed load is not tried again: later callers get the same null
 * and the same error text. Load asks for the folder of its own code, opens the module from there
 * and requests the table for the version compiled in here.
 */
#include "components/gridfile/gdal_grid_module.h"
#include "platform/framework/on_demand_module.h"

#ifndef ZARVO_GDAL_GRID_MODULE
#error "ZARVO_GDAL_GRID_MODULE names the file of the module of the GDAL grid formats"
#endif

namespace gridfile {

namespace {

struct LoadedGdalGrid {
  const GdalGridFunctions* functions = nullptr;
  std::string error;
};

LoadedGdalGrid Load() {
  LoadedGdalGrid loaded;
  const std::string what = "module of the GDAL grid formats";
  const std::string folder = zfw::FolderOfCode(reinterpret_cast<const void*>(&LoadGdalGrid), loaded.error);
  if (folder.empty()) return loaded;
  auto entry = reinterpret_cast<GdalGridFunctionsEntry>(
      zfw::LoadModuleEntry(folder, ZARVO_GDAL_GRID_MODULE, kGdalGridFunctionsEntry, what, loaded.error));
  if (entry == nullptr) return loaded;
  loaded.functions = entry(kGdalGridFunctionsVersion);
  if (loaded.functions == nullptr) {
    loaded.error = "The " + what + " " + folder + "/" ZARVO_GDAL_GRID_MODULE " was built from other sources";
  }
  return loaded;
}

}  // namespace

const GdalGridFunctions* LoadGdalGrid(std::string* error) {
  static const LoadedGdalGrid loaded = Load();
  if (loaded.functions == nullptr) *error = loaded.error;
  return loaded.functions;
}

}  // namespace gridfile
