// The 3-D output: the scattered samples are gridded again over a window into
// a grid file of the call's own, read back into the 3-D view component with
// a colour ramp of the colour class, and contoured at the engine's levels by
// an auxiliary control that triangulates the nodes; the other methods pass
// the view's settings through.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contour/grid_contour.h"
#include "control/color_class.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/bstr.h"
#include "platform/com/c_locale.h"
#include "platform/com/dispatch_exception.h"
#include "platform/framework/message_box.h"

namespace {

// More nodes than this are not sent to the view: its picture cannot show
// them, and each one costs the view and the contouring memory and time.
constexpr double kMaxViewNodes = 4000000.0;
constexpr int kRampColours = 201;

// A folder of its own in the temporary folder, so that the grid file read
// back is the one this call wrote; it goes with its files at the end.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo-3d-XXXXXX";
    if (::mkdtemp(pattern.data()))
      path_ = pattern;
    else
      error_ = std::strerror(errno);
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Error() const { return error_; }
  std::string File(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_, error_;
  std::vector<std::string> files_;
};

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The lattice count along one axis as the data-file output makes it: the
// quotient in 4-byte reals, rounded.
double LatticeCount(float start, float end, float step) {
  return std::floor(static_cast<double>((end - start) / step) + 0.5) + 1.0;
}

// Keeps the engine's data-file settings of before the call and puts them
// back at its end, so that later calculations trace lines as before.
class DataFileSettingsKeeper {
 public:
  explicit DataFileSettingsKeeper(CZarvoCtrl& control)
      : control_(control), engine_(control.Engine()), saved_(engine_->dataFile) {}
  ~DataFileSettingsKeeper() {
    // A host's event handler may have freed or replaced the engine meanwhile.
    if (control_.Engine() == engine_) engine_->dataFile = saved_;
  }
  DataFileSettingsKeeper(const DataFileSettingsKeeper&) = delete;
  DataFileSettingsKeeper& operator=(const DataFileSettingsKeeper&) = delete;

 private:
  CZarvoCtrl& control_;
  CGridContour* engine_;
  DataFileOutput saved_;
};

// Closes the grid file read back on every way out.
class GridFileReading {
 public:
  explicit GridFileReading(IGridFileServer* server) : server_(server) {}
  ~GridFileReading() {
    if (server_) server_->Finish();
  }
  GridFileReading(const GridFileReading&) = delete;
  GridFileReading& operator=(const GridFileReading&) = delete;
  void Finish() {
    IGridFileServer* server = server_;
    server_ = nullptr;
    ThrowIfFailed(server->Finish());
  }

 private:
  IGridFileServer* server_;
};

struct NodeGrid {
  int32_t rows = 0, cols = 0;
  std::vector<float> x, y, z;  // row by row
};

// The control that contours the nodes for the view: parented, auxiliary, a
// customised triangulation of step 1 that takes the step and the custom
// levels of the engine.
std::unique_ptr<CZarvoCtrl> NewContouringControl(CZarvoCtrl& parent, const CGridContour& levels) {
  auto auxiliary = std::make_unique<CZarvoCtrl>(&parent);
  auxiliary->FreeData();
  auxiliary->SetAuxiliary(true);
  auxiliary->InitializeForCustomizedTIN(1.0f);
  if (CGridContour* engine = auxiliary->Engine()) engine->CopyLevelsFrom(levels);
  return auxiliary;
}

// Two triangles per grid cell, over the nodes numbered row by row, cells in
// row order; both share the cell's diagonal from (i, j) to (i + 1, j + 1).
void AddCellTriangles(CZarvoCtrl& auxiliary, int32_t rows, int32_t cols) {
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < cols; ++j) {
      const int32_t k = i * cols + j;
      auxiliary.AddTriangleToCustomizedTIN(k, k + 1, k + cols + 1);
      auxiliary.AddTriangleToCustomizedTIN(k, k + cols, k + cols + 1);
    }
}

}  // namespace

void CZarvoCtrl::SetOutputTo3D(float XStart, float XEnd, float YStart, float YEnd, int Density) {
  if (!engine_ || !engine_->interpolator || !view3d_ || !engine_->GridFile()) return;
  const CRandomInterpolator& samples = *engine_->interpolator;
  if (!(XEnd > XStart) || !(YEnd > YStart)) {
    XStart = static_cast<float>(samples.xMin);
    XEnd = static_cast<float>(samples.xMax);
    YStart = static_cast<float>(samples.yMin);
    YEnd = static_cast<float>(samples.yMax);
    if (!(XEnd > XStart) || !(YEnd > YStart)) {
      AfxMessageBox(
          "SetOutputTo3D: the samples lie on one line or at one point, so they span no surface to show.");
      return;
    }
  }
  if (!std::isfinite(XEnd - XStart) || !std::isfinite(YEnd - YStart)) {
    AfxMessageBox("SetOutputTo3D: the window is not a finite area.");
    return;
  }
  if (Density <= 0) Density = 100;
  const float density = static_cast<float>(Density);
  const float step = std::fmin((XEnd - XStart) / density, (YEnd - YStart) / density);
  if (!(step > 0.0f)) {
    AfxMessageBox(
        FormatC("SetOutputTo3D: a density of %d gives no grid step over the window %g..%g x %g..%g.", Density,
                XStart, XEnd, YStart, YEnd));
    return;
  }
  const double expectedCols = LatticeCount(XStart, XEnd, step),
               expectedRows = LatticeCount(YStart, YEnd, step);
  if (expectedCols * expectedRows > kMaxViewNodes) {
    AfxMessageBox(
        FormatC("SetOutputTo3D: a density of %d makes %.0f x %.0f nodes; at most %.0f can be shown.", Density,
                expectedRows, expectedCols, kMaxViewNodes));
    return;
  }

  PrivateFolder folder;
  if (!folder.Made()) {
    AfxMessageBox("SetOutputTo3D: cannot make a folder for the grid file: " + folder.Error());
    return;
  }
  const std::string path = folder.File("3ddata.tmp");
  {
    DataFileSettingsKeeper keeper(*this);
    BSTR bpath = SysAllocString(path.c_str());
    SetOutputDirectionToDataFile(bpath, XStart, XEnd, step, YStart, YEnd, step, 0);
    SysFreeString(bpath);
    CalculateRandom();
    // The host's handler of a gridding event may have freed the engine.
    if (!engine_ || !engine_->interpolator || !engine_->GridFile()) return;
    if (!FileExists(path)) {
      AfxMessageBox("SetOutputTo3D: the samples gave no grid, so there is nothing to show.");
      return;
    }
  }
  IGridFileServer* gridFile = engine_->GridFile();
  ThrowIfFailed(gridFile->OpenGridFile(path.c_str()));
  GridFileReading reading(gridFile);

  float lo, hi;
  if (colorClass_->HasRange()) {
    lo = colorClass_->zMin;
    hi = colorClass_->zMax;
  } else {
    lo = static_cast<float>(engine_->interpolator->zMin);
    hi = static_cast<float>(engine_->interpolator->zMax);
  }
  SetDefaultZValueRange(lo, hi);
  std::vector<int32_t> ramp(kRampColours);
  for (int i = 0; i < kRampColours; ++i) {
    const float value = (hi - lo) * static_cast<float>(i) * 0.005f + lo;
    ramp[i] = GetValueColorInColorClass(value);
  }
  ThrowIfFailed(view3d_->SetColorRamp(ColorRampBlock{kRampColours, ramp.data()}));

  NodeGrid grid;
  ThrowIfFailed(gridFile->GetGridSize(&grid.rows, &grid.cols));
  if (grid.rows != expectedRows || grid.cols != expectedCols || grid.rows < 2 || grid.cols < 2) {
    AfxMessageBox(FormatC("SetOutputTo3D: the grid file holds %d x %d nodes where %.0f x %.0f were written.",
                          grid.rows, grid.cols, expectedRows, expectedCols));
    return;
  }
  std::unique_ptr<CZarvoCtrl> auxiliary = NewContouringControl(*this, *engine_);
  const size_t count = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.cols);
  grid.x.resize(count);
  grid.y.resize(count);
  grid.z.resize(count);
  for (int32_t i = 0; i < grid.rows; ++i)
    for (int32_t j = 0; j < grid.cols; ++j) {
      const size_t k = static_cast<size_t>(i) * grid.cols + j;
      ThrowIfFailed(gridFile->GetNode(i, j, &grid.x[k], &grid.y[k], &grid.z[k]));
    }
  reading.Finish();

  // The view places its nodes evenly between the first and the last one.
  ThrowIfFailed(view3d_->SetGrid(0, grid.rows, grid.cols, grid.x.front(), grid.x.back(), grid.y.front(),
                                 grid.y.back()));
  // Node i × cols + j of the view is point i × cols + j of the triangulation.
  for (int32_t i = 0; i < grid.rows; ++i)
    for (int32_t j = 0; j < grid.cols; ++j) {
      const size_t k = static_cast<size_t>(i) * grid.cols + j;
      ThrowIfFailed(view3d_->SetNodeValue(i, j, grid.z[k]));
      auxiliary->AddCustomizedTINPoint(grid.x[k], grid.y[k], grid.z[k]);
    }
  AddCellTriangles(*auxiliary, grid.rows, grid.cols);
  auxiliary->CalculateForCustomizedTIN();
  static const std::vector<CContourLine> kNoLines;
  SendContourLinesTo3D(auxiliary->Engine() ? auxiliary->Engine()->lines : kNoLines);
  ThrowIfFailed(view3d_->SetZRange(1.23f, lo, hi));
  auxiliary->FreeData();
}

void CZarvoCtrl::SendContourLinesTo3D(const std::vector<CContourLine>& lines) {
  std::vector<ContourLineHeader> headers;
  std::vector<float> points;
  headers.reserve(lines.size());
  for (const CContourLine& line : lines) {
    const float level = static_cast<float>(line.level);
    headers.push_back({static_cast<int32_t>(line.points.size()), level});
    for (const LinePoint& p : line.points) {
      points.push_back(static_cast<float>(p.x));
      points.push_back(static_cast<float>(p.y));
      points.push_back(level);
    }
  }
  ThrowIfFailed(view3d_->SetContourLines(
      ContourLineBlock{static_cast<int32_t>(headers.size()), headers.data(), points.data()}));
}

void CZarvoCtrl::Set3DBKColor(int bkColor) {
  if (view3d_) ThrowIfFailed(view3d_->SetBackColor(bkColor));
}

void CZarvoCtrl::Set3DLineColor(int lnColor) {
  if (view3d_) ThrowIfFailed(view3d_->SetLineColor(lnColor));
}

void CZarvoCtrl::Set3DLabelColor(int lbColor) {
  if (view3d_) ThrowIfFailed(view3d_->SetLabelColor(lbColor));
}

void CZarvoCtrl::Set3DAxisName(const BSTR& xName, const BSTR& yName, const BSTR& zName) {
  if (!view3d_) return;
  ThrowIfFailed(view3d_->SetAxisNames(BstrToString(xName).c_str(), BstrToString(yName).c_str(),
                                      BstrToString(zName).c_str()));
}

void CZarvoCtrl::Initial3DMap(int handle) {
  if (view3d_) ThrowIfFailed(view3d_->BindWindow(handle));
}

void CZarvoCtrl::Test3D(int, float, float, float, float) { AfxMessageBox("Test3D was already abondoned"); }

void CZarvoCtrl::Set3DZZoomFactor(float factor) {
  if (view3d_) ThrowIfFailed(view3d_->SetZZoomFactor(factor));
}

void CZarvoCtrl::Set3DScalarBar(const BSTR& title, float x, float y, float height, float width, int textColor,
                                int textSize, short Vertical, short numOfLabel) {
  if (!view3d_) return;
  ThrowIfFailed(view3d_->SetBarHeight(height));
  ThrowIfFailed(view3d_->SetBarWidth(width));
  ThrowIfFailed(view3d_->SetBarTextColor(textColor));
  ThrowIfFailed(view3d_->SetBarTextSize(textSize));
  ThrowIfFailed(view3d_->SetBarVertical(Vertical));
  ThrowIfFailed(view3d_->SetBarLabelCount(numOfLabel));
  ThrowIfFailed(view3d_->SetBarTitle(BstrToString(title).c_str()));
  ThrowIfFailed(view3d_->SetBarPosition(x, y));
}

void CZarvoCtrl::Set3DLineSize(int LineSize) {
  if (view3d_) ThrowIfFailed(view3d_->SetLineSize(LineSize));
}
