// A large sparse matrix contoured through the control: reads rows × cols
// doubles (NaN for a node without value), hands every valued node to
// AddLargeSparseMatrixPoint and runs CalculateLargeSparseMatrix, and prints
// the seconds, lines and points as JSON.
//
//   sparse_matrix_bench MATRIX ROWS COLS STEP
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "bench/bench_support.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/runtime.h"
#include "platform/framework/message_box.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s MATRIX ROWS COLS STEP\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  const auto step = static_cast<float>(std::atof(argv[4]));
  std::vector<double> values(static_cast<size_t>(rows) * cols);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(values.data()),
               static_cast<std::streamsize>(values.size() * sizeof(double)))) {
    std::fprintf(stderr, "%s: too short\n", argv[1]);
    return 1;
  }
  CoInitialize(nullptr);
  zfw::SetMessageBoxHandler([](std::string_view, std::string_view text, UINT) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return IDOK;
  });
  long points = 0;
  int lines = 0;
  double seconds = 0;
  {
    CZarvoCtrl control;
    const auto start = bench::Clock::now();
    control.InitialLargeSparseMatrix(rows, cols, 0, static_cast<float>(cols - 1), 0,
                                     static_cast<float>(rows - 1), step);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const double v = values[static_cast<size_t>(r) * cols + c];
        if (!std::isnan(v)) control.AddLargeSparseMatrixPoint(r, c, static_cast<float>(v));
      }
    control.CalculateLargeSparseMatrix();
    seconds = bench::SecondsSince(start);
    control.GetLineCount(&lines);
    for (int i = 0; i < lines; ++i) {
      int n = 0;
      control.GetCtrlPointCount(i, &n);
      points += n;
    }
  }
  std::printf("{\"seconds\": %.6f, \"lines\": %d, \"points\": %ld, \"peak_rss\": %ld}\n", seconds, lines,
              points, bench::PeakResidentBytes());
  CoUninitialize();
  return 0;
}
