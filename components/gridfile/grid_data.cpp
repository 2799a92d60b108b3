/*
 * Chooses a format by the file name's extension and passes the call on, to the text grid functions
 * or through the table that LoadGdalGrid yields. The module is asked for only on the GDAL paths,
 * so text grids work without it. When it does not load, the call returns E_FAIL with the loader's
 * message in *error.
 */
#include "components/gridfile/grid_data.h"

#include <strings.h>

#include "components/gridfile/gdal_grid_module.h"
#include "components/gridfile/text_grid.h"

namespace gridfile {

Format FormatOf(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: data.tif/grid has no extension and so is
  // Text.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::Text;
  const char* ext = path.c_str() + dot + 1;
  if (strcasecmp(ext, "tif") == 0 || strcasecmp(ext, "tiff") == 0) return Format::GeoTiff;
  if (strcasecmp(ext, "asc") == 0) return Format::EsriAscii;
  if (strcasecmp(ext, "grd") == 0) return Format::GoldenAscii;
  return Format::Text;
}

namespace {

const char* GdalDriverName(Format format) {
  switch (format) {
    case Format::GeoTiff:
      return "GTiff";
    case Format::EsriAscii:
      return "AAIGrid";
    case Format::GoldenAscii:
      return "GSAG";
    case Format::Text:
      break;
  }
  return nullptr;
}

}  // namespace

HRESULT WriteGrid(const std::string& path, const GridData& grid, std::string* error) {
  const char* driver = GdalDriverName(FormatOf(path));
  if (driver == nullptr) return WriteTextGrid(path, grid, error);
  const GdalGridFunctions* gdal = LoadGdalGrid(error);
  return gdal ? gdal->WriteGdalGrid(path, driver, grid, error) : E_FAIL;
}

HRESULT ReadGrid(const std::string& path, GridData* grid, std::string* error) {
  if (FormatOf(path) == Format::Text) return ReadTextGrid(path, grid, error);
  const GdalGridFunctions* gdal = LoadGdalGrid(error);
  return gdal ? gdal->ReadGdalGrid(path, grid, error) : E_FAIL;
}

}  // namespace gridfile
