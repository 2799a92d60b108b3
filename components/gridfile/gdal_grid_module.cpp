/*
 * Hands out the constant table of the GDAL writer and reader, or null when the caller's version
 * differs.
 */
#include "components/gridfile/gdal_grid_module.h"

namespace {

constexpr gridfile::GdalGridFunctions kFunctions{gridfile::WriteGdalGrid, gridfile::ReadGdalGrid};

}  // namespace

extern "C" __attribute__((visibility("default"))) const gridfile::GdalGridFunctions*
ostrova_gdal_grid_functions(int version) {
  return version == gridfile::kGdalGridFunctionsVersion ? &kFunctions : nullptr;
}
