// Neighbour-ring table images made by the tests: records of a count, a
// radius and the offsets, as the table file holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

inline void PutRing(std::vector<unsigned char>& image, const std::vector<std::pair<int, int>>& offsets,
                    float radius) {
  const auto put16 = [&image](int v) {
    image.push_back(static_cast<unsigned char>(v & 0xFF));
    image.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  put16(static_cast<int>(offsets.size()));
  uint32_t bits;
  std::memcpy(&bits, &radius, 4);
  for (int s = 0; s < 32; s += 8) image.push_back(static_cast<unsigned char>(bits >> s));
  for (const auto& [r, c] : offsets) {
    put16(r);
    put16(c);
  }
}

// Rings up to about reach whose radii grow by 0 to 1 cell, each holding a
// random number of random offsets within a cell of its radius, in no
// order, some more than once, many far inside the radius: a table that the
// reader accepts and in which equal distances, repeated offsets and
// offsets nearer than their ring's radius are common.
inline std::vector<unsigned char> RandomRings(std::mt19937& random, float reach) {
  std::vector<unsigned char> image;
  PutRing(image, {{0, 0}}, 0.0f);
  for (float radius = 0.0f; radius < reach;) {
    radius += static_cast<float>(random() % 5) / 4.0f;
    const int bound = static_cast<int>(radius) + 1;
    const double limit = (static_cast<double>(radius) + 1.0) * (static_cast<double>(radius) + 1.0);
    std::vector<std::pair<int, int>> offsets;
    for (unsigned n = random() % static_cast<unsigned>(20 * radius + 3); n > 0; --n) {
      const int r = static_cast<int>(random() % static_cast<unsigned>(2 * bound + 1)) - bound;
      const int c = static_cast<int>(random() % static_cast<unsigned>(2 * bound + 1)) - bound;
      if (r * r + c * c <= limit) offsets.push_back({r, c});
    }
    PutRing(image, offsets, radius);
  }
  return image;
}
