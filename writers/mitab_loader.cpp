/*
 * Gets the shim's table in two steps: the module's entry is looked up by name, then asked for the
 * version compiled in here; a null from either step leaves no table.
 */
#include "writers/mitab_loader.h"

#include "platform/framework/on_demand_module.h"

#ifndef ZARVO_MITAB_MODULE
#error "ZARVO_MITAB_MODULE names the file of the MapInfo shim module"
#endif

MitabLoader::MitabLoader(const std::string& folder) {
  const std::string what = "MapInfo module";
  auto entry = reinterpret_cast<zarvo_mitab::MitabFunctionsEntry>(
      zfw::LoadModuleEntry(folder, ZARVO_MITAB_MODULE, zarvo_mitab::kMitabFunctionsEntry, what, error_));
  if (entry == nullptr) return;
  functions_ = entry(zarvo_mitab::kMitabFunctionsVersion);
  if (functions_ == nullptr) {
    error_ = "The " + what + " " + folder + "/" ZARVO_MITAB_MODULE " was built from other sources";
  }
}

const MitabLoader& MitabLoader::Shared() {
  static const MitabLoader shared = [] {
    MitabLoader loader;
    const std::string folder =
        zfw::FolderOfCode(reinterpret_cast<const void*>(&MitabLoader::Shared), loader.error_);
    // Without a folder nothing is loaded: the loader goes back with a null table and its error
    // text.
    return folder.empty() ? loader : MitabLoader(folder);
  }();
  return shared;
}
