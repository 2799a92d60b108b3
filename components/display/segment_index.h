// A uniform grid over the segments of a set of polylines, for the two
// questions the polygon builder asks of them: which lines come too close to
// another line (or to themselves), and which lines run along a segment of a
// built face.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

// Distance between segments a–b and c–d (0 when they touch or cross).
double SegmentDistance(XY a, XY b, XY c, XY d);

class SegmentIndex {
 public:
  // lines[i] is a polyline; closed ones repeat their first point at the end.
  // Segments are filed in every cell that they come within pad of.
  SegmentIndex(const std::vector<std::vector<XY>>& lines, const std::vector<bool>& closed, double pad);

  // Marks every line that comes within tol (at most pad) of another line, or
  // of itself away from the joint of two neighbouring segments.
  std::vector<bool> FindCrowdedLines(double tol) const;

  // Calls visit(line) for every line with a segment within tol of both a and b.
  void ForEachLineAlong(XY a, XY b, double tol, const std::function<void(int32_t)>& visit) const;

 private:
  struct Segment {
    int32_t line, index;
  };
  XY Start(Segment s) const { return lines_[s.line][s.index]; }
  XY End(Segment s) const { return lines_[s.line][s.index + 1]; }
  bool Neighbours(Segment s, Segment t) const;
  bool FoldsBack(Segment s, Segment t, double tol) const;
  int CellX(double x) const;
  int CellY(double y) const;

  const std::vector<std::vector<XY>>& lines_;
  const std::vector<bool>& closed_;
  XY origin_{0, 0};
  double cell_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<uint32_t> start_;  // per cell, into entries_
  std::vector<Segment> entries_;
};

}  // namespace display
