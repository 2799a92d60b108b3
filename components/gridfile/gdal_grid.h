// Grid files in GDAL's raster formats. Nodes sit at pixel centres and the
// rasters are north-up, so a grid always reads back with dy > 0 (a grid
// written with dy < 0 comes back with its rows in the opposite order).
#pragma once

#include "components/gridfile/grid_data.h"

namespace gridfile {

// driver: a GDAL driver name ("GTiff", "AAIGrid", "GSAG").
HRESULT WriteGdalGrid(const std::string& path, const char* driver, const GridData& grid, std::string* error);
HRESULT ReadGdalGrid(const std::string& path, GridData* grid, std::string* error);

}  // namespace gridfile
