// What the benchmark programs share: wall-clock laps, the process's memory,
// and grids read from files of rows × cols doubles, row after row, with
// node (r, c) at x = c, y = r.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "contour/grid_contour.h"
#include "platform/framework/message_box.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The high-water mark of this program's resident memory. Not the rusage
// maximum: that one survives exec and so may be the parent's.
inline long PeakResidentBytes() {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
  }
  return kib * 1024L;
}

// Starts the high-water mark afresh from the present resident memory, so
// that the next PeakResidentBytes is the peak of what ran in between.
inline void RestartPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

inline long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The first count doubles of the file; false when it is too short.
inline bool ReadValues(const char* path, size_t count, std::vector<double>& values) {
  values.resize(count);
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(values.data()),
                                   static_cast<std::streamsize>(values.size() * sizeof(double))));
}

// Fills the engine's nodes from the file; false when it is too short.
inline bool ReadGrid(const char* path, CGridContour& engine) {
  std::vector<double> values;
  if (!ReadValues(path, static_cast<size_t>(engine.rows) * static_cast<size_t>(engine.cols), values))
    return false;
  for (int r = 0; r < engine.rows; ++r)
    for (int c = 0; c < engine.cols; ++c)
      engine.nodes(r, c).Set(r, c, c, r, values[static_cast<size_t>(r) * engine.cols + c], 1, engine.step);
  return true;
}

// Every message box goes to the standard error and is counted in *count.
inline void CountMessageBoxes(int* count) {
  zfw::SetMessageBoxHandler([count](std::string_view caption, std::string_view text, UINT) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    ++*count;
    return IDOK;
  });
}

}  // namespace bench
