// The scattered-point interpolator that a grid contour engine owns in
// scattered mode: the samples in the order they were added, their extents,
// the selected gridding method with its parameters, and the node grid that
// the method fills before the engine takes it over.
//
// A gridding run: RemoveDuplicateSamples, then GridSamples, which runs the
// method of methodCode and hands over its node grid. The control
// normalises the coordinates around the run.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/grid.h"
#include "core/random_point.h"
#include "interpolation/node_cell.h"
#include "interpolation/thin_plate_spline.h"
#include "interpolation/tin_records.h"

class CPointBinGrid;
class CQuadSurfaceFit;
class CZarvoCtrl;

class CRandomInterpolator {
 public:
  // Method codes; 10 and 11 have no method.
  enum Method : int32_t {
    kIIDW = 0,
    kCFWAI = 1,
    kKrigingOK = 2,
    kIDW2 = 3,
    kCFPAI = 4,
    kTIN = 5,
    kNaturalNeighbour = 6,
    kCressman = 7,
    kTPSpline = 8,
    kLocalTPSpline = 9,
    kMShepard = 12,
    kDQR = 13,
  };
  // The name of the method of a code; nullptr when the code has none.
  static const char* MethodName(int32_t code);
  // Whether GridSamples can run the method of a code in this build.
  static bool CanGrid(int32_t code);
  // Whether the method of a code searches the node grid by the rings of the
  // neighbour-ring table, which must then reach across the grid.
  static bool WalksRings(int32_t code);

  CRandomInterpolator(float step, CZarvoCtrl* owner);
  CRandomInterpolator(const CRandomInterpolator&) = delete;
  CRandomInterpolator& operator=(const CRandomInterpolator&) = delete;

  // Appends a copy of the sample and widens the extents by it.
  void AddSample(const CRandomPoint& sample);
  void SetGridParameters(int32_t lineCount, int32_t nearCount, float parameter1);
  // Widens the extents to the window; never narrows them.
  void ExtendExtents(float x1, float x2, float y1, float y2);
  // Whether there is a sample and the extents are more than one position.
  bool HasArea() const;

  // The regular grid of insertLineCount lines on the longer side of the
  // extents: rowCount, colCount and cellSize.
  void ComputeGridSize();
  // Of the samples that fall on one node of the regular grid the one added
  // last stays; the rest keep their order and are renumbered. Lowers
  // nearPointCount to the sample count. Returns rowCount.
  int32_t RemoveDuplicateSamples();
  // Takes over the node grid and the node cells of a bin grid.
  void AttachGrid(CPointBinGrid& bins);
  // Bins the samples into insertLineCount bins on the longer side with the
  // compact line choice and takes over the bin grid's nodes.
  void AttachCompactBinGrid();
  // The x of every node column and the y of every node row.
  std::vector<double> NodeColumnXs() const;
  std::vector<double> NodeRowYs() const;
  // A fresh regular node grid of the computed size, all values 0.
  void InitGridNodes();
  // Hands over the node grid; the interpolator holds none afterwards.
  PointGrid DetachGrid();

  // Runs the method of methodCode (one that CanGrid) on the samples and
  // hands over the node grid it made; an empty grid when it made none.
  PointGrid GridSamples();

  // IIDW (code 0) and Cressman (code 7): a compact bin grid of the samples
  // whose empty nodes are then estimated from the sample nodes around them.
  bool GridByLocalSearch(int nearCount);
  // Estimates every node without a sample by methodCode, then sets every
  // node by the two-dimensional Lagrange interpolation of the values. A node
  // that a method leaves without an estimate gets the value of the nearest
  // sample node.
  void InterpolateUnknownNodes(int nearCount);
  // Sets every node to the two-dimensional Lagrange interpolation of the
  // values (column c of the nodes in row c of columns) at its own position,
  // which at a node is the node's own entry.
  void SetNodesByLagrange(const Grid<double>& columns);

  // Modified Shepard (code 12): every empty node of a compact bin grid
  // blends quadratics fitted to its nearest nearCount sample nodes.
  bool GridByMShepard(int nearCount);
  void MShepardNodes(int nearCount);
  // DQR (code 13): one quadratic trend surface through all samples on a
  // fresh regular grid; none when the samples do not determine it.
  bool GridByDQR();
  void GridByQuadSurface(const CQuadSurfaceFit& fit);

  // IDW2 (code 3): inverse-distance weights of the sample nodes within
  // para1, through the node loop of InterpolateUnknownNodes.
  bool GridByIDW2();
  void BuildNeighbourWindows();
  float IDWInWindow(int row, int col) const;
  double NearestSampleValue(const CGridNode& node) const;

  // Natural neighbour (code 6) on a bin grid of all rows and columns.
  bool GridByNaturalNeighbour();

  // Ordinary kriging (code 2), CFPAI (code 4) and the local thin-plate
  // spline (code 9): one small system per empty node of a compact bin grid
  // over the samples the rings reach; nodes whose system is singular are
  // repaired from their neighbours.
  bool GridByKrigingOK();
  bool GridByCFPAI();
  bool GridByLocalTPSpline();
  // CFWAI (code 1) and the thin-plate spline (code 8): one system over all
  // samples on a fresh regular grid; none when the system is singular.
  bool GridByCFWAI();
  bool GridByTPSpline();

  // The triangulated network of method code 5 (tin_network.cpp): built
  // over the samples as they then are, after the bin grid dropped the
  // samples that share a node; its edges rebuilt from the triangles,
  // dropping the marked ones; triangles and edges numbered by position.
  void BuildTIN();
  void RebuildTINEdges();
  void RenumberTriangles();
  void RenumberEdges();
  // Forgets the network and the samples' links to it.
  void ClearTIN();
  TinTriangleList tinTriangles;
  TinEdgeList tinEdges;
  TinEdgeIndex edgeIndex;
  TinFrame tinFrame;
  // The bin grid of the network's build (tin_network.cpp).
  CPointBinGrid ShiftedBinGrid();
  // Forgets the edges and the samples' links to the network.
  void ClearTINEdges();

  float Esp = 0.0f;  // Cressman's convergence tolerance
  // Extents of the sample positions and values.
  double xMin = DBL_MAX, yMin = DBL_MAX, xMax = -DBL_MAX, yMax = -DBL_MAX;
  double zMin = DBL_MAX, zMax = -DBL_MAX;
  float SplineFai = 0.0f;  // smoothing of the thin-plate methods
  CZarvoCtrl* ownerControl;
  PointGrid nodeRows;             // empty when no method ran, and after DetachGrid
  int32_t insertLineCount = 100;  // grid lines on the longer side
  int32_t nearPointCount = 8;     // neighbours of the local methods
  float para1 = -1.0f;            // IDW2's search distance
  // IDW2's (first, last) node rows of every node row, and node columns of
  // every node column.
  std::vector<std::pair<int, int>> rowWindows, colWindows;
  // Which nodes of the grid stand on a sample; comes with a bin grid.
  NodeCellGrid nodeCells;
  float step;  // the contour step
  int32_t rowCount = 0;
  int32_t colCount = 0;
  double cellSize = 0.0;
  int32_t methodCode = kIIDW;
  int32_t Smooth = 2;  // detail of the contouring after gridding
  float DistPowerExponent = 0.0f;
  float Power = 0.0f;
  uint8_t AtLeastOnePointFound = 0;
  float ValueWhenNoFound = 0.0f;
  SampleList samples;
  // The host's kernel values of the thin-plate methods; unset, TPSKernel.
  SplineKernelEvent splineDistanceEvent;
};
