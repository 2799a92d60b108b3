// Dense linear systems by LU decomposition with partial pivoting, in
// 4-byte or 8-byte reals.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Solves a·x = b for the n × n matrix a (row by row, n = b.size()). Empty
// when the system is singular: a pivot that is 0 or lost in the rounding of
// the matrix's largest entry, or a solution that is not finite. Empty for
// an empty system too.
template <class Real>
std::vector<Real> SolveByLU(std::span<const Real> a, std::span<const Real> b);

extern template std::vector<float> SolveByLU(std::span<const float>, std::span<const float>);
extern template std::vector<double> SolveByLU(std::span<const double>, std::span<const double>);

// Whether a dense system of this many equations may be built and solved:
// its matrix grows with the square and its solution with the cube of the
// count. A message naming the method and the limit when not.
bool DenseSystemFits(uint64_t equations, const char* method);
