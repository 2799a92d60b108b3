#include "components/gridfile/grid_data.h"

#include <strings.h>

#include "components/gridfile/gdal_grid.h"
#include "components/gridfile/text_grid.h"

namespace gridfile {

bool ValidGeometry(int64_t rows, int64_t cols) {
  return rows >= 1 && cols >= 1 && rows <= INT32_MAX && cols <= INT32_MAX && rows * cols <= kMaxNodes;
}

Format FormatOf(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::Text;
  const char* ext = path.c_str() + dot + 1;
  if (strcasecmp(ext, "tif") == 0 || strcasecmp(ext, "tiff") == 0) return Format::GeoTiff;
  if (strcasecmp(ext, "asc") == 0) return Format::EsriAscii;
  if (strcasecmp(ext, "grd") == 0) return Format::GoldenAscii;
  return Format::Text;
}

HRESULT WriteGrid(const std::string& path, const GridData& grid, std::string* error) {
  switch (FormatOf(path)) {
    case Format::GeoTiff:
      return WriteGdalGrid(path, "GTiff", grid, error);
    case Format::EsriAscii:
      return WriteGdalGrid(path, "AAIGrid", grid, error);
    case Format::GoldenAscii:
      return WriteGdalGrid(path, "GSAG", grid, error);
    case Format::Text:
      break;
  }
  return WriteTextGrid(path, grid, error);
}

HRESULT ReadGrid(const std::string& path, GridData* grid, std::string* error) {
  if (FormatOf(path) == Format::Text) return ReadTextGrid(path, grid, error);
  return ReadGdalGrid(path, grid, error);
}

}  // namespace gridfile
