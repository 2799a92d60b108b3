// The triangulated network read off a nearest-sample labelling of the bin
// grid: every node carries its nearest sample, and wherever three or four
// labels meet inside a 2 × 2 block of nodes (refined on an 18 × 18
// lattice) the samples they name make a triangle. The labels met along the
// grid's four borders are collected for the boundary closing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid.h"
#include "interpolation/tin_records.h"

// Cells on the longer side of the bin grid of n samples:
// trunc(27.798 · ln n + 1).
int SearchRadiusFromCount(int64_t n);

// Labels along node row 0 (side 0), the last column (1), the last row (2)
// and column 0 (3), in increasing column or row order, no label twice in a
// row.
using BorderLists = std::array<std::vector<int32_t>, 4>;

inline void AppendIfNotLast(std::vector<int32_t>& list, int32_t label) {
  if (list.empty() || list.back() != label) list.push_back(label);
}

// One labelling and triangle scan over a node grid whose node cells say
// which sample stands on a node.
class CTinLabelling {
 public:
  CTinLabelling(const SampleList& samples, const PointGrid& nodes, const Grid<int32_t>& sampleAt,
                const TinFrame& frame);

  // The two labelling passes; afterwards every node that the ring table
  // reaches from a sample node carries a label.
  void LabelNodes();
  // Reads the triangles off every block into triangles and the border
  // labels into borders.
  void ScanBlocks(TinTriangleList& triangles, BorderLists& borders);

  const Grid<int32_t>& Labels() const { return labels_; }

 private:
  int NearestLabelRadius(int row, int col) const;
  void LabelNodesNearSamples();
  void LabelRemainingNodes();
  int32_t NearestSampleForNode(int row, int col) const;
  void TrianglesForBlock(int r, int c);
  void RecordBorderLabels(int r, int c, int rowSide, int colSide);
  void TrianglesFromWindow(int r, int c, int rowSide, int colSide);
  // The window samples that can be nearest to a point of the box.
  void CollectLatticeCandidates(float x0, float x1, float y0, float y1);
  int32_t NearestOfSamples(float x, float y) const;
  // Labels lattice rows i0..i1 and columns j0..j1, each point as
  // NearestOfSamples labels it, filling boxes that one sample owns whole.
  void LabelLatticeBox(const float* xs, const float* ys, int i0, int i1, int j0, int j1);
  bool OwnsBox(int32_t label, const PointF (&corners)[4]) const;
  void TrianglesFromBlock(int i, int j);
  CRandomPoint* Sample(int32_t label) const { return samples_[label].get(); }
  // Shows a build message the first time it comes up in this build.
  void ReportOnce(int which, const char* text);

  static constexpr int kLattice = 18;  // 15 subdivisions, 16 steps, one beyond
  const SampleList& samples_;
  const PointGrid& nodes_;
  const Grid<int32_t>& sampleAt_;  // sample position on each node, -1 none
  const TinFrame& frame_;
  Grid<int32_t> labels_;
  int ringLimit_ = 0;  // the rings that reach nodes of the grid
  TinTriangleList* triangles_ = nullptr;
  BorderLists* borders_ = nullptr;
  // Window labels of the current block, distinct, first seen first; a
  // sample is in it when its stamp is the current block's.
  std::vector<int32_t> window_;
  std::vector<uint32_t> windowStamp_;
  uint32_t block_ = 0;
  // The samples of the window, and their positions in the frame.
  std::vector<int32_t> windowLabels_;
  std::vector<PointF> windowPositions_;
  int32_t lattice_[kLattice][kLattice] = {};
  bool reported_[3] = {};
};
