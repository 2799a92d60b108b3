#include "interpolation/lu_solver.h"

// TNT's sparse-matrix header, which the LU solver does not use, does not
// compile under clang (it hands const pointers to arrays that take plain
// ones); defining its guard keeps it out.
#define TNT_SPARSE_MATRIX_CSR_H
#include <jama/jama_lu.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// A larger system takes minutes to solve and hundreds of megabytes per copy.
constexpr uint64_t kMaxDenseEquations = 4099;

}  // namespace

bool DenseSystemFits(uint64_t equations, const char* method) {
  if (equations <= kMaxDenseEquations) return true;
  AfxMessageBox(
      FormatC("%s: a system of %llu equations over all samples is too large; at most %llu can be "
              "solved. Use fewer samples or a method that works on the neighbours of each node.",
              method, static_cast<unsigned long long>(equations),
              static_cast<unsigned long long>(kMaxDenseEquations)));
  return false;
}

template <class Real>
std::vector<Real> SolveByLU(std::span<const Real> a, std::span<const Real> b) {
  const size_t n = b.size();
  if (n == 0 || a.size() != n * n) return {};
  const int size = static_cast<int>(n);
  TNT::Array2D<Real> matrix(size, size);
  Real largest = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      matrix[static_cast<int>(i)][static_cast<int>(j)] = a[i * n + j];
      largest = std::max(largest, std::fabs(a[i * n + j]));
    }
  TNT::Array1D<Real> rhs(size);
  for (size_t i = 0; i < n; ++i) rhs[static_cast<int>(i)] = b[i];

  JAMA::LU<Real> lu(matrix);
  const TNT::Array2D<Real> u = lu.getU();
  const Real tolerance = 4 * std::numeric_limits<Real>::epsilon() * largest;
  for (int i = 0; i < size; ++i)
    if (!(std::fabs(u[i][i]) > tolerance)) return {};
  const TNT::Array1D<Real> x = lu.solve(rhs);
  if (x.dim() != size) return {};
  std::vector<Real> solution(n);
  for (size_t i = 0; i < n; ++i) {
    solution[i] = x[static_cast<int>(i)];
    if (!std::isfinite(solution[i])) return {};
  }
  return solution;
}

template std::vector<float> SolveByLU(std::span<const float>, std::span<const float>);
template std::vector<double> SolveByLU(std::span<const double>, std::span<const double>);
