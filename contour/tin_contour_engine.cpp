/*
 * Builds the mesh on which lines are later traced, as arrays of nodes, edges and triangles linked
 * by index. Grid cells and free points both go through AddTriangleWithSides, which reuses or
 * creates three edges and enters the triangle in their slots. A new edge takes its level marks at
 * once from the node values and levels of that moment, so both must be set before the first
 * triangle; later changes do not reach it. MarkBoundaryEdges reads the filled slots and belongs
 * after the last triangle.
 */
#include "contour/tin_contour_engine.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// The four triangles of a cell, each by two corners as (row, column)
// offsets from the cell's lower-left node; the third corner is the centre.
constexpr int32_t kTriangleCellTemplate[4][2][2] = {
    {{0, 0}, {0, 1}},
    {{0, 1}, {1, 1}},
    {{1, 1}, {1, 0}},
    {{1, 0}, {0, 0}},
};

}  // namespace

// undo must restore the state from before make, because the second try starts from it. Exceptions
// other than std::bad_alloc pass to the caller without undo.
bool TryTwiceForMemory(const std::function<void()>& make, const std::function<void()>& undo,
                       const std::function<void()>& failed) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      make();
      return true;
    } catch (const std::bad_alloc&) {
      undo();
      failed();
    }
  }
  return false;
}

std::string CTinContourEngine::SizeError(int32_t rows, int32_t cols) {
  if (rows < 2 || cols < 2)
    return FormatC("A mesh grid of %d x %d nodes cannot be made: it needs at least 2 rows and 2 columns.",
                   rows, cols);
  if (static_cast<int64_t>(rows) * cols > kMaxGridNodes)
    return FormatC("A mesh grid of %d x %d nodes is too large; at most %lld nodes can be contoured.", rows,
                   cols, static_cast<long long>(kMaxGridNodes));
  return {};
}

CTinContourEngine::CTinContourEngine(int32_t rows, int32_t cols, float xStart, float xEnd, float yStart,
                                     float yEnd)
    : xStart_(xStart), xEnd_(xEnd), yStart_(yStart), yEnd_(yEnd), rows_(rows), cols_(cols) {
  if (const std::string error = SizeError(rows, cols); !error.empty()) throw std::invalid_argument(error);
  // Grid, centre and point nodes share one index space: for 3 x 4 nodes the centres start at 12
  // and the points at 12 + 2 * 3 = 18.
  firstCentre_ = static_cast<size_t>(rows) * cols;
  firstPoint_ = firstCentre_ + static_cast<size_t>(rows - 1) * (cols - 1);
  nodes_.resize(firstPoint_);
}

void CTinContourEngine::SetNodeValue(int32_t row, int32_t col, float value) {
  if (row >= 0 && row < rows_ && col >= 0 && col < cols_) nodes_[GridIndex(row, col)].z = value;
}

void CTinContourEngine::AddPoint(float x, float y, float value) {
  TinMeshNode point;
  point.x = x;
  point.y = y;
  point.z = value;
  nodes_.push_back(point);
}

void CTinContourEngine::AddLevel(float level) {
  // The negated comparison makes a NaN level clear the flag too, while equal levels keep it.
  if (!levels_.empty() && !(levels_.back() <= level)) levelsAscending_ = false;
  levels_.push_back(level);
}

// Whether a level lies between a and b, both included.
bool CTinContourEngine::CellHasLevel(float a, float b) const {
  if (levels_.empty()) return false;
  const float lo = std::min(a, b), hi = std::max(a, b);
  if (levels_.front() > hi || levels_.back() < lo) return false;
  if (levelsAscending_) {
    const auto it = std::lower_bound(levels_.begin(), levels_.end(), lo);
    return it != levels_.end() && *it <= hi;
  }
  return std::any_of(levels_.begin(), levels_.end(), [&](float l) { return lo <= l && l <= hi; });
}

void CTinContourEngine::ComputeCellCentres() {
  for (int32_t i = 0; i + 1 < rows_; ++i)
    for (int32_t j = 0; j + 1 < cols_; ++j) {
      const float z[4] = {GridNode(i, j).z, GridNode(i, j + 1).z, GridNode(i + 1, j).z,
                          GridNode(i + 1, j + 1).z};
      if (!std::all_of(z, z + 4, [](float v) { return v < TinMeshNode::kNoValue; })) continue;
      const float lo = *std::min_element(z, z + 4), hi = *std::max_element(z, z + 4);
      // A flat cell gets no centre even when it lies on a level, so BuildCellTriangles leaves it
      // out.
      if (!(hi > lo) || !CellHasLevel(lo, hi)) continue;
      nodes_[CentreIndex(i, j)].z = (z[0] + z[1] + z[2] + z[3]) / 4.0f + 0.001f;
    }
}

void CTinContourEngine::BuildCellTriangles() {
  for (int32_t i = 0; i + 1 < rows_; ++i)
    for (int32_t j = 0; j + 1 < cols_; ++j) {
      const auto centre = static_cast<int32_t>(CentreIndex(i, j));
      if (!nodes_[centre].HasValue()) continue;
      for (const auto& corners : kTriangleCellTemplate) {
        const auto a = static_cast<int32_t>(GridIndex(i + corners[0][0], j + corners[0][1]));
        const auto b = static_cast<int32_t>(GridIndex(i + corners[1][0], j + corners[1][1]));
        // ComputeCellCentres does not take a value back from a centre, so a corner cleared after
        // an earlier pass is caught here.
        if (nodes_[a].HasValue() && nodes_[b].HasValue())
          AddTriangleWithSides({{{a, b}, {a, centre}, {b, centre}}});
      }
    }
}

void CTinContourEngine::AddTriangle(int32_t i, int32_t j, int32_t k) {
  const int32_t count = PointCount();
  for (int32_t index : {i, j, k})
    if (index < 0 || index >= count) return;
  // An edge from a node to itself would close its node's list on itself.
  if (i == j || j == k || k == i) return;
  const auto node = [&](int32_t p) { return static_cast<int32_t>(firstPoint_ + static_cast<size_t>(p)); };
  AddTriangleWithSides({{{node(i), node(j)}, {node(j), node(k)}, {node(k), node(i)}}});
}

void CTinContourEngine::AddTriangleWithSides(const std::array<std::array<int32_t, 2>, 3>& sides) {
  const auto triangle = static_cast<int32_t>(triangles_.size());
  TinMeshTriangle t;
  for (size_t s = 0; s < 3; ++s) t.edges[s] = FindOrMakeEdge(sides[s][0], sides[s][1]);
  triangles_.push_back(t);
  // All three edges exist by now, so the reference into edges_ stays valid. A third triangle on an
  // edge finds both slots taken and is not entered.
  for (int32_t e : t.edges) {
    TinMeshEdge& edge = edges_[e];
    if (edge.tri0 < 0)
      edge.tri0 = triangle;
    else if (edge.tri1 < 0)
      edge.tri1 = triangle;
  }
}

int32_t CTinContourEngine::FindOrMakeEdge(int32_t a, int32_t b) {
  // An edge hangs in the lists of both its ends, so the walk follows next0 where a is end0 and
  // next1 otherwise. Either direction of the pair matches.
  for (int32_t e = nodes_[a].firstEdge; e >= 0;) {
    const TinMeshEdge& edge = edges_[e];
    if ((edge.end0 == a && edge.end1 == b) || (edge.end0 == b && edge.end1 == a)) return e;
    e = edge.end0 == a ? edge.next0 : edge.next1;
  }
  TinMeshEdge edge{.end0 = a, .end1 = b};
  BuildLevelMarks(edge);
  const auto e = static_cast<int32_t>(edges_.size());
  // The nodes are relinked only after push_back, so a failed allocation there leaves no list
  // pointing at a missing edge.
  edge.next0 = nodes_[a].firstEdge;
  edge.next1 = nodes_[b].firstEdge;
  edges_.push_back(edge);
  nodes_[a].firstEdge = e;
  nodes_[b].firstEdge = e;
  return e;
}

// The edge is marked with every level in [lo, hi), and with hi itself when
// hi is the lowest level at or above lo.
void CTinContourEngine::BuildLevelMarks(TinMeshEdge& e) {
  const float z0 = nodes_[e.end0].z, z1 = nodes_[e.end1].z;
  e.firstMark = marks_.size();
  // A failed try cuts the shared store back to firstMark, so no partial run stays in it. After two
  // failures the edge is still made, without marks.
  const bool made = TryTwiceForMemory([&] { AppendLevelMarks(z0, z1); }, [&] { marks_.resize(e.firstMark); },
                                      [] { AfxMessageBox("here link"); });
  e.markCount = made ? static_cast<uint32_t>(marks_.size() - e.firstMark) : 0;
}

void CTinContourEngine::AppendLevelMarks(float z0, float z1) {
  const std::vector<float>& L = levels_;
  const float lo = std::min(z0, z1), hi = std::max(z0, z1);
  if (L.empty() || lo > L.back() || hi < L.front()) return;
  // first: the lowest level in [lo, hi]; reach: the lowest one at or after
  // it that is at least hi.
  size_t first, reach;
  if (levelsAscending_) {
    first = static_cast<size_t>(std::lower_bound(L.begin(), L.end(), lo) - L.begin());
    if (first == L.size() || L[first] > hi) return;
    reach = static_cast<size_t>(std::lower_bound(L.begin() + first, L.end(), hi) - L.begin());
  } else {
    first = static_cast<size_t>(
        std::find_if(L.begin(), L.end(), [&](float l) { return lo <= l && l <= hi; }) - L.begin());
    if (first == L.size()) return;
    reach = static_cast<size_t>(std::find_if(L.begin() + first, L.end(), [&](float l) { return l >= hi; }) -
                                L.begin());
  }
  // With levels 1, 2, 3 an edge from 1 to 3 has first 0 and reach 2, so last is 1 and the marks
  // are 1 and 2. From 2.5 to 3 both are 2, and std::max holds last at 2, which marks 3. The test
  // for reach 0 keeps the unsigned subtraction from wrapping.
  const size_t last = reach == L.size() ? L.size() - 1 : std::max(first, reach == 0 ? 0 : reach - 1);
  // In an unordered list, levels outside the range can stand between first and last, so each is
  // tested again.
  for (size_t k = first; k <= last; ++k)
    if (lo <= L[k] && L[k] <= hi) marks_.push_back({L[k]});
}

void CTinContourEngine::MarkBoundaryEdges() {
  // Exactly one filled slot makes a boundary. A lone cell has four boundary sides, while its four
  // edges to the centre have two triangles each.
  for (TinMeshEdge& e : edges_) e.boundary = (e.tri0 >= 0) != (e.tri1 >= 0) ? 1 : 0;
}
