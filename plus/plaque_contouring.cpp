// CalculatePlaqueContour: the points are binned into a coarse grid, the
// occupied cells grouped into edge-connected domains in the master, each
// domain of three or more cells contoured as a large sparse matrix in a
// group instance of its own, and the lines of all of them merged into the
// master in slot order.
#include <algorithm>
#include <cmath>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "plus/zarvoplus_ctrl.h"

namespace {

// A group's mesh is refused above this many nodes.
constexpr double kMaxMeshNodes = 10'000'000;
constexpr float kSparseMatrixStep = 10.0f;

struct Bounds {
  // Starts inside out, so the first cell sets all four sides. Bounds that are still inverted show
  // that no cell was added.
  float minX = kFloatMax, minY = kFloatMax, maxX = -kFloatMax, maxY = -kFloatMax;

  void Widen(const PlaqueCell& cell) {
    minX = std::min(minX, cell.minX);
    maxX = std::max(maxX, cell.maxX);
    minY = std::min(minY, cell.minY);
    maxY = std::max(maxY, cell.maxY);
  }
};

// The mesh index of an offset from the group's lower bound. The span of the
// group goes through the same arithmetic, so no point's index passes it.
double MeshIndex(float offset, float pointInterval) {
  // Returned as a double so that a huge index can be tested against the mesh limit before it is
  // cast to int. An offset of 2.4 at interval 0.5 gives 4.8, hence index 5.
  return RoundHalfAway(static_cast<double>(offset) / static_cast<double>(pointInterval));
}

}  // namespace

void CZarvoPlusCtrl::CalculatePlaqueContour() {
  if (RefuseWhileBusy("CalculatePlaqueContour")) return;
  const float xRange = maxX_ - minX_;
  const float yRange = maxY_ - minY_;
  // Written as !(x > 0) so that NaN is refused along with zero and negative values.
  if (!master_ || points_.empty() || !(pointInterval_ > 0) || !(xRange > 0) || !(yRange > 0)) return;
  // Two finite floats can lie further apart than a float can hold: from -3e38 to 3e38 the
  // difference is infinite.
  if (!std::isfinite(xRange) || !std::isfinite(yRange)) {
    AfxMessageBox(
        "CalculatePlaqueContour: the points spread wider than a 4-byte real can span; nothing is contoured.");
    return;
  }
  const PlaqueGridSize size = ComputePlaqueGridSize(xRange, yRange);
  if (size.rows == 0 || size.cols == 0) return;
  // Set before SplitIntoDomains, which sizes the master's domain search with them; they must match
  // the grid.
  rows_ = size.rows;
  cols_ = size.cols;
  PlaqueGrid grid(rows_, cols_);
  grid.Bin(points_, minX_, minY_, xRange, yRange);
  InstanceCall call(*this);
  SplitIntoDomains(grid);
  ContourAllDomains(grid);
}

// Makes one slot per domain, in the master's group order, so that a group number is also an index
// into instances_.
void CZarvoPlusCtrl::SplitIntoDomains(const PlaqueGrid& grid) {
  // The slots of an earlier calculation would no longer match its groups.
  ReleaseGroupInstances();
  master_->FreeData();
  master_->Initial(1, 1, 1.0, 1, 1);
  master_->InitializeConnectedDomain(rows_, cols_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c)
      if (grid.At(r, c).Occupied()) master_->SetConnectedDomainPointTo1(r, c);
  master_->SearchConnectedDomain("Edge");
  const int groups = master_->GetConnectedDomainGroupCount();
  for (int i = 0; i < groups; ++i) {
    std::unique_ptr<CDZarvo> instance;
    // A domain of one or two cells keeps a null slot. Leaving it out would shift the later slots
    // away from their group numbers.
    if (master_->GetConnectedDomainPtCntInGroup(i) > 2) instance = NewGroupInstance();
    if (instance) BringUpToSettings(*instance);
    instances_.push_back(std::move(instance));
  }
}

void CZarvoPlusCtrl::ContourAllDomains(const PlaqueGrid& grid) {
  const int groups = master_->GetConnectedDomainGroupCount();
  for (int i = 0; i < groups && i < static_cast<int>(instances_.size()); ++i)
    if (instances_[i]) ContourDomain(grid, i);
  MergeDomainLines();
}

// Goes through the group's cells twice: first for the bounds that fix the mesh size, then to place
// each point relative to their lower corner.
void CZarvoPlusCtrl::ContourDomain(const PlaqueGrid& grid, int group) {
  CDZarvo& g = *instances_[group];
  const int cells = master_->GetConnectedDomainPtCntInGroup(group);
  // Gives null for a position outside the grid, so both passes have to skip such cells.
  auto cellAt = [&](int k) -> const PlaqueCell* {
    int row = 0, col = 0;
    master_->GetConnectedDomainPntFromGroup(group, k, &row, &col);
    if (row < 0 || row >= grid.Rows() || col < 0 || col >= grid.Cols()) return nullptr;
    return &grid.At(row, col);
  };
  Bounds bounds;
  for (int k = 0; k < cells; ++k)
    if (const PlaqueCell* cell = cellAt(k)) bounds.Widen(*cell);
  // Also stops here when no cell was found, before the inverted bounds give a negative span.
  if (!(bounds.minX <= bounds.maxX && bounds.minY <= bounds.maxY)) return;

  // One more node than intervals, since both ends carry one: a span of 10 at interval 2 has
  // indices 0 to 5, so 6 nodes.
  const double rows = MeshIndex(bounds.maxY - bounds.minY, pointInterval_) + 1;
  const double cols = MeshIndex(bounds.maxX - bounds.minX, pointInterval_) + 1;
  // Multiplied as doubles, because 100000 x 100000 would overflow an int. Both factors are at
  // least 1, so passing the test also keeps each within int for the casts below. The negated form
  // refuses NaN.
  if (!(rows * cols <= kMaxMeshNodes)) {
    AfxMessageBox(
        FormatC("CalculatePlaqueContour: plaque %d would need %.0f x %.0f mesh nodes, more than "
                "10000000; the point interval %g is too small for it, so it is not contoured.",
                group, rows, cols, pointInterval_));
    return;
  }
  g.FreeData();
  g.InterClearLines();
  g.InitialLargeSparseMatrix(static_cast<int>(rows), static_cast<int>(cols), bounds.minX, bounds.maxX,
                             bounds.minY, bounds.maxY, kSparseMatrixStep);
  for (size_t l = 0; l < levels_.size(); ++l) g.AddCustomedStep(levels_[l]);
  for (int k = 0; k < cells; ++k) {
    const PlaqueCell* cell = cellAt(k);
    if (!cell) continue;
    for (uint32_t index : cell->points) {
      const PlaquePoint& p = points_[index];
      // Rows run along y and columns along x, in the same order as the sizes given to
      // InitialLargeSparseMatrix.
      g.AddLargeSparseMatrixPoint(static_cast<int>(MeshIndex(p.y - bounds.minY, pointInterval_)),
                                  static_cast<int>(MeshIndex(p.x - bounds.minX, pointInterval_)), p.z);
    }
  }
  g.SmoothLargeSparseMatrix(1, 1);
  g.CalculateLargeSparseMatrix();
  ColorNewContours(g);
}

// Copies the lines slot by slot and records how many each slot gave, so a merged line can be
// traced to its domain: with counts {2, 0, 3}, the first two lines come from slot 0 and the next
// three from slot 2.
void CZarvoPlusCtrl::MergeDomainLines() {
  master_->InterClearLines();
  std::vector<int> counts(instances_.size(), 0);
  for (size_t slot = 0; slot < instances_.size(); ++slot) {
    if (!instances_[slot]) continue;
    CDZarvo& g = *instances_[slot];
    const int lines = g.GetLineCount();
    // A negative line count is recorded as 0, matching the loop below, which then copies nothing.
    counts[slot] = std::max(lines, 0);
    for (int j = 0; j < lines; ++j) {
      float level = 0;
      int points = 0;
      g.GetLineValue(j, &level);
      g.GetCtrlPointCount(j, &points);
      // The line is opened before its points are added. Only x and y are carried over; each
      // point's value is dropped and the level stands for the whole line.
      master_->InterAddNewLine(level);
      for (int p = 0; p < points; ++p) {
        double x = 0, y = 0, value = 0;
        g.GetCtrlPoint(j, p, &x, &y, &value);
        master_->InterAddPoint(-1, static_cast<float>(x), static_cast<float>(y));
      }
    }
  }
  lineCounts_ = std::move(counts);
}
