// zring: writes the neighbour-ring table calpre.zvx.
//
//   zring OUTPUT [REACH]
//
// Every cell offset (dr, dc) with dr² + dc² ≤ REACH² appears exactly once;
// one ring per distinct dr² + dc², rings by growing distance, the radius the
// float of the square root, the offsets of a ring in ascending (dr, dc)
// order. Ring 0 is (0, 0) alone. REACH defaults to 724 cells, the diagonal
// of a 512 × 512 grid.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

void PutInt16(std::vector<unsigned char>& out, int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  out.push_back(static_cast<unsigned char>(u & 0xFF));
  out.push_back(static_cast<unsigned char>(u >> 8));
}

void PutFloat(std::vector<unsigned char>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(bits >> shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zring OUTPUT [REACH]\n");
    return 2;
  }
  const long reach = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 724;
  if (reach < 1 || reach > 32767) {
    std::fprintf(stderr, "zring: the reach must lie between 1 and 32767 cells\n");
    return 2;
  }
  const int64_t limit = static_cast<int64_t>(reach) * reach;
  // Offsets by squared distance; iterating dr then dc keeps each ring sorted.
  std::map<int64_t, std::vector<std::pair<int16_t, int16_t>>> rings;
  for (long dr = -reach; dr <= reach; ++dr)
    for (long dc = -reach; dc <= reach; ++dc) {
      const int64_t d2 = static_cast<int64_t>(dr) * dr + static_cast<int64_t>(dc) * dc;
      if (d2 <= limit) rings[d2].emplace_back(static_cast<int16_t>(dr), static_cast<int16_t>(dc));
    }
  std::vector<unsigned char> image;
  for (const auto& [d2, offsets] : rings) {
    if (offsets.size() > 32767) {
      std::fprintf(stderr, "zring: a ring holds too many cells\n");
      return 1;
    }
    PutInt16(image, static_cast<int16_t>(offsets.size()));
    PutFloat(image, static_cast<float>(std::sqrt(static_cast<double>(d2))));
    for (const auto& [dr, dc] : offsets) {
      PutInt16(image, dr);
      PutInt16(image, dc);
    }
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(image.data(), 1, image.size(), file) != image.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "zring: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
