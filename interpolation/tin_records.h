// Records of the triangulated irregular network (method code 5): triangles
// over three samples, the edges that join pairs of samples with the level
// crossings found on them, and the ear candidates with which a closed ring
// of samples is filled with triangles.
//
// Invariants: a triangle's corners are distinct and in ascending sample
// position (index); an edge's ends likewise, and its triangle list holds
// each triangle at most once. Triangles and edges belong to the
// interpolator's lists; samples and the records here only refer to them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/numeric_helpers.h"
#include "core/random_point.h"

class CTinEdge;

// The plane in which the network's 4-byte geometry runs: positions shifted
// to the samples' minimum and, for samples closer together than the
// geometry's absolute tolerances can tell apart, scaled up evenly. Every
// decision (areas, circles, lattice labels) is taken there; what the host
// reads back is the samples' own world position.
struct TinFrame {
  double x0 = 0.0;
  double y0 = 0.0;
  double scale = 1.0;

  PointF Of(double x, double y) const {
    return {static_cast<float>((x - x0) * scale), static_cast<float>((y - y0) * scale)};
  }
  PointF Of(const CGridNode& p) const { return Of(p.x, p.y); }
};

class CTinTriangle {
 public:
  // The three samples must be distinct; registering appends the triangle to
  // the triangle list of each corner.
  CTinTriangle(CRandomPoint* p, CRandomPoint* q, CRandomPoint* r, bool registerWithCorners);

  void SetEdge(CTinEdge* edge, int slot) { edges[slot] = edge; }
  bool HasCorners(const CRandomPoint* p, const CRandomPoint* q, const CRandomPoint* r) const;

  std::array<CRandomPoint*, 3> corners{};
  // Slot 0 corner0–corner1, slot 1 corner1–corner2, slot 2 corner2–corner0.
  std::array<CTinEdge*, 3> edges{};
  int32_t index = 0;
  uint8_t removalMark = 0;
};

struct TinCrossing {
  float level = 0.0f;
  uint8_t used = 0;
};

class CTinEdge {
 public:
  // Also registers p and q as each other's neighbours.
  CTinEdge(CRandomPoint* p, CRandomPoint* q);

  void AddTriangle(CTinTriangle* triangle);

  CRandomPoint* a = nullptr;
  CRandomPoint* b = nullptr;
  std::vector<CTinTriangle*> triangles;
  int32_t index = 0;
  uint8_t crossedCount = 0;
  std::vector<TinCrossing> crossings;
};

using TinTriangleList = std::vector<std::unique_ptr<CTinTriangle>>;
using TinEdgeList = std::vector<std::unique_ptr<CTinEdge>>;

// The edges of a network by their pair of ends, so that looking one up
// does not walk the edge list. A pair is held once, as the edge list does.
class TinEdgeIndex {
 public:
  void Clear() { edges_.clear(); }
  void Add(CTinEdge* edge) { edges_.emplace(Key(edge->a, edge->b), edge); }
  // The edge between p and q, in either order; nullptr when there is none.
  CTinEdge* Find(const CRandomPoint* p, const CRandomPoint* q) const;

 private:
  struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& k) const {
      const size_t h = std::hash<const void*>()(k.first);
      return h ^ (std::hash<const void*>()(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
  };
  static std::pair<const void*, const void*> Key(const CRandomPoint* p, const CRandomPoint* q) {
    const void *u = p, *v = q;
    return std::less<const void*>()(u, v) ? std::pair(u, v) : std::pair(v, u);
  }
  std::unordered_map<std::pair<const void*, const void*>, CTinEdge*, PairHash> edges_;
};

// Whether q is in p's neighbour list.
bool ContainsVertex(const CRandomPoint& p, const CRandomPoint* q);

struct CircleF {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
};
// The circle through three positions, from the meeting point of the
// perpendicular bisectors of p1p2 and p2p3; a radius that is not a number
// when the positions are collinear.
CircleF CircumCentre(PointF p1, PointF p2, PointF p3);
// Strictly inside; never for a circle that is not a number.
bool InCircle(const CircleF& circle, PointF p);

// One corner of a ring being clipped.
struct EarCandidate {
  CRandomPoint* vertex = nullptr;
  EarCandidate* next = nullptr;
  EarCandidate* prev = nullptr;
  float area = 0.0f;
  float radius2 = 0.0f;
  int32_t position = 0;
};

struct RingEntry {
  int32_t sample = -1;  // position in the sample list
  EarCandidate* candidate = nullptr;
};

// The candidates of one ring in ascending radius2 (order), and the
// candidates themselves (owned until the list goes).
struct EarList {
  std::vector<EarCandidate*> order;
  std::vector<std::unique_ptr<EarCandidate>> owned;
};

inline int RingNext(int i, int n) { return i + 1 < n ? i + 1 : 0; }
inline int RingPrev(int i, int n) { return i > 0 ? i - 1 : n - 1; }
