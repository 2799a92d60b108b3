/*
 * Builds the triangle and edge records of the network and answers lookups on them. Constructing a
 * record also writes into the samples: an edge fills both ends' neighbour lists, and a triangle
 * can add itself to its corners' triangle lists. The circle functions need no records and work on
 * plain positions.
 */
#include "interpolation/tin_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/plane_geometry.h"

CTinTriangle::CTinTriangle(CRandomPoint* p, CRandomPoint* q, CRandomPoint* r, bool registerWithCorners)
    : corners{p, q, r} {
  // Samples with index 7, 2 and 5 are stored as 2, 5, 7, which makes slot 0 the edge 2–5, slot 1
  // 5–7 and slot 2 7–2.
  std::sort(corners.begin(), corners.end(),
            [](const CRandomPoint* u, const CRandomPoint* v) { return u->index < v->index; });
  if (registerWithCorners)
    for (CRandomPoint* c : corners) c->triangles.push_back(this);
}

bool CTinTriangle::HasCorners(const CRandomPoint* p, const CRandomPoint* q, const CRandomPoint* r) const {
  const auto has = [this](const CRandomPoint* s) {
    return std::find(corners.begin(), corners.end(), s) != corners.end();
  };
  return has(p) && has(q) && has(r);
}

CTinEdge::CTinEdge(CRandomPoint* p, CRandomPoint* q) : a(p), b(q) {
  if (b->index < a->index) std::swap(a, b);
  // Neighbours are appended unchecked, so a second edge over the same pair would list each end
  // twice.
  p->neighbours.push_back(q);
  q->neighbours.push_back(p);
}

void CTinEdge::AddTriangle(CTinTriangle* triangle) {
  if (std::find(triangles.begin(), triangles.end(), triangle) == triangles.end())
    triangles.push_back(triangle);
}

CTinEdge* TinEdgeIndex::Find(const CRandomPoint* p, const CRandomPoint* q) const {
  const auto it = edges_.find(Key(p, q));
  return it == edges_.end() ? nullptr : it->second;
}

bool ContainsVertex(const CRandomPoint& p, const CRandomPoint* q) {
  return std::find(p.neighbours.begin(), p.neighbours.end(), q) != p.neighbours.end();
}

CircleF CircumCentre(PointF p1, PointF p2, PointF p3) {
  const LineEquation l1 = PerpendicularBisector(0.5, p1.x, p1.y, p2.x, p2.y);
  const LineEquation l2 = PerpendicularBisector(0.5, p2.x, p2.y, p3.x, p3.y);
  const bool parallel =
      (l1.vertical && l2.vertical) || (!l1.vertical && !l2.vertical && l1.slope == l2.slope);
  if (parallel) return {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
  const LinePoint c = IntersectLineEquations(l1, l2);
  CircleF circle{static_cast<float>(c.x), static_cast<float>(c.y), 0.0f};
  // Measured from the centre already rounded to float, as InCircle does, so p1 itself does not
  // count as inside.
  circle.radius = PointDistance(circle.x, circle.y, p1.x, p1.y, true);
  return circle;
}

bool InCircle(const CircleF& circle, PointF p) {
  return PointDistance(circle.x, circle.y, p.x, p.y, true) < circle.radius;
}
