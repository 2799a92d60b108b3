// Least-squares fits of the gridding methods: a polynomial in one variable
// by polynomials orthogonal over the points, and the quadratic trend
// surface z = c0·x² + c1·x·y + c2·y² + c3·x + c4·y + c5.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct FitPair {
  double x;
  double y;
};

// Writes the first m coefficients of the least-squares polynomial
// y = a0 + a1·x + … through the pairs (Forsythe's orthogonal polynomials
// over x − x̄, a0 then shifted back to x; for m = 2 the line in plain x).
// At most min(m, pairs, 20) coefficients are fitted, the rest stay 0. A
// polynomial that vanishes on every point contributes 0, so pairs that all
// share one x give slope 0.
void FitOrthogonalPolynomial(std::span<const FitPair> pairs, std::span<double> coefficients, int m);

// The quadratic trend surface over up to `points` points, in 4-byte reals.
// Use: SetPoint for each point, AccumulateSums, BuildNormalEquations,
// Solve, then Evaluate. The sums are formed on the points' offsets from
// their mean divided by their spread, which keeps the normal equations of a
// small cluster far from the origin solvable in 4-byte reals; Evaluate
// takes plain coordinates.
class CQuadSurfaceFit {
 public:
  // terms or points of 0 or less make both 6.
  CQuadSurfaceFit(int32_t terms, int32_t points);
  virtual ~CQuadSurfaceFit() = default;

  int32_t Terms() const { return terms_; }
  int32_t Points() const { return points_; }

  // Point i < Points(); others are ignored.
  void SetPoint(int32_t i, float x, float y, float z);
  // The sums over the first `count` points (all when count is negative).
  void AccumulateSums(int32_t count = -1);
  void BuildNormalEquations();
  // True when the normal equations are regular: the points determine the
  // surface (six or more, not on one conic such as a line).
  bool Solve();
  float Evaluate(float x, float y) const;

 private:
  int32_t terms_;
  int32_t points_;
  int32_t used_ = 0;
  float xCentre_ = 0.0f, yCentre_ = 0.0f, spread_ = 1.0f;
  float sums_[21] = {};
  std::vector<float> matrix_;
  std::vector<float> coefficients_;
  std::vector<float> xs_, ys_, zs_;
};
