// A traced skeleton line: its points in world coordinates, as 4-byte reals,
// in tracing order; and the smoothing and simplification of such lines.
#pragma once

#include <vector>

struct ChainPoint {
  float x = 0.0f;
  float y = 0.0f;
};

using SkeletonChain = std::vector<ChainPoint>;

// The first point, the midpoint of every segment in order, the last point:
// n points become n + 1, and the ends stay where they were.
SkeletonChain MidpointChain(const SkeletonChain& chain);

// Removes inner points where the direction turns by less than tolerance
// radians (either way round), testing from the second-to-last point back to
// the second, each test against the chain as the removals after it left it.
// Chains of fewer than three points and the two ends stay.
void SimplifyChain(SkeletonChain& chain, float tolerance);
