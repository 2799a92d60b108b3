// Thins a mask read from a file of rows × cols bytes (non-zero: set), row
// after row, as MatMorpCalSkeleton does, several times on fresh grids, and
// prints the times of the thinning alone and the skeleton's cell count as
// JSON.
//
//   morphology_bench MASK ROWS COLS REPEATS [SKELETON]
//
// With SKELETON the last skeleton is written there, in the mask's layout.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "analysis/morphology_matrix.h"
#include "bench/bench_support.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s MASK ROWS COLS REPEATS [SKELETON]\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]), repeats = std::max(1, std::atoi(argv[4]));
  std::vector<char> mask(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.read(mask.data(), static_cast<std::streamsize>(mask.size()))) {
    std::fprintf(stderr, "%s: cannot read %zu bytes\n", argv[1], mask.size());
    return 1;
  }
  std::vector<double> seconds;
  long cells = 0;
  std::vector<char> skeleton(mask.size());
  for (int k = 0; k < repeats; ++k) {
    CMorphologyMatrix matrix(rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (mask[static_cast<size_t>(r) * cols + c]) matrix.SetItemTo1(r, c);
    const auto start = bench::Clock::now();
    matrix.CalSkeleton(false);
    seconds.push_back(bench::SecondsSince(start));
    cells = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        skeleton[static_cast<size_t>(r) * cols + c] = static_cast<char>(matrix.Item(r, c));
        cells += matrix.Item(r, c);
      }
  }
  if (argc > 5)
    std::ofstream(argv[5], std::ios::binary)
        .write(skeleton.data(), static_cast<std::streamsize>(skeleton.size()));
  std::sort(seconds.begin(), seconds.end());
  std::printf("{\"best\": %.6f, \"median\": %.6f, \"cells\": %ld, \"peak\": %ld}\n", seconds.front(),
              seconds[seconds.size() / 2], cells, bench::PeakResidentBytes());
  return 0;
}
