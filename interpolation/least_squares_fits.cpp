/*
 * Fits a polynomial in one variable and a quadratic surface by least squares. The polynomial is
 * built up term by term from orthogonal polynomials, so no system has to be solved. The surface
 * goes through moment sums, normal equations and a linear solver, each step reading what the one
 * before left in the object. Both work on offsets from the mean to limit rounding.
 */
#include "interpolation/least_squares_fits.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "interpolation/gauss_solver.h"

namespace {

constexpr int kMaxPolynomialTerms = 20;
constexpr int kSurfaceTerms = 6;

// Indexes of the moment sums.
enum Sum {
  kX,
  kY,
  kXX,
  kXY,
  kYY,
  kXXX,
  kXXY,
  kXYY,
  kYYY,
  kX4,
  kX3Y,
  kX2Y2,
  kXY3,
  kY4,
  kZ,
  kXZ,
  kYZ,
  kXXZ,
  kXYZ,
  kYYZ,
  kN,
  // 21, the length of sums_ in the class; the two must change together.
  kSumCount
};

}  // namespace

// Each pass projects y on the current polynomial, adds that share to the coefficients and derives
// the next polynomial by a three-term recurrence. For (1, 3) and (3, 7) the mean is 2 and the
// passes give 5 and 2; the final shift makes 5 − 2·2 = 1, so y = 1 + 2x.
void FitOrthogonalPolynomial(std::span<const FitPair> pairs, std::span<double> coefficients, int m) {
  const int asked = std::min(m, static_cast<int>(coefficients.size()));
  if (asked <= 0) return;
  std::fill_n(coefficients.begin(), asked, 0.0);
  const size_t n = pairs.size();
  const int terms = std::min({asked, static_cast<int>(std::min<size_t>(n, kMaxPolynomialTerms))});
  if (terms <= 0) return;

  double xMean = 0.0;
  for (const FitPair& p : pairs) xMean += p.x;
  xMean /= static_cast<double>(n);

  // Values of P(j−1) and P(j) at the points, and both as coefficients of
  // powers of z = x − x̄.
  std::vector<double> previous(n, 0.0), current(n, 1.0);
  std::vector<double> previousPoly(static_cast<size_t>(terms), 0.0),
      currentPoly(static_cast<size_t>(terms), 0.0);
  currentPoly[0] = 1.0;
  double previousNorm = 0.0;
  for (int j = 0; j < terms; ++j) {
    double norm = 0.0, projection = 0.0, moment = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double p = current[i];
      norm += p * p;
      projection += pairs[i].y * p;
      moment += (pairs[i].x - xMean) * p * p;
    }
    // A polynomial that vanishes on every point carries nothing.
    const double c = norm > 0.0 ? projection / norm : 0.0;
    for (int k = 0; k <= j; ++k)
      coefficients[static_cast<size_t>(k)] += c * currentPoly[static_cast<size_t>(k)];
    // Leaves before the recurrence, which would write nextPoly past its last term.
    if (j + 1 == terms) break;
    const double alpha = norm > 0.0 ? moment / norm : 0.0;
    // 0 in the first pass, which has no earlier polynomial.
    const double beta = previousNorm > 0.0 ? norm / previousNorm : 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double next = (pairs[i].x - xMean - alpha) * current[i] - beta * previous[i];
      previous[i] = current[i];
      current[i] = next;
    }
    std::vector<double> nextPoly(static_cast<size_t>(terms), 0.0);
    for (int k = 0; k <= j; ++k) {
      const size_t u = static_cast<size_t>(k);
      // Multiplying by z moves each coefficient up one power.
      nextPoly[u + 1] += currentPoly[u];
      nextPoly[u] -= alpha * currentPoly[u] + beta * previousPoly[u];
    }
    previousPoly = std::exchange(currentPoly, std::move(nextPoly));
    previousNorm = norm;
  }
  if (asked >= 2) coefficients[0] -= xMean * coefficients[1];
}

CQuadSurfaceFit::CQuadSurfaceFit(int32_t terms, int32_t points)
    : terms_(terms <= 0 || points <= 0 ? kSurfaceTerms : terms),
      points_(terms <= 0 || points <= 0 ? kSurfaceTerms : points),
      matrix_(static_cast<size_t>(terms_) * static_cast<size_t>(terms_)),
      coefficients_(static_cast<size_t>(terms_)),
      xs_(static_cast<size_t>(points_)),
      ys_(static_cast<size_t>(points_)),
      zs_(static_cast<size_t>(points_)) {}

void CQuadSurfaceFit::SetPoint(int32_t i, float x, float y, float z) {
  if (i < 0 || i >= points_) return;
  xs_[static_cast<size_t>(i)] = x;
  ys_[static_cast<size_t>(i)] = y;
  zs_[static_cast<size_t>(i)] = z;
}

// Slots that SetPoint never filled are 0 and count as points at the origin, so count should cover
// only the points set.
void CQuadSurfaceFit::AccumulateSums(int32_t count) {
  used_ = count < 0 || count > points_ ? points_ : count;
  const size_t n = static_cast<size_t>(used_);
  double xMean = 0.0, yMean = 0.0;
  for (size_t i = 0; i < n; ++i) {
    xMean += xs_[i];
    yMean += ys_[i];
  }
  xCentre_ = n ? static_cast<float>(xMean / static_cast<double>(n)) : 0.0f;
  yCentre_ = n ? static_cast<float>(yMean / static_cast<double>(n)) : 0.0f;
  float spread = 0.0f;
  for (size_t i = 0; i < n; ++i)
    spread = std::max({spread, std::fabs(xs_[i] - xCentre_), std::fabs(ys_[i] - yCentre_)});
  // Coincident points, or none, would otherwise divide by 0.
  spread_ = spread > 0.0f ? spread : 1.0f;

  std::fill(std::begin(sums_), std::end(sums_), 0.0f);
  float* s = sums_;
  for (size_t i = 0; i < n; ++i) {
    // Scaled offsets lie in −1 to 1, so fourth powers stay small: x of 100, 102 and 104 with
    // spread 2 become −1, 0 and 1.
    const float x = (xs_[i] - xCentre_) / spread_, y = (ys_[i] - yCentre_) / spread_, z = zs_[i];
    const float xx = x * x, xy = x * y, yy = y * y;
    s[kX] += x, s[kY] += y, s[kXX] += xx, s[kXY] += xy, s[kYY] += yy;
    s[kXXX] += xx * x, s[kXXY] += xx * y, s[kXYY] += x * yy, s[kYYY] += yy * y;
    s[kX4] += xx * xx, s[kX3Y] += xx * xy, s[kX2Y2] += xx * yy, s[kXY3] += xy * yy, s[kY4] += yy * yy;
    s[kZ] += z, s[kXZ] += x * z, s[kYZ] += y * z, s[kXXZ] += xx * z, s[kXYZ] += xy * z, s[kYYZ] += yy * z;
  }
  s[kN] = static_cast<float>(n);
}

// Entry (r, c) is the sum of basis r times basis c, so xy with xy takes kX2Y2. The right side goes
// into coefficients_, replacing an earlier solution.
void CQuadSurfaceFit::BuildNormalEquations() {
  // Basis x², xy, y², x, y, 1.
  static constexpr Sum kMatrix[kSurfaceTerms][kSurfaceTerms] = {
      {kX4, kX3Y, kX2Y2, kXXX, kXXY, kXX}, {kX3Y, kX2Y2, kXY3, kXXY, kXYY, kXY},
      {kX2Y2, kXY3, kY4, kXYY, kYYY, kYY}, {kXXX, kXXY, kXYY, kXX, kXY, kX},
      {kXXY, kXYY, kYYY, kXY, kYY, kY},    {kXX, kXY, kYY, kX, kY, kN}};
  static constexpr Sum kRight[kSurfaceTerms] = {kXXZ, kXYZ, kYYZ, kXZ, kYZ, kZ};
  const int t = std::min(terms_, kSurfaceTerms);
  for (int r = 0; r < t; ++r) {
    for (int c = 0; c < t; ++c) matrix_[static_cast<size_t>(r * terms_ + c)] = sums_[kMatrix[r][c]];
    coefficients_[static_cast<size_t>(r)] = sums_[kRight[r]];
  }
}

// Solves on a copy, so matrix_ survives. coefficients_ holds the right side before and the
// solution after, so BuildNormalEquations must run before each Solve.
bool CQuadSurfaceFit::Solve() {
  std::vector<float> a = matrix_;
  return SolveLinearSystem(a, coefficients_, terms_) == 1;
}

// The coefficients belong to scaled offsets, so x and y get the centre and spread of the last
// AccumulateSums; after another one, build and solve again.
float CQuadSurfaceFit::Evaluate(float x, float y) const {
  if (coefficients_.size() < kSurfaceTerms) return 0.0f;
  const float* c = coefficients_.data();
  const float u = (x - xCentre_) / spread_, v = (y - yCentre_) / spread_;
  return (c[1] * v + c[3]) * u + c[2] * v * v + c[0] * u * u + c[4] * v + c[5];
}
