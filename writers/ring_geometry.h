// Vertex rings of polygon output: orientation and closing, shared by the
// shapefile and the TAB writers.
#pragma once

#include <cstddef>
#include <vector>

struct RingPoint {
  double x;
  double y;
};

using Ring = std::vector<RingPoint>;

// Sum over the edges, the closing edge included, of
// (x[i+1] - x[i]) * (y[i] + y[i+1]) / 2: positive for a clockwise ring when y
// grows upwards, negative for a counter-clockwise one. Without the closing
// edge the sign of an open ring would depend on where the ring lies.
double RingSignedArea(const Ring& ring);
// The same sum over the count vertices at xs and ys.
double RingSignedArea(const double* xs, const double* ys, size_t count);

// A clockwise ring is reversed unless its area is >= 0 (a NaN area reverses
// it too), a counter-clockwise one when its area is > 0.
enum class RingTurn { kClockwise, kCounterClockwise };
bool MustReverse(double signedArea, RingTurn turn);

void OrientClockwise(Ring& ring);
void OrientCounterClockwise(Ring& ring);

// Appends the first vertex again, unless sameVertex(first, last) holds: then
// the last vertex becomes the first exactly, as readers want closed rings.
template <typename SameVertex>
void CloseRing(Ring& ring, SameVertex sameVertex) {
  if (ring.empty()) return;
  if (sameVertex(ring.front(), ring.back())) {
    ring.back() = ring.front();
  } else {
    ring.push_back(ring.front());
  }
}

// Appends the ring's x and y values to the two coordinate arrays.
void AppendCoordinates(const Ring& ring, std::vector<double>& xs, std::vector<double>& ys);
