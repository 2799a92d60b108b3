#include "writers/ring_geometry.h"

#include <algorithm>

double RingSignedArea(const Ring& ring) {
  double sum = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const RingPoint& a = ring[i];
    const RingPoint& b = ring[(i + 1) % ring.size()];
    sum += (b.x - a.x) * (a.y + b.y) / 2.0;
  }
  return sum;
}

void OrientClockwise(Ring& ring) {
  if (!(RingSignedArea(ring) >= 0.0)) std::reverse(ring.begin(), ring.end());
}

void OrientCounterClockwise(Ring& ring) {
  if (RingSignedArea(ring) > 0.0) std::reverse(ring.begin(), ring.end());
}

void AppendCoordinates(const Ring& ring, std::vector<double>& xs, std::vector<double>& ys) {
  for (const RingPoint& p : ring) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
}
