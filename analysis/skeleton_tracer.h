// The morphology object of a control: the morphology grid, the settings of
// spot removal and line simplification, and the tracing of the grid's set
// items into lines in world coordinates. The traced chains stay until the
// next tracing.
#pragma once

#include <vector>

#include "analysis/morphology_matrix.h"
#include "analysis/skeleton_chain.h"
#include "analysis/skeleton_line_output.h"

class CSkeletonTracer {
 public:
  // Throws like CMorphologyMatrix's constructor.
  CSkeletonTracer(int rows, int cols) : matrix(rows, cols) {}
  virtual ~CSkeletonTracer() = default;
  CSkeletonTracer(const CSkeletonTracer&) = delete;
  CSkeletonTracer& operator=(const CSkeletonTracer&) = delete;

  // A spot whose values all lie at or below this is removed by spot removal.
  float spotThreshold = 1000.0f;
  bool simplify = true;
  CMorphologyMatrix matrix;
  std::vector<SkeletonChain> chains;
  // World frame of the grid, set by the outputs before they use it: column
  // 0 lies at x1, the last column at x2, row 0 at y1, the last row at y2.
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

  // Whether the grid can be traced with this frame: it needs two rows and
  // two columns, and for values a frame of some extent on both axes.
  bool CanTrace(bool withValue) const;

  // Traces every set item into chains (all items are 0 afterwards; the
  // workspace stays), smooths the chains twice, simplifies them with
  // simplifyLines, and writes them to output: one record per chain with its
  // point count, or with withValue one record per segment with the value of
  // its cells. Does nothing unless CanTrace(withValue).
  void SkeletonToShpLines(SkeletonLineOutput& output, bool withValue, bool simplifyLines);

 private:
  ChainPoint Position(int row, int col) const;
  // One row-major scan that starts a chain at every end point (or, for
  // loops, every set item) it meets; whether it kept a chain.
  bool TraceFromEndPoints();
  bool TraceLoops();
  bool KeepChain(SkeletonChain chain);
  // Follows the set items from (row, col), clearing each one it visits.
  SkeletonChain TraceChain(int row, int col);
  // The value of the grid cell nearest to p.
  float ValueAt(const ChainPoint& p) const;
  void WriteChainsShp(SkeletonLineOutput& output) const;
  void WriteSegmentsShp(SkeletonLineOutput& output) const;
};
