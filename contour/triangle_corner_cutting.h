// The first smoothing stage: every bend of a traced line, where it passes
// from one triangle of the cell mesh into the next, becomes two points.
// Sharp bends get their points on the tangent through the crossing, at
// distances fixed by where the next level lies in the triangle beyond it.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "contour/contour_line.h"
#include "contour/cut_line_block.h"
#include "contour/traced_line.h"
#include "contour/tri_line_mesh.h"
#include "core/plane_geometry.h"

inline double SquaredDistance(const LinePoint& a, const LinePoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The cosine below from the squared arms ba2 and bc2, their lengths ba and
// bc (the roots), and the squared chord ac2: a walk along a line reuses the
// length of each arm for the next corner.
inline double CornerCosineOf(double ba2, double ba, double bc2, double bc, double ac2) {
  return (ba2 + bc2 - ac2) / std::max(2.0 * ba * bc, 0.0001);
}

// (|BA|² + |BC|² − |AC|²) / max(2·|BA|·|BC|, 0.0001), in doubles. Defined
// here: both corner passes of the smoothing judge every corner by it.
inline double CornerCosine(const LinePoint& a, const LinePoint& b, const LinePoint& c) {
  const double ba2 = SquaredDistance(a, b), bc2 = SquaredDistance(c, b);
  return CornerCosineOf(ba2, std::sqrt(ba2), bc2, std::sqrt(bc2), SquaredDistance(c, a));
}

// P's coordinate lies in the closed interval between U's and W's, along the
// axis in which U→W is longer (y only when strictly longer in y).
bool IsBetween(const LinePoint& p, const LinePoint& u, const LinePoint& w);
// The value at P by linear interpolation along U→W, along y when U→W is at
// least as long in y as in x, else along x.
double ValueOnSegment(const LinePoint& p, const MeshPoint& u, const MeshPoint& w);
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
  // The points of that cut line, CutLineBlock::CutSize of them, into out;
  // traced has three crossings or more.
  void CutTo(const TracedLine& traced, LinePoint* out) const;
  // A line of more bends than this is cut by pieces of this many bends.
  static constexpr size_t kBendsPerPiece = 2048;
  // The cut lines of traced into block, which was sized from them, with
  // their levels: lines, and pieces of the long ones, on threads.
  void CutInto(const std::vector<TracedLine>& traced, CutLineBlock& block) const;

  // The one segment linked from both g and h, or kNoSegment.
  SegmentIndex ThirdSide(SegmentIndex g, SegmentIndex h) const;
  // The ends of ThirdSide(g, h) of segments g and h that exist, when it
  // exists: End0 then End1.
  std::optional<std::pair<MeshPoint, MeshPoint>> ThirdSideEnds(SegmentIndex g, SegmentIndex h) const;
  // Both points within one unit of the rectangle of the grid's corner nodes.
  bool IsInsideGridBox(const LinePoint& p1, const LinePoint& p2) const;

 private:
  struct ValuedPoint {
    LinePoint p;
    double z;
  };
  // What follows from a crossing's level alone: its value as a node of the
  // first row holds it, and the levels a step above and below. The
  // crossings of a traced line share their level, so a walk along the line
  // works these out once.
  struct LevelSides {
    explicit LevelSides(double level, double step);
    double level, zB, above, below;
  };
  // The bend at B from A to C with the squares and lengths of its arms,
  // each arm's shared with the bend next to it.
  struct Bend {
    LinePoint a, b, c;
    double ba2, ba, bc2, bc;
  };
  // The segment of a crossing of the bend, its ends and, once asked for,
  // its line: a crossing's segment is B's side in one bend and A's or C's
  // in the bends beside it.
  class BendSide {
   public:
    // Now the side of segment s with ends e0 and e1, its line and links
    // not yet looked up.
    void Hold(SegmentIndex s, const MeshPoint& e0, const MeshPoint& e1) {
      segment = s;
      this->e0 = e0;
      this->e1 = e1;
      hasLine_ = hasLinks_ = false;
    }
    const LineEquation& Line();
    // mesh.Links(segment), looked up once.
    const std::array<SegmentIndex, 4>& Links(const TriLineMesh& mesh);

    SegmentIndex segment = kNoSegment;
    MeshPoint e0;
    MeshPoint e1;

   private:
    // Written when first asked for, and only read after that.
    LineEquation line_;
    std::array<SegmentIndex, 4> links_;
    bool hasLine_ = false;
    bool hasLinks_ = false;
  };
  // The ends of the existing third side of the segments of g and h into
  // end0 and end1; false when there is none. Sides of one triangle (h a
  // link of g) give the third side's ends from their own, with no look-up.
  // Inlined into AddCorner, as BulgePoint and ExitThrough below.
  [[gnu::always_inline]] inline bool ThirdSideEnds(BendSide& g, BendSide& h, MeshPoint& end0,
                                                   MeshPoint& end1) const;
  // The points of bends first … end − 1 (bend i is at crossing i + 1) at
  // their places in room, the range of the whole cut line, with the line's
  // first point when first is 0 and its last when end is the last bend (a
  // closed line's last point, its first again, with bend 0). askedAhead:
  // the caller has asked for the line's first crossings and their ends
  // already (PrefetchStart's three steps), so the bends do not again.
  void CutBends(const TracedLine& traced, size_t first, size_t end, LinePoint* room, bool askedAhead) const;
  // A short line's first bends wait on memory before the prefetches within
  // the line run ahead of them: CutInto asks for the places of the
  // crossings of the third line ahead, for the crossings of the second and
  // for their segments' ends of the next, each having come one line before.
  // Inlined: GCC drops a call whose only effect is a prefetch.
  enum class StartStep { kPlaces, kCrossings, kEnds };
  [[gnu::always_inline]] inline void PrefetchStart(const TracedLine& traced, StartStep step) const;
  // Writes the two points of the bend at crossing cb (on side sb, between
  // the crossings on sides sa and sc) to out[0] and out[1].
  void AddCorner(const Bend& bend, const LevelCrossing& cb, BendSide& sa, BendSide& sb, BendSide& sc,
                 const LevelSides& sides, LinePoint* out) const;
  // Called, these hand their points back through memory, in the middle of
  // the bend's chain of divisions: they are inlined into AddCorner.
  [[gnu::always_inline]] inline ValuedPoint BulgePoint(const Bend& bend, const LinePoint& e,
                                                       const LinePoint& d, const MeshPoint& v,
                                                       const LevelCrossing& cb, BendSide& sa, BendSide& sb,
                                                       BendSide& sc) const;
  // Where bd, the line from B through D, meets the segment from g0 to g1
  // (on line g), with the value there, when it meets it between or on its
  // ends.
  [[gnu::always_inline]] inline static std::optional<ValuedPoint> ExitThrough(const MeshPoint& g0,
                                                                              const MeshPoint& g1,
                                                                              const LineEquation& g,
                                                                              const LineEquation& bd);

  const TriLineMesh& mesh_;
  double step_;
  LinePoint boxLow_;
  LinePoint boxHigh_;
};
