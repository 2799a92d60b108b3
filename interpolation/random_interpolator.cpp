/*
 * Holds the scattered samples with their extents, sizes the regular grid over them and runs the
 * gridding method chosen by code. Samples and window widen the extents first;
 * RemoveDuplicateSamples then derives the grid size from them and thins the samples. GridSamples
 * looks the code up in a table whose functions fill nodeRows, either on a fresh regular grid or on
 * one taken from a bin grid, and gives that grid away.
 */
#include "interpolation/random_interpolator.h"

#include <algorithm>
#include <utility>

#include "interpolation/point_bin_grid.h"

namespace {

struct MethodEntry {
  int32_t code;
  const char* name;
  // Fills the interpolator's node grid; false when it made none. nullptr
  // for a method that this build cannot run.
  bool (*grid)(CRandomInterpolator&);
};

// Serves codes 0 and 7 alike and passes on no code, so methodCode has to tell the two apart
// further down.
bool LocalSearch(CRandomInterpolator& r) { return r.GridByLocalSearch(r.nearPointCount); }
bool MShepard(CRandomInterpolator& r) { return r.GridByMShepard(r.nearPointCount); }
bool DQR(CRandomInterpolator& r) { return r.GridByDQR(); }
bool IDW2(CRandomInterpolator& r) { return r.GridByIDW2(); }
bool NaturalNeighbour(CRandomInterpolator& r) { return r.GridByNaturalNeighbour(); }
bool KrigingOK(CRandomInterpolator& r) { return r.GridByKrigingOK(); }
bool CFPAI(CRandomInterpolator& r) { return r.GridByCFPAI(); }
bool CFWAI(CRandomInterpolator& r) { return r.GridByCFWAI(); }
bool TPSpline(CRandomInterpolator& r) { return r.GridByTPSpline(); }
bool LocalTPSpline(CRandomInterpolator& r) { return r.GridByLocalTPSpline(); }

// TIN has a row for its name only: without a function, CanGrid refuses it and GridSamples returns
// an empty grid. The search goes by code, so the order of the rows does not matter.
constexpr MethodEntry kMethods[] = {
    {CRandomInterpolator::kIIDW, "IIDW", LocalSearch},
    {CRandomInterpolator::kCFWAI, "CFWAI", CFWAI},
    {CRandomInterpolator::kKrigingOK, "ordinary kriging", KrigingOK},
    {CRandomInterpolator::kIDW2, "IDW2", IDW2},
    {CRandomInterpolator::kCFPAI, "CFPAI", CFPAI},
    {CRandomInterpolator::kTIN, "TIN", nullptr},
    {CRandomInterpolator::kNaturalNeighbour, "natural neighbour", NaturalNeighbour},
    {CRandomInterpolator::kCressman, "Cressman", LocalSearch},
    {CRandomInterpolator::kTPSpline, "thin-plate spline", TPSpline},
    {CRandomInterpolator::kLocalTPSpline, "local thin-plate spline", LocalTPSpline},
    {CRandomInterpolator::kMShepard, "modified Shepard", MShepard},
    {CRandomInterpolator::kDQR, "DQR", DQR},
};

constexpr int32_t kRingWalkers[] = {
    CRandomInterpolator::kKrigingOK, CRandomInterpolator::kCFPAI,
    CRandomInterpolator::kTIN,       CRandomInterpolator::kNaturalNeighbour,
    CRandomInterpolator::kCressman,  CRandomInterpolator::kLocalTPSpline,
    CRandomInterpolator::kMShepard,
};

const MethodEntry* FindMethod(int32_t code) {
  const auto it = std::find_if(std::begin(kMethods), std::end(kMethods),
                               [code](const MethodEntry& m) { return m.code == code; });
  return it == std::end(kMethods) ? nullptr : it;
}

// The node count along the shorter side: (lines − 1) · ratio as a 4-byte
// real, rounded half up, plus one; never more than the lines.
int32_t ShorterSideLines(int32_t lines, double ratio) {
  // For 100 lines and a ratio of 0.5, 99 · 0.5 = 49.5 rounds up to 50, which makes 51 lines.
  return NearestBinIndex((lines - 1) * ratio, 1.0, lines) + 1;
}

}  // namespace

const char* CRandomInterpolator::MethodName(int32_t code) {
  const MethodEntry* m = FindMethod(code);
  return m ? m->name : nullptr;
}

bool CRandomInterpolator::CanGrid(int32_t code) {
  const MethodEntry* m = FindMethod(code);
  return m && m->grid;
}

bool CRandomInterpolator::WalksRings(int32_t code) {
  return std::find(std::begin(kRingWalkers), std::end(kRingWalkers), code) != std::end(kRingWalkers);
}

CRandomInterpolator::CRandomInterpolator(float contourStep, CZarvoCtrl* owner)
    : ownerControl(owner), step(contourStep) {}

// The extents start at opposite infinities of the double range, so the first sample sets all six.
// Each sample is its own heap object, and pointers to it stay valid while the list grows.
void CRandomInterpolator::AddSample(const CRandomPoint& sample) {
  xMin = std::min(xMin, sample.x);
  xMax = std::max(xMax, sample.x);
  yMin = std::min(yMin, sample.y);
  yMax = std::max(yMax, sample.y);
  zMin = std::min(zMin, sample.z);
  zMax = std::max(zMax, sample.z);
  samples.push_back(std::make_unique<CRandomPoint>(sample));
}

void CRandomInterpolator::SetGridParameters(int32_t lineCount, int32_t nearCount, float parameter1) {
  insertLineCount = lineCount;
  nearPointCount = nearCount;
  para1 = parameter1;
}

void CRandomInterpolator::ExtendExtents(float x1, float x2, float y1, float y2) {
  // Comparisons that a value that is not a number never passes.
  if (x1 < xMin) xMin = x1;
  if (x2 > xMax) xMax = x2;
  if (y1 < yMin) yMin = y1;
  if (y2 > yMax) yMax = y2;
}

bool CRandomInterpolator::HasArea() const { return !samples.empty() && (xMax > xMin || yMax > yMin); }

// Needs at least two lines and extents with some width, or it divides by zero. Ranges of 10 by 4
// with 101 lines give 101 columns, a cell size of 0.1 and 100 · 0.4 + 1 = 41 rows. A square takes
// the second branch.
void CRandomInterpolator::ComputeGridSize() {
  const double xRange = xMax - xMin, yRange = yMax - yMin;
  const int32_t n = insertLineCount;
  if (xRange > yRange) {
    colCount = n;
    cellSize = xRange / (n - 1);
    rowCount = ShorterSideLines(n, yRange / xRange);
  } else {
    rowCount = n;
    cellSize = yRange / (n - 1);
    colCount = ShorterSideLines(n, xRange / yRange);
  }
}

int32_t CRandomInterpolator::RemoveDuplicateSamples() {
  nodeCells = NodeCellGrid();  // its references would not survive the removal
  ClearTIN();                  // nor would the network's
  ComputeGridSize();
  ByteGrid occupied(rowCount, colCount);
  // Running backwards lets the sample added last claim its node first; earlier ones that round to
  // the same node are only marked here, so the indexes of the loop stay good.
  for (size_t i = samples.size(); i-- > 0;) {
    CRandomPoint& s = *samples[i];
    unsigned char& cell = occupied(NearestBinIndex(s.y - yMin, cellSize, rowCount),
                                   NearestBinIndex(s.x - xMin, cellSize, colCount));
    if (cell)
      s.valid = 0;
    else
      cell = 1;
  }
  RemoveInvalidSamples(samples);
  if (static_cast<size_t>(std::max(nearPointCount, 0)) > samples.size())
    nearPointCount = static_cast<int32_t>(samples.size());
  return rowCount;
}

// The bin grid's size replaces the computed one while cellSize stays, so ComputeGridSize has to
// run again before InitGridNodes can lay a regular grid. The bin grid gives up its nodes and
// cells.
void CRandomInterpolator::AttachGrid(CPointBinGrid& bins) {
  rowCount = bins.rowCount;
  colCount = bins.colCount;
  nodeRows = std::move(bins.nodeRows);
  nodeCells = std::move(bins.nodeCells);
}

void CRandomInterpolator::AttachCompactBinGrid() {
  CPointBinGrid bins(samples, static_cast<float>(xMin), static_cast<float>(yMin), static_cast<float>(xMax),
                     static_cast<float>(yMax), step, insertLineCount, CPointBinGrid::kCompact);
  AttachGrid(bins);
}

// Reads row 0 only: the nodes must form a lattice, with the same x all down a column, and have at
// least one row.
std::vector<double> CRandomInterpolator::NodeColumnXs() const {
  std::vector<double> xs(static_cast<size_t>(colCount));
  for (int c = 0; c < colCount; ++c) xs[static_cast<size_t>(c)] = nodeRows(0, c).x;
  return xs;
}

std::vector<double> CRandomInterpolator::NodeRowYs() const {
  std::vector<double> ys(static_cast<size_t>(rowCount));
  for (int r = 0; r < rowCount; ++r) ys[static_cast<size_t>(r)] = nodeRows(r, 0).y;
  return ys;
}

// Needs the size from ComputeGridSize. Lines start at the lower extents; with xMin 5 and a cell
// size of 0.1, column 3 stands at 5.3. As the shorter side's line count is rounded, its last line
// can miss the upper extent by up to half a cell.
void CRandomInterpolator::InitGridNodes() {
  nodeRows = PointGrid(rowCount, colCount);
  for (int i = 0; i < rowCount; ++i)
    for (int j = 0; j < colCount; ++j)
      nodeRows(i, j).Set(i, j, xMin + j * cellSize, yMin + i * cellSize, 0.0, 1, step);
}

PointGrid CRandomInterpolator::DetachGrid() { return std::exchange(nodeRows, PointGrid()); }

PointGrid CRandomInterpolator::GridSamples() {
  const MethodEntry* method = FindMethod(methodCode);
  // An unknown code, a row without a function and a method that fails all end here, so a half-made
  // or earlier grid is never handed over.
  if (!method || !method->grid || !method->grid(*this)) nodeRows = PointGrid();
  return DetachGrid();
}
