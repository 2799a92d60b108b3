// Labels a mask file of rows × cols bytes (non-zero = set) in one
// neighbourhood and prints, as JSON, the seconds of making the grid and
// marking its cells, of marking and labelling, and of listing the groups'
// cells (done when a group's cells are first read), the number of groups
// and a checksum of the group numbers.
//
//   connected_domain_bench MASK ROWS COLS MODE   (MODE 0 eight, 1 edge, 2 corner neighbours)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "analysis/connected_domain.h"
#include "bench/bench_support.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s MASK ROWS COLS MODE\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]), mode = std::atoi(argv[4]);
  std::vector<char> mask(static_cast<size_t>(rows) * cols);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.read(mask.data(), static_cast<std::streamsize>(mask.size()))) {
    std::fprintf(stderr, "%s: too short\n", argv[1]);
    return 1;
  }
  const auto start = bench::Clock::now();
  CConnectedDomain domain(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (mask[static_cast<size_t>(r) * cols + c]) domain.SetCell(r, c);
  const double marked = bench::SecondsSince(start);
  domain.Search(static_cast<CConnectedDomain::Neighbourhood>(mode));
  const double seconds = bench::SecondsSince(start);
  const auto listingStart = bench::Clock::now();
  int32_t row = 0, col = 0;
  domain.GroupCell(0, 0, &row, &col);
  const double listing = bench::SecondsSince(listingStart);
  long long checksum = 0;
  for (int r = 0; r < rows; r += 7)
    for (int c = 0; c < cols; c += 5) checksum += domain.GetGroupIndex(r, c) + 1;
  std::printf(
      "{\"seconds\": %.6f, \"marking\": %.6f, \"listing\": %.6f, \"groups\": %d, \"checksum\": %lld, "
      "\"peak_rss\": %ld}\n",
      seconds, marked, listing, domain.GroupCount() - 1, checksum, bench::PeakResidentBytes());
  return 0;
}
