// The triangle-mesh contourer: a mesh of valued nodes joined by triangles,
// the contour levels marked on the edges they cross, and the lines traced
// through the triangles from those marks.
//
// The mesh comes from a node grid of which only some nodes hold values
// (each cell with four valued corners and a level inside it is cut into
// four triangles around a centre node), or from free points joined by
// triangles that the caller names by point index. A run is
//   ComputeCellCentres, BuildCellTriangles, MarkBoundaryEdges, TraceAllLevels
// after the levels (ascending) are added and the line list is named.
//
// Invariants: an edge joins two different nodes and exists once per pair;
// its marks are the levels that cross it, ascending, made with the edge;
// each of its two triangle slots names a triangle that holds it, filled in
// the order the triangles came; a mark is traced once.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "contour/contour_line.h"

struct TinMeshNode {
  static constexpr float kNoValue = FLT_MAX;
  float z = kNoValue;
  float x = 0.0f;
  float y = 0.0f;
  int32_t firstEdge = -1;  // the edge put last into this node's list
  bool HasValue() const { return z < kNoValue; }
};

struct LevelMark {
  float level;
  uint8_t used = 0;
};

struct TinMeshEdge {
  int32_t end0, end1;
  int32_t tri0 = -1, tri1 = -1;
  // The next edge in end0's and in end1's list.
  int32_t next0 = -1, next1 = -1;
  uint8_t boundary = 0;
  size_t firstMark = 0;  // in the engine's mark store
  uint32_t markCount = 0;
};

struct TinMeshTriangle {
  std::array<int32_t, 3> edges;
};

class CTinContourEngine {
 public:
  // The largest node grid that is made.
  static constexpr int64_t kMaxGridNodes = int64_t{1} << 25;
  // The colour of a traced line (0x00BBGGRR).
  static constexpr int32_t kLineColour = 0x010101;
  // Why a mesh grid of rows × cols nodes cannot be made; empty when it can.
  static std::string SizeError(int32_t rows, int32_t cols);

  // Every grid and centre node without value, no points, edges or levels.
  // A size that SizeError refuses throws std::invalid_argument.
  CTinContourEngine(int32_t rows, int32_t cols, float xStart, float xEnd, float yStart, float yEnd);
  virtual ~CTinContourEngine() = default;
  CTinContourEngine(const CTinContourEngine&) = delete;
  CTinContourEngine& operator=(const CTinContourEngine&) = delete;

  // ---- Building
  // A row or column outside the grid is ignored.
  void SetNodeValue(int32_t row, int32_t col, float value);
  void AddPoint(float x, float y, float value);
  // A triangle over free points i, j and k, its edges made at once; ignored
  // when an index is outside the points or two indices are the same.
  void AddTriangle(int32_t i, int32_t j, int32_t k);
  // Appends a contour level; the levels are expected in ascending order.
  void AddLevel(float level);
  void ComputeCellCentres();
  void BuildCellTriangles();
  void MarkBoundaryEdges();

  // ---- Tracing (tin_level_tracer.cpp)
  // Sets the node coordinates, then traces every unused mark into a line
  // appended to *lines: boundary edges first, in the order they were made,
  // then the inner ones. Nothing without a line list.
  void TraceAllLevels();
  std::vector<CContourLine>* lines = nullptr;

  // ---- Smoothing (sparse_matrix_smoothing.cpp)
  // times passes of a weighted 3 × 3 mean over the valued grid nodes, each
  // from the values as they were at its start; crude below 1 counts as 1.
  void SmoothSparseMatrix(int32_t times, int32_t crude);
  int32_t Crude() const { return crude_; }
  const std::array<float, 9>& Kernel() const { return kernel_; }

  // ---- Reading
  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }
  const TinMeshNode& GridNode(int32_t row, int32_t col) const { return nodes_[GridIndex(row, col)]; }
  const TinMeshNode& Centre(int32_t row, int32_t col) const { return nodes_[CentreIndex(row, col)]; }
  const TinMeshNode& Point(int32_t i) const { return nodes_[firstPoint_ + static_cast<size_t>(i)]; }
  int32_t PointCount() const { return static_cast<int32_t>(nodes_.size() - firstPoint_); }
  const TinMeshNode& NodeAt(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
  const std::vector<TinMeshEdge>& Edges() const { return edges_; }
  const std::vector<TinMeshTriangle>& Triangles() const { return triangles_; }
  std::span<const LevelMark> Marks(const TinMeshEdge& e) const {
    return {marks_.data() + e.firstMark, e.markCount};
  }
  const std::vector<float>& Levels() const { return levels_; }

 private:
  size_t GridIndex(int32_t row, int32_t col) const { return static_cast<size_t>(row) * cols_ + col; }
  size_t CentreIndex(int32_t row, int32_t col) const {
    return firstCentre_ + static_cast<size_t>(row) * (cols_ - 1) + col;
  }
  bool CellHasLevel(float a, float b) const;
  // A triangle whose sides are the three node pairs, in this order.
  void AddTriangleWithSides(const std::array<std::array<int32_t, 2>, 3>& sides);
  int32_t FindOrMakeEdge(int32_t a, int32_t b);
  void BuildLevelMarks(TinMeshEdge& e);
  void AppendLevelMarks(float z0, float z1);

  // tin_level_tracer.cpp
  void ComputeCoordinates();
  void TraceEdgeLevels(int32_t e);
  void TraceLevel(int32_t e, LevelMark& mark);
  int32_t FindCrossedEdge(int32_t triangle, int32_t except, float level) const;
  bool MarkLevelUsed(int32_t e, float level);
  LevelMark& MarkOf(const TinMeshEdge& e, uint32_t k) { return marks_[e.firstMark + k]; }

  int32_t crude_ = 1;
  std::array<float, 9> kernel_{};
  float xStart_, xEnd_, yStart_, yEnd_;
  int32_t rows_, cols_;
  // Grid nodes (row-major), then cell centres (row-major), then free points.
  std::vector<TinMeshNode> nodes_;
  size_t firstCentre_ = 0;
  size_t firstPoint_ = 0;
  std::vector<TinMeshEdge> edges_;
  std::vector<TinMeshTriangle> triangles_;
  std::vector<LevelMark> marks_;
  std::vector<float> levels_;
  bool levelsAscending_ = true;
};

// Runs make; when it throws std::bad_alloc, runs undo and failed and tries
// once more. False when both tries failed (the second failure also undone
// and reported).
bool TryTwiceForMemory(const std::function<void()>& make, const std::function<void()>& undo,
                       const std::function<void()>& failed);
