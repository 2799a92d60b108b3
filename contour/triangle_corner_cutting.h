// The first smoothing stage: every bend of a traced line, where it passes
// from one triangle of the cell mesh into the next, becomes two points.
// Sharp bends get their points on the tangent through the crossing, at
// distances fixed by where the next level lies in the triangle beyond it.
#pragma once

#include <optional>
#include <utility>

#include "contour/contour_line.h"
#include "contour/traced_line.h"
#include "contour/tri_line_mesh.h"
#include "core/plane_geometry.h"

// (|BA|² + |BC|² − |AC|²) / max(2·|BA|·|BC|, 0.0001), in doubles.
double CornerCosine(const LinePoint& a, const LinePoint& b, const LinePoint& c);
// P's coordinate lies in the closed interval between U's and W's, along the
// axis in which U→W is longer (y only when strictly longer in y).
bool IsBetween(const LinePoint& p, const LinePoint& u, const LinePoint& w);
// The value at P by linear interpolation along U→W, along y when U→W is at
// least as long in y as in x, else along x.
double ValueOnSegment(const LinePoint& p, const CGridNode& u, const CGridNode& w);
// The line from B through the point that divides AC in the ratio |BA| : |BC|.
LineEquation BisectorLine(const LinePoint& b, const LinePoint& a, const LinePoint& c);
// Two points on the arms BA and BC, symmetric about the bisector, at half
// the shorter arm from B.
std::pair<LinePoint, LinePoint> ArmPoints(const LinePoint& b, const LinePoint& a, const LinePoint& c,
                                          const LineEquation& bisector);

class TriangleCornerCutter {
 public:
  // nodes: the grid the mesh was built on; step: the contour step.
  TriangleCornerCutter(const TriLineMesh& mesh, const PointGrid& nodes, double step);

  // The cut line of traced: its ends (open lines) and two points per bend;
  // nothing for fewer than three crossings.
  std::optional<CContourLine> Cut(const TracedLine& traced) const;

  // The one segment linked from both g and h, or kNoSegment.
  SegmentIndex ThirdSide(SegmentIndex g, SegmentIndex h) const;
  // Both points within one unit of the rectangle of the grid's corner nodes.
  bool IsInsideGridBox(const LinePoint& p1, const LinePoint& p2) const;

 private:
  struct ValuedPoint {
    LinePoint p;
    double z;
  };
  void AddCorner(const LevelCrossing& a, const LevelCrossing& b, const LevelCrossing& c,
                 std::vector<LinePoint>& out) const;
  ValuedPoint BulgePoint(const LinePoint& e, const LinePoint& d, const CGridNode& v, const LevelCrossing& a,
                         const LevelCrossing& b, const LevelCrossing& c) const;

  const TriLineMesh& mesh_;
  double step_;
  LinePoint boxLow_;
  LinePoint boxHigh_;
};
