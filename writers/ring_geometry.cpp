/*
 * Measures a ring with one trapezoid sum, whether its vertices are points or two arrays, and turns
 * it by reversing the vertex order when the sign is not the wanted one.
 */
#include "writers/ring_geometry.h"

#include <algorithm>

namespace {

template <typename VertexX, typename VertexY>
double SignedAreaOf(size_t count, VertexX x, VertexY y) {
  // The unit square (0,0), (0,1), (1,1), (1,0) gets 1 from its top edge and 0 from the others:
  // clockwise.
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const size_t next = (i + 1) % count;
    sum += (x(next) - x(i)) * (y(i) + y(next)) / 2.0;
  }
  return sum;
}

}  // namespace

double RingSignedArea(const Ring& ring) {
  return SignedAreaOf(
      ring.size(), [&ring](size_t i) { return ring[i].x; }, [&ring](size_t i) { return ring[i].y; });
}

double RingSignedArea(const double* xs, const double* ys, size_t count) {
  return SignedAreaOf(count, [xs](size_t i) { return xs[i]; }, [ys](size_t i) { return ys[i]; });
}

bool MustReverse(double signedArea, RingTurn turn) {
  // An area of exactly 0 leaves the ring as it is for either turn.
  return turn == RingTurn::kClockwise ? !(signedArea >= 0.0) : signedArea > 0.0;
}

void OrientClockwise(Ring& ring) {
  if (MustReverse(RingSignedArea(ring), RingTurn::kClockwise)) std::reverse(ring.begin(), ring.end());
}

void OrientCounterClockwise(Ring& ring) {
  if (MustReverse(RingSignedArea(ring), RingTurn::kCounterClockwise)) std::reverse(ring.begin(), ring.end());
}

void AppendCoordinates(const Ring& ring, std::vector<double>& xs, std::vector<double>& ys) {
  for (const RingPoint& p : ring) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
}
