// The module of the grid formats that GDAL writes and reads (gdal_grid.h),
// the only part of the grid-file component that links GDAL. It exports one
// function, which hands out the table of its functions; the component loads
// it beside itself on the first grid file in one of these formats.
#pragma once

#include "components/gridfile/gdal_grid.h"

namespace gridfile {

struct GdalGridFunctions {
  decltype(&gridfile::WriteGdalGrid) WriteGdalGrid;
  decltype(&gridfile::ReadGdalGrid) ReadGdalGrid;
};

// Changes whenever GdalGridFunctions does: a module built from other sources
// answers null rather than a table of another layout.
constexpr int kGdalGridFunctionsVersion = 1;

// The module's export: const GdalGridFunctions* (int version), null unless
// version is kGdalGridFunctionsVersion.
constexpr const char* kGdalGridFunctionsEntry = "ostrova_gdal_grid_functions";
using GdalGridFunctionsEntry = const GdalGridFunctions* (*)(int version);

// The table, the module loaded on the first call; null, with *error saying
// why, when the module does not load.
const GdalGridFunctions* LoadGdalGrid(std::string* error);

}  // namespace gridfile
