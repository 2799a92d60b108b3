// Dense linear systems in 4-byte reals by Gauss elimination with full
// pivoting.
#pragma once

#include <span>

// a: n × n entries row by row, destroyed; b: the right-hand side, replaced
// by the solution. Returns 1, or 0 after writing "fail\n" to the standard
// output when a pivot is negligible against 1.0 or against the rounding of
// the matrix's largest entry (b then holds partial results). Arrays
// shorter than n × n and n give 0 without touching them.
int SolveLinearSystem(std::span<float> a, std::span<float> b, int n);
