/*
 * Traces contour lines straight through a triangle network. TINToContours gets the levels, moves
 * samples off them, records on each edge the levels that cross it, and then lets one TinTracer
 * walk from crossing to crossing. The used flag on a crossing is the state shared by all walks: it
 * keeps a line from being traced twice and ends a closed one. The order matters, because crossings
 * are found from the moved values and the walks find their way only through recorded crossings.
 */
#include "contour/tin_contouring.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/grid_node.h"
#include "core/numeric_helpers.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

constexpr size_t kLevelTextLimit = 511;
// A step that small against the value range would make more levels than
// any host can use, and memory with them.
constexpr size_t kMaxLevels = 1000000;

// One run of the tracing over a network.
class TinTracer {
 public:
  TinTracer(std::vector<CContourLine>& lines) : lines_(lines) {}
  void TraceFromEdge(CTinTriangle* start, CTinEdge& edge);

 private:
  struct Step {
    // Both null means the walk has left the network; a triangle without an edge means it found no
    // way out of that triangle.
    CTinTriangle* triangle = nullptr;
    CTinEdge* edge = nullptr;
  };
  Step NextTinEdge(const CTinTriangle* from, const CTinEdge& edge, float level);
  std::vector<CContourLine>& lines_;
  bool reportedDeadEnd_ = false;
  bool reportedFailure_ = false;
};

// Both comparisons are strict, so a flat edge or an end exactly on the level does not count, and
// CrossingPoint does not divide by zero for an edge that passes. With corners 1, 3, 5 and level 2,
// the sides 1-3 and 1-5 straddle and 3-5 does not: one way in, one way out.
bool Straddles(const CTinEdge& e, float level) {
  return (e.a->z < level && level < e.b->z) || (e.b->z < level && level < e.a->z);
}

TinCrossing* FindCrossing(float level, CTinEdge& edge) {
  for (TinCrossing& c : edge.crossings)
    if (NearlyEqual(c.level, level, 0.00001f)) return &c;
  return nullptr;
}

// In doubles, so neither large values nor 4-byte rounding move the point.
LinePoint CrossingPoint(const CTinEdge& e, float level) {
  // Ends at 1 and 3 with level 1.5 give t = 0.25, a quarter of the way from a to b.
  const double t = (static_cast<double>(level) - e.a->z) / (e.b->z - e.a->z);
  return {e.a->x + t * (e.b->x - e.a->x), e.a->y + t * (e.b->y - e.a->y)};
}

void MarkEdgeCrossings(const std::vector<float>& levels, TinEdgeList& edges, double zmax) {
  for (const std::unique_ptr<CTinEdge>& e : edges)
    for (const float level : levels) {
      // This early exit relies on ascending levels, which ParseContourLevels delivers.
      if (level > zmax) break;
      if (Straddles(*e, level)) e->crossings.push_back({level, 0});
    }
}

}  // namespace

std::vector<float> ParseContourLevels(float step, std::string_view text, double zmin, double zmax) {
  std::vector<float> levels;
  if (step > 0) {
    // Starts at the multiple of step at or below zmin: 2.5 with step 1 starts at 2, and -2.5 at
    // -3.
    float level = static_cast<float>(std::floor(zmin / step) * step);
    while (level <= zmax) {
      if (levels.size() == kMaxLevels) {
        AfxMessageBox(FormatC("The contour step %g makes more than %zu levels; no line is traced.",
                              static_cast<double>(step), kMaxLevels));
        return {};
      }
      levels.push_back(level);
      // For example, 16777216 + 1 rounds back to 16777216 in a float.
      const float next = level + step;
      if (!(next > level)) break;  // the step is lost in the level's precision
      level = next;
    }
    return levels;
  }
  std::string chars(text.substr(0, std::min(text.size(), kLevelTextLimit)));
  BlankNonNumericChars(chars);
  float previous = -3.4028235e38f, current = previous;
  for (size_t at = 0;;) {
    double value = 0;
    const size_t used = ScanDoubleC(std::string_view(chars).substr(at), &value);
    at += used;
    if (used > 0) current = static_cast<float>(value);
    // When no number is read, current still equals previous, so this one test also ends the loop
    // at the end of the text or on an empty text. "1 2 2 3" yields 1 and 2.
    if (NearlyEqual(current, previous, 0.001f)) break;
    levels.push_back(current);
    previous = current;
  }
  for (size_t i = 0; i + 1 < levels.size(); ++i)
    for (size_t j = i + 1; j < levels.size(); ++j)
      if (levels[i] > levels[j]) std::swap(levels[i], levels[j]);
  // A level that the text repeats further on ("1 2 1") is kept once: twice,
  // every edge it crosses would get two crossings of it.
  levels.erase(
      std::unique(levels.begin(), levels.end(), [](float a, float b) { return NearlyEqual(a, b, 0.001f); }),
      levels.end());
  return levels;
}

void MoveSamplesOffLevels(float step, const std::vector<float>& levels, SampleList& samples) {
  for (const std::unique_ptr<CRandomPoint>& s : samples) {
    if (step > 0) {
      s->z = KeepOffLevel(s->z, step);
      continue;
    }
    for (const float level : levels)
      if (NearlyEqual(static_cast<float>(s->z), level, 0.001f)) {
        s->z += 0.001;
        // A value just below the level would land on it (0.999 on 1), where
        // the strict crossing test sees no crossing: it goes above instead.
        if (std::fabs(s->z - level) < 0.0005) s->z = level + 0.001;
        break;
      }
  }
}

TinTracer::Step TinTracer::NextTinEdge(const CTinTriangle* from, const CTinEdge& edge, float level) {
  Step next;
  if (edge.triangles.empty()) return next;
  next.triangle = edge.triangles[0];
  // Coming from the first triangle leads into the second; an outline edge has no second, which
  // ends the line. With from null, the first triangle is entered.
  if (next.triangle == from) next.triangle = edge.triangles.size() > 1 ? edge.triangles[1] : nullptr;
  if (!next.triangle) return next;
  for (CTinEdge* e : next.triangle->edges)
    if (e && e != &edge && Straddles(*e, level)) {
      next.edge = e;
      return next;
    }
  if (!reportedDeadEnd_) {
    reportedDeadEnd_ = true;
    const auto& t = next.triangle->edges;
    const auto z = [&t](int k, bool b) { return t[k] ? (b ? t[k]->b->z : t[k]->a->z) : 0.0; };
    AfxMessageBox(FormatC("%f %f     %f  %f    %f  %f      %f", z(0, false), z(0, true), z(1, false),
                          z(1, true), z(2, false), z(2, true), static_cast<double>(level)));
    AfxMessageBox("next error edge");
  }
  return next;
}

void TinTracer::TraceFromEdge(CTinTriangle* start, CTinEdge& startEdge) {
  try {
    for (size_t i = 0; i < startEdge.crossings.size(); ++i) {
      if (startEdge.crossings[i].used) continue;
      const float level = startEdge.crossings[i].level;
      // Marked before the walk begins, so a closed line stops when it comes back to this crossing.
      startEdge.crossings[i].used = 1;
      CContourLine line;
      line.level = level;
      line.colour = 1;
      line.size = 1;
      line.points.push_back(CrossingPoint(startEdge, level));
      CTinTriangle* from = start;
      CTinEdge* edge = &startEdge;
      for (;;) {
        const Step next = NextTinEdge(from, *edge, level);
        if (!next.edge) break;
        TinCrossing* crossing = FindCrossing(level, *next.edge);
        if (!crossing) break;
        line.points.push_back(CrossingPoint(*next.edge, level));
        from = next.triangle;
        edge = next.edge;
        // The point is appended before this test, which is why a closed line ends with a copy of
        // its first point. Every further turn uses up a fresh crossing, so the walk must end.
        if (crossing->used) break;
        crossing->used = 1;
      }
      // Exact comparison works here because both points come from the same edge and level through
      // the same calculation.
      line.closed = start && line.points.size() > 2 && line.points.front().x == line.points.back().x &&
                    line.points.front().y == line.points.back().y;
      lines_.push_back(std::move(line));
    }
  } catch (const std::exception&) {
    // The line in progress is lost and the edge's remaining crossings are skipped, but finished
    // lines stay and the caller goes on with the next edge.
    if (!reportedFailure_) AfxMessageBox("0000000000000000");
    reportedFailure_ = true;
  }
}

void TINToContours(CRandomInterpolator& tin, float step, std::string_view text,
                   std::vector<CContourLine>& lines) {
  lines.clear();
  // Crossings left by an earlier call would otherwise be followed again, or block lines through
  // their used flags.
  for (const std::unique_ptr<CTinEdge>& e : tin.tinEdges) e->crossings.clear();
  const std::vector<float> levels = ParseContourLevels(step, text, tin.zMin, tin.zMax);
  MoveSamplesOffLevels(step, levels, tin.samples);
  MarkEdgeCrossings(levels, tin.tinEdges, tin.zMax);
  TinTracer tracer(lines);
  // Outline edges go first so that open lines are followed from an end; started from an inner
  // edge, such a line would be cut into parts. An edge with no triangle gives a line of one point
  // per crossing.
  for (const std::unique_ptr<CTinEdge>& e : tin.tinEdges)
    if (e->triangles.size() <= 1) tracer.TraceFromEdge(nullptr, *e);
  for (const std::unique_ptr<CTinEdge>& e : tin.tinEdges)
    if (e->triangles.size() >= 2) tracer.TraceFromEdge(e->triangles[0], *e);
}
