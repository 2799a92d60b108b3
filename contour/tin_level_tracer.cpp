// Tracing the level marks of the mesh into contour lines, triangle by
// triangle: open lines from the boundary edges first, so that every line
// that reaches the rim is followed from one end to the other, then the
// closed lines from the inner edges whose marks are still unused.
#include <cmath>

#include "contour/tin_contour_engine.h"
#include "contour/tri_line_mesh.h"

namespace {

bool Encloses(float z0, float z1, float level) {
  return (z0 <= level && level <= z1) || (z1 <= level && level <= z0);
}

// The triangle slot of e that is not t; −1 when there is none.
int32_t OtherTriangle(int32_t t, const TinMeshEdge& e) {
  if (t < 0) return e.tri0 >= 0 ? e.tri0 : e.tri1;
  if (e.tri0 == t) return e.tri1;
  if (e.tri1 == t) return e.tri0;
  return -1;
}

// The triangle that a and b both record; −1 when there is none.
int32_t SharedTriangle(const TinMeshEdge& a, const TinMeshEdge& b) {
  for (int32_t t : {a.tri0, a.tri1})
    if (t >= 0 && (t == b.tri0 || t == b.tri1)) return t;
  return -1;
}

}  // namespace

void CTinContourEngine::ComputeCoordinates() {
  const float dx = (xEnd_ - xStart_) / static_cast<float>(cols_ - 1);
  const float dy = (yEnd_ - yStart_) / static_cast<float>(rows_ - 1);
  for (int32_t i = 0; i < rows_; ++i)
    for (int32_t j = 0; j < cols_; ++j) {
      TinMeshNode& node = nodes_[GridIndex(i, j)];
      if (!node.HasValue()) continue;
      node.x = xStart_ + static_cast<float>(j) * dx;
      node.y = yStart_ + static_cast<float>(i) * dy;
    }
  for (int32_t i = 0; i + 1 < rows_; ++i)
    for (int32_t j = 0; j + 1 < cols_; ++j) {
      TinMeshNode& centre = nodes_[CentreIndex(i, j)];
      if (!centre.HasValue()) continue;
      centre.x = xStart_ + dx / 2.0f + static_cast<float>(j) * dx;
      centre.y = yStart_ + dy / 2.0f + static_cast<float>(i) * dy;
    }
}

void CTinContourEngine::TraceAllLevels() {
  if (!lines) return;
  ComputeCoordinates();
  std::vector<int32_t> waiting;
  for (size_t e = 0; e < edges_.size(); ++e) {
    if (edges_[e].boundary)
      TraceEdgeLevels(static_cast<int32_t>(e));
    else
      waiting.push_back(static_cast<int32_t>(e));
  }
  for (int32_t e : waiting) TraceEdgeLevels(e);
}

void CTinContourEngine::TraceEdgeLevels(int32_t e) {
  for (uint32_t k = 0; k < edges_[e].markCount; ++k) {
    LevelMark& mark = MarkOf(edges_[e], k);
    if (mark.used) continue;
    TraceLevel(e, mark);
    mark.used = 1;
  }
}

int32_t CTinContourEngine::FindCrossedEdge(int32_t triangle, int32_t except, float level) const {
  if (triangle < 0) return -1;
  for (int32_t r : triangles_[triangle].edges) {
    if (r == except) continue;
    if (Encloses(nodes_[edges_[r].end0].z, nodes_[edges_[r].end1].z, level)) return r;
  }
  return -1;
}

// Sets the first mark of e within 0.0001 of level used; whether it was used
// before. An edge without such a mark (a level that only touches one of its
// ends) does not stop the line.
bool CTinContourEngine::MarkLevelUsed(int32_t e, float level) {
  const TinMeshEdge& edge = edges_[e];
  for (uint32_t k = 0; k < edge.markCount; ++k) {
    LevelMark& mark = MarkOf(edge, k);
    if (std::fabs(mark.level - level) < 0.0001f) {
      const bool wasUsed = mark.used != 0;
      mark.used = 1;
      return wasUsed;
    }
  }
  return false;
}

void CTinContourEngine::TraceLevel(int32_t e, LevelMark& mark) {
  const float level = mark.level;
  CContourLine line;
  line.level = level;
  line.colour = kLineColour;
  line.size = 1;
  const auto appendCrossing = [&](int32_t r) {
    const TinMeshNode& a = nodes_[edges_[r].end0];
    const TinMeshNode& b = nodes_[edges_[r].end1];
    line.points.push_back(InterpolateLevelPoint(level, a.x, a.y, a.z, b.x, b.y, b.z));
  };
  appendCrossing(e);
  int32_t current = e;
  int32_t r = FindCrossedEdge(OtherTriangle(-1, edges_[e]), e, level);
  // The walk's state is (edge, triangle entered from); a walk longer than
  // the number of such states goes round a cycle without marks and ends.
  const size_t maxSteps = 2 * edges_.size() + 1;
  for (size_t step = 0; r >= 0 && step < maxSteps; ++step) {
    appendCrossing(r);
    if (MarkLevelUsed(r, level) || edges_[r].boundary) break;
    if (r == e) {
      line.closed = 1;
      break;
    }
    const int32_t previous = current;
    current = r;
    const int32_t behind = SharedTriangle(edges_[current], edges_[previous]);
    r = behind < 0 ? -1 : FindCrossedEdge(OtherTriangle(behind, edges_[current]), current, level);
  }
  lines->push_back(std::move(line));
}
