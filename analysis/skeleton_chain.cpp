/*
 * Smooths a chain through its midpoints and drops nearly straight points, keeping both end points
 * in each case.
 */
#include "analysis/skeleton_chain.h"

#include <algorithm>
#include <cmath>

#include "core/numeric_helpers.h"

SkeletonChain MidpointChain(const SkeletonChain& chain) {
  if (chain.empty()) return {};
  SkeletonChain smooth;
  smooth.reserve(chain.size() + 1);
  smooth.push_back(chain.front());
  // Points at x = 0, 2, 4 become 0, 1, 3, 4, one more than before.
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    smooth.push_back({(chain[i].x + chain[i + 1].x) / 2.0f, (chain[i].y + chain[i + 1].y) / 2.0f});
  smooth.push_back(chain.back());
  return smooth;
}

void SimplifyChain(SkeletonChain& chain, float tolerance) {
  // Also keeps size() - 2 below from wrapping.
  if (chain.size() < 3) return;
  const float full = 6.283185307f;
  // The points kept so far, from the last one backwards: the top is the
  // successor of the point under test.
  SkeletonChain kept{chain.back()};
  for (size_t j = chain.size() - 2; j >= 1; --j) {
    const ChainPoint& before = chain[j - 1];
    const ChainPoint& at = chain[j];
    const ChainPoint& after = kept.back();
    // Directions of 0.01 and 6.27 differ by 6.26 yet bend by only about 0.02, hence the second
    // test against a full turn.
    const float d = std::fabs(DirectionAngle(before.x, before.y, at.x, at.y) -
                              DirectionAngle(at.x, at.y, after.x, after.y));
    if (!(d < tolerance || d > full - tolerance)) kept.push_back(at);
  }
  kept.push_back(chain.front());
  std::reverse(kept.begin(), kept.end());
  chain = std::move(kept);
}
