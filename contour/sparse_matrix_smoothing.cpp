// The weighted 3 × 3 mean that smooths the values of a sparse matrix before
// it is contoured; only the neighbours that hold values take part.
#include <algorithm>

#include "contour/tin_contour_engine.h"

// Each pass reads a copy of the heights and writes to nodes_, so no node sees a neighbour already
// smoothed in that pass. With times at zero or below, only crude_ and kernel_ change.
void CTinContourEngine::SmoothSparseMatrix(int32_t times, int32_t crude) {
  crude_ = std::max(crude, 1);
  // A larger crude_ smooths less: at 4 the centre weighs 1.0 against 0.75 for its eight neighbours
  // together.
  kernel_ = {0.0625f, 0.125f,  0.0625f, 0.125f, 0.25f * static_cast<float>(crude_),
             0.125f,  0.0625f, 0.125f,  0.0625f};
  for (int32_t pass = 0; pass < times; ++pass) {
    std::vector<float> before(static_cast<size_t>(rows_) * cols_);
    for (size_t n = 0; n < before.size(); ++n) before[n] = nodes_[n].z;
    for (int32_t i = 0; i < rows_; ++i)
      for (int32_t j = 0; j < cols_; ++j) {
        // Written negated so that NaN is skipped too; gaps are never filled.
        if (!(before[GridIndex(i, j)] < TinMeshNode::kNoValue)) continue;
        float weights = 0.0f, sum = 0.0f;
        for (int32_t a = -1; a <= 1; ++a)
          for (int32_t b = -1; b <= 1; ++b) {
            const int32_t r = i + a, c = j + b;
            if (r < 0 || r >= rows_ || c < 0 || c >= cols_) continue;
            const float z = before[GridIndex(r, c)];
            if (!(z < TinMeshNode::kNoValue)) continue;
            const float w = kernel_[static_cast<size_t>((a + 1) * 3 + (b + 1))];
            weights += w;
            sum += w * z;
          }
        // Dividing by the weights actually met keeps borders level: a corner at crude_ 1 meets at
        // most 0.5625.
        if (weights > 0.0f) nodes_[GridIndex(i, j)].z = sum / weights + 0.001f;
      }
  }
}
