// The gridding methods that solve one small system per empty node over the
// samples that the ring neighbour search gathers: ordinary kriging, CFPAI
// and the local thin-plate spline. Nodes whose system is singular wait in a
// list and are repaired from their neighbours at the end.
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "interpolation/least_squares_fits.h"
#include "interpolation/lu_solver.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_neighbours.h"
#include "interpolation/ring_search.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// Entries beyond this make a local spline fit suspect.
constexpr float kLargestSplineWeight = 10000.0f;

// A node's estimate, or none when its system is singular.
using NodeEstimate = std::optional<double>;

// Beyond this, the system of every node costs as much as one over all
// samples.
constexpr int32_t kMaxNodeNeighbours = 256;

// Lowers nearPointCount to the sample count; false, with a message naming
// the method, when even that leaves more neighbours than a node's system
// can take.
bool ClampNearCount(CRandomInterpolator& s, const char* method) {
  s.nearPointCount = std::min(s.nearPointCount, static_cast<int32_t>(s.samples.size()));
  if (s.nearPointCount <= kMaxNodeNeighbours) return true;
  AfxMessageBox(FormatC("%s: %d neighbours per node are too many; the system of a node takes at most %d.",
                        method, s.nearPointCount, kMaxNodeNeighbours));
  return false;
}

// estimate(row, col) for every node without a sample, row by row; the
// singular ones are repaired afterwards.
template <class Estimate>
void EstimateEmptyNodes(CRandomInterpolator& s, Estimate estimate) {
  std::vector<FailedCell> failed;
  for (int r = 0; r < s.rowCount; ++r)
    for (int c = 0; c < s.colCount; ++c) {
      if (SampleOnNode(s.nodeCells, r, c)) continue;
      const NodeEstimate v = estimate(r, c);
      if (v)
        s.nodeRows(r, c).z = *v;
      else
        failed.push_back({r, c});
    }
  if (!failed.empty()) RepairFailedCells(s.nodeRows, failed);
}

// The nearest nearPointCount samples of node (row, col); empty after the
// message "indexlist error" when the ring table holds no ring.
std::vector<int32_t> NearestSamples(const CRandomInterpolator& s, const WholeRingSearch& search, int row,
                                    int col, bool truncate) {
  std::vector<int32_t> list;
  if (!search.Find(row, col, s.nearPointCount, list)) {
    AfxMessageBox("indexlist error");
    return list;
  }
  if (truncate) TruncateNeighbours(list, s.nearPointCount);
  return list;
}

// The node-to-sample distance with dx in 4-byte reals.
double NodeDistance(const CGridNode& node, const CRandomPoint& sample) {
  const float dx = static_cast<float>(node.x - sample.x);
  const double dy = node.y - sample.y;
  return std::sqrt(dy * dy + static_cast<double>(dx) * dx);
}

// The slope of the straight semivariogram through the pairs (node-to-
// sample distance, half the squared difference of the node's current value
// and the sample's), in order of growing distance.
double FitSemivariogram(const CGridNode& node, const SampleList& samples, const std::vector<int32_t>& list) {
  std::vector<FitPair> pairs;
  for (const int32_t i : list) {
    const CRandomPoint& p = *samples[static_cast<size_t>(i)];
    const float dx = static_cast<float>(node.x - p.x), dy = static_cast<float>(node.y - p.y);
    const double difference = node.z - p.z;
    pairs.push_back({std::sqrt(dx * dx + dy * dy), 0.5 * difference * difference});
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const FitPair& a, const FitPair& b) { return a.x < b.x; });
  double coefficients[2] = {};
  FitOrthogonalPolynomial(pairs, coefficients, 2);
  return coefficients[1];
}

NodeEstimate KrigingAt(const CRandomInterpolator& s, const WholeRingSearch& search, int row, int col) {
  const std::vector<int32_t> list = NearestSamples(s, search, row, col, true);
  if (list.empty()) return 0.0;
  const CGridNode& node = s.nodeRows(row, col);
  const float a = static_cast<float>(FitSemivariogram(node, s.samples, list));
  const size_t k = list.size(), n = k + 1;
  std::vector<double> matrix(n * n, 0.0), rhs(n, 0.0);
  for (size_t i = 0; i < k; ++i) {
    rhs[i] = a * static_cast<float>(NodeDistance(node, *s.samples[static_cast<size_t>(list[i])]));
    matrix[i * n + k] = matrix[k * n + i] = 1.0;
    for (size_t j = i + 1; j < k; ++j)
      matrix[i * n + j] = matrix[j * n + i] = a * SampleDistance(s.samples, list[i], list[j]);
  }
  rhs[k] = 1.0;
  const std::vector<double> w = SolveByLU<double>(matrix, rhs);
  if (w.empty()) return std::nullopt;
  double value = 0.0;
  for (size_t i = 0; i < k; ++i) value += w[i] * s.samples[static_cast<size_t>(list[i])]->z;
  return value;
}

NodeEstimate CFPAIAt(const CRandomInterpolator& s, const WholeRingSearch& search, int row, int col) {
  const std::vector<int32_t> list = NearestSamples(s, search, row, col, true);
  if (list.empty()) return 0.0;
  const float power = s.Power;
  const size_t k = list.size();
  std::vector<double> matrix(k * k), rhs(k);
  for (size_t i = 0; i < k; ++i) {
    rhs[i] = s.samples[static_cast<size_t>(list[i])]->z;
    for (size_t j = i; j < k; ++j)
      matrix[i * k + j] = matrix[j * k + i] = std::pow(SampleDistance(s.samples, list[i], list[j]), power);
  }
  const std::vector<double> w = SolveByLU<double>(matrix, rhs);
  if (w.empty()) return std::nullopt;
  const CGridNode& node = s.nodeRows(row, col);
  double value = 0.0;
  for (size_t i = 0; i < k; ++i) {
    const CRandomPoint& p = *s.samples[static_cast<size_t>(list[i])];
    const float dx = static_cast<float>(node.x - p.x), dy = static_cast<float>(node.y - p.y);
    value += w[i] * std::pow(dy * dy + dx * dx, power / 2.0f);
  }
  return value;
}

// Kriging and CFPAI: every empty node. Memory that runs out at a node ends
// the method there with `exhausted`'s message: the nodes not reached keep
// what the bin grid gave them.
template <class Estimate, class Exhausted>
bool GridByNodeSystems(CRandomInterpolator& s, const char* method, Estimate estimate, Exhausted exhausted) {
  s.AttachCompactBinGrid();
  if (!ClampNearCount(s, method)) return false;
  try {
    const WholeRingSearch search(CircleCellTable(), s.nodeCells);
    EstimateEmptyNodes(s, [&](int r, int c) { return estimate(s, search, r, c); });
  } catch (const std::bad_alloc&) {
    AfxMessageBox(exhausted());
  }
  return true;
}

}  // namespace

bool CRandomInterpolator::GridByKrigingOK() {
  return GridByNodeSystems(*this, "ordinary kriging", KrigingAt,
                           [this] { return FormatC("king N %d %d", nearPointCount + 1, nearPointCount); });
}

bool CRandomInterpolator::GridByCFPAI() {
  return GridByNodeSystems(*this, "CFPAI", CFPAIAt, [] {
    return std::string("CFPAI: there is not enough memory for the system of a node; gridding ended there.");
  });
}

bool CRandomInterpolator::GridByLocalTPSpline() {
  const float range =
      std::sqrt(static_cast<float>((xMax - xMin) * (xMax - xMin) + (yMax - yMin) * (yMax - yMin)));
  const float smoothing = SplineFai;
  AttachCompactBinGrid();
  if (!ClampNearCount(*this, "local thin-plate spline")) return false;
  const float x0 = static_cast<float>(xMin), y0 = static_cast<float>(yMin);
  std::vector<float> matrix, rhs;
  const WholeRingSearch search(CircleCellTable(), nodeCells);
  EstimateEmptyNodes(*this, [&](int r, int c) -> NodeEstimate {
    const std::vector<int32_t> list = NearestSamples(*this, search, r, c, false);
    std::vector<SplinePoint> points;
    for (const int32_t i : list) {
      const CRandomPoint& p = *samples[static_cast<size_t>(i)];
      points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    const CGridNode& node = nodeRows(r, c);
    NodeEstimate value;
    for (int attempt = 0; attempt <= kMaxSplineRetries; ++attempt) {
      bool customised = false;
      const SplineKernelFunction kernel = HostKernel(splineDistanceEvent, SplineFai, customised);
      BuildTPSSystem(points, matrix, rhs, x0, y0, range, kernel);
      const std::vector<float> w = SolveByLU<float>(matrix, rhs);
      if (w.empty()) {
        value.reset();
        break;
      }
      value = EvaluateTPSAt(w, static_cast<float>(node.x), static_cast<float>(node.y), points, x0, y0, range,
                            kernel);
      const bool suspect = std::any_of(w.begin(), w.end(), [](float v) { return v > kLargestSplineWeight; });
      if (!suspect || !customised) break;
      SplineFai += 0.05f;
    }
    SplineFai = smoothing;
    return value;
  });
  return true;
}
