#include "components/gridfile/gdal_grid.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cmath>
#include <mutex>

namespace gridfile {

namespace {

void RegisterDrivers() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// Keeps GDAL's own messages off standard error while a call runs and
// returns the last one for our error text.
class QuietGdal {
 public:
  QuietGdal() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGdal() { CPLPopErrorHandler(); }
  std::string Message() const {
    const char* text = CPLGetLastErrorMsg();
    return text && *text ? std::string(": ") + text : std::string();
  }
};

// Raster line of grid row i.
int RasterLine(const GridData& grid, int32_t i) { return grid.dy > 0 ? grid.rows - 1 - i : i; }

}  // namespace

HRESULT WriteGdalGrid(const std::string& path, const char* driverName, const GridData& grid,
                      std::string* error) {
  RegisterDrivers();
  QuietGdal quiet;
  GDALDriverH memory = GDALGetDriverByName("MEM");
  GDALDriverH driver = GDALGetDriverByName(driverName);
  if (!memory || !driver) {
    *error = std::string("GDAL has no ") + driverName + " driver";
    return E_FAIL;
  }
  GDALDatasetH staging = GDALCreate(memory, "", grid.cols, grid.rows, 1, GDT_Float32, nullptr);
  if (!staging) {
    *error = "cannot stage the grid" + quiet.Message();
    return E_OUTOFMEMORY;
  }
  const double top = grid.dy > 0 ? grid.y0 + static_cast<double>(grid.rows - 1) * grid.dy : grid.y0;
  const double lineStep = -std::fabs(static_cast<double>(grid.dy));
  double transform[6] = {grid.x0 - grid.dx / 2.0, grid.dx, 0, top - lineStep / 2.0, 0, lineStep};
  GDALSetGeoTransform(staging, transform);
  GDALRasterBandH band = GDALGetRasterBand(staging, 1);
  CPLErr status = CE_None;
  for (int32_t i = 0; i < grid.rows && status == CE_None; ++i) {
    float* row = const_cast<float*>(grid.values.data()) + static_cast<size_t>(i) * grid.cols;
    status = GDALRasterIO(band, GF_Write, 0, RasterLine(grid, i), grid.cols, 1, row, grid.cols, 1,
                          GDT_Float32, 0, 0);
  }
  GDALDatasetH written = status == CE_None
                             ? GDALCreateCopy(driver, path.c_str(), staging, FALSE, nullptr, nullptr, nullptr)
                             : nullptr;
  GDALClose(staging);
  if (!written) {
    *error = "cannot write " + path + quiet.Message();
    return STG_E_WRITEFAULT;
  }
  GDALClose(written);
  return S_OK;
}

HRESULT ReadGdalGrid(const std::string& path, GridData* grid, std::string* error) {
  RegisterDrivers();
  QuietGdal quiet;
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!dataset) {
    *error = "cannot open " + path + quiet.Message();
    return STG_E_FILENOTFOUND;
  }
  GridData read;
  read.cols = GDALGetRasterXSize(dataset);
  read.rows = GDALGetRasterYSize(dataset);
  double t[6];
  if (GDALGetRasterCount(dataset) < 1 || !ValidGeometry(read.rows, read.cols) ||
      GDALGetGeoTransform(dataset, t) != CE_None || t[2] != 0 || t[4] != 0) {
    GDALClose(dataset);
    *error = path + " is not a north-up grid of one band";
    return STG_E_READFAULT;
  }
  read.dx = static_cast<float>(t[1]);
  read.x0 = static_cast<float>(t[0] + t[1] / 2.0);
  // Grid rows run upwards: a north-up raster is read from its last line.
  read.dy = static_cast<float>(std::fabs(t[5]));
  read.y0 = static_cast<float>(t[5] < 0 ? t[3] + t[5] * (read.rows - 0.5) : t[3] + t[5] / 2.0);
  read.values.resize(static_cast<size_t>(read.rows) * read.cols);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  CPLErr status = CE_None;
  // Lines are read in the file's order: some drivers find a line by reading
  // every line before it, and from the last line a file cut short would make
  // each of those reads fail only after retrying all lines before it.
  for (int line = 0; line < read.rows && status == CE_None; ++line) {
    const int32_t i = t[5] < 0 ? read.rows - 1 - line : line;
    status = GDALRasterIO(band, GF_Read, 0, line, read.cols, 1,
                          read.values.data() + static_cast<size_t>(i) * read.cols, read.cols, 1, GDT_Float32,
                          0, 0);
  }
  GDALClose(dataset);
  if (status != CE_None) {
    *error = "cannot read " + path + quiet.Message();
    return STG_E_READFAULT;
  }
  *grid = std::move(read);
  return S_OK;
}

}  // namespace gridfile
