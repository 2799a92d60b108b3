/*
 * Cuts closed rings of samples into triangles, one corner at a time. BuildEarCandidates makes a
 * candidate for each ring entry, and ClipEar turns the first acceptable one into a triangle,
 * unlinks it and measures its two neighbours again. Two views of the candidates must stay in step:
 * the prev and next links hold the ring, while list.order ranks the corners still in it by
 * radius2. list.owned holds the candidates themselves, including those already clipped.
 */
#include "interpolation/ear_clipping.h"

#include <algorithm>
#include <cmath>

#include "core/plane_geometry.h"

namespace {

constexpr float kAreaTolerance = 0.00001f;

struct CornerMeasures {
  float area;
  float radius2;
};

CornerMeasures MeasureCorner(const TinFrame& frame, const CRandomPoint& p, const CRandomPoint& e,
                             const CRandomPoint& n) {
  const PointF a = frame.Of(p), b = frame.Of(e), c = frame.Of(n);
  return {TriangleArea(a.x, a.y, b.x, b.y, c.x, c.y), CircumRadiusSquared(a.x, a.y, b.x, b.y, c.x, c.y)};
}

// The signed area of TriangleArea taken on the 4-byte positions in doubles:
// its 4-byte sums of trapezoids can leave thousandths over collinear
// points, which would pass the tolerance as triangles of no area.
double AreaInDoubles(PointF a, PointF b, PointF c) {
  // Signed area under the side from p to q. Summed round (0,0), (1,0), (0,1) the three sides give
  // 0, 0 and -0.5, so the sign tells the turning direction.
  const auto trapezoid = [](PointF p, PointF q) {
    return (static_cast<double>(p.y) + q.y) * (static_cast<double>(q.x) - p.x) / 2.0;
  };
  return trapezoid(c, a) + trapezoid(a, b) + trapezoid(b, c);
}

}  // namespace

int InsertByRadius(EarCandidate* candidate, float radius2, EarList& list) {
  std::vector<EarCandidate*>& order = list.order;
  auto at = order.end();
  // A radius that is not a number is never at most another; it goes last.
  if (!std::isnan(radius2))
    at = std::find_if(order.begin(), order.end(),
                      [radius2](const EarCandidate* c) { return c->radius2 >= radius2; });
  // With radii 1, 2, 3 in the list, a new 2 lands at index 1.
  return static_cast<int>(order.insert(at, candidate) - order.begin());
}

int AddCandidate(const TinFrame& frame, EarCandidate* candidate, EarList& list) {
  const CornerMeasures m =
      MeasureCorner(frame, *candidate->prev->vertex, *candidate->vertex, *candidate->next->vertex);
  candidate->area = m.area;
  candidate->radius2 = m.radius2;
  return InsertByRadius(candidate, m.radius2, list);
}

void RemoveFromRing(const EarCandidate* p, const EarCandidate* e, const EarCandidate* n, EarList& list) {
  int removed = 0;
  // Walking backwards keeps the indexes still to be visited valid after an erase.
  for (size_t i = list.order.size(); i-- > 0 && removed < 3;) {
    const EarCandidate* c = list.order[i];
    if (c == p || c == e || c == n) {
      list.order.erase(list.order.begin() + static_cast<std::ptrdiff_t>(i));
      ++removed;
    }
  }
}

bool IsNewTriangle(const TinFrame& frame, const CRandomPoint* a, const CRandomPoint* b,
                   const CRandomPoint* c) {
  // This also ends the clipping: with two candidates left, a corner's prev and next are the same
  // sample.
  if (a == b || b == c || a == c) return false;
  if (std::fabs(AreaInDoubles(frame.Of(*a), frame.Of(*b), frame.Of(*c))) < kAreaTolerance) return false;
  return std::none_of(a->triangles.begin(), a->triangles.end(),
                      [&](const CTinTriangle* t) { return t->HasCorners(a, b, c); });
}

bool MakeTriangle(const TinFrame& frame, CRandomPoint* a, CRandomPoint* b, CRandomPoint* c,
                  TinTriangleList& triangles) {
  if (!IsNewTriangle(frame, a, b, c)) return false;
  triangles.push_back(std::make_unique<CTinTriangle>(a, b, c, true));
  return true;
}

bool ClipEar(const TinFrame& frame, EarList& list, TinTriangleList& triangles, int orientation) {
  const auto ear = std::find_if(list.order.begin(), list.order.end(), [&](const EarCandidate* e) {
    return MatchesOrientation(e->area, orientation) &&
           IsNewTriangle(frame, e->prev->vertex, e->vertex, e->next->vertex);
  });
  if (ear == list.order.end()) return false;
  EarCandidate* e = *ear;
  EarCandidate* prev = e->prev;
  EarCandidate* next = e->next;
  // The result can be ignored, as the search above has just passed these same corners through
  // IsNewTriangle.
  MakeTriangle(frame, prev->vertex, e->vertex, next->vertex, triangles);
  // Relinking comes first because AddCandidate measures from the links. Clipping B from ring A B C
  // D leaves A measured over D, A, C and C over A, C, D. Both old entries must go before the new
  // ones are added, or they would be listed twice with stale ranks.
  prev->next = next;
  next->prev = prev;
  RemoveFromRing(prev, e, next, list);
  AddCandidate(frame, prev, list);
  AddCandidate(frame, next, list);
  return true;
}

void BuildEarCandidates(const TinFrame& frame, const SampleList& samples, std::vector<RingEntry>& ring,
                        EarList& list) {
  const int n = static_cast<int>(ring.size());
  const auto sampleAt = [&](int i) -> CRandomPoint& { return *samples[ring[i].sample]; };
  for (int i = 0; i < n; ++i) {
    // Measured from the ring entries, since the links AddCandidate needs are not set yet.
    const CornerMeasures m =
        MeasureCorner(frame, sampleAt(RingPrev(i, n)), sampleAt(i), sampleAt(RingNext(i, n)));
    auto candidate = std::make_unique<EarCandidate>();
    candidate->vertex = &sampleAt(i);
    candidate->area = m.area;
    candidate->radius2 = m.radius2;
    candidate->position = i;
    // The candidate belongs to list, so this pointer is good only while list lives.
    ring[i].candidate = candidate.get();
    InsertByRadius(candidate.get(), m.radius2, list);
    list.owned.push_back(std::move(candidate));
  }
  // A second pass, because a corner's next candidate does not exist while the first is running.
  for (EarCandidate* c : list.order) {
    c->prev = ring[RingPrev(c->position, n)].candidate;
    c->next = ring[RingNext(c->position, n)].candidate;
  }
}

void ClipRing(const TinFrame& frame, const SampleList& samples, std::vector<RingEntry>& ring,
              TinTriangleList& triangles, int orientation) {
  EarList list;
  BuildEarCandidates(frame, samples, ring, list);
  // Each success takes one corner out of the ring, so the loop ends; a ring of five gives at most
  // three triangles.
  while (ClipEar(frame, list, triangles, orientation)) {
  }
}
