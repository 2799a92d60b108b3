// The frame area of n adjacent square frames in a row (borders), built by
// the first point-in-frame question, and a thousand questions after it:
//   frames_bench <frames>...
// One line per count: the seconds to the first answer, for the next
// thousand, and the answer count inside.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "components/display/display_server.h"
#include "platform/com/runtime.h"

int main(int argc, char** argv) {
  CoInitialize(nullptr);
  ComPtr<IDisplayServer> display;
  if (CoCreateInstance(CLSID_DisplayServer, nullptr, CLSCTX_ALL, IID_IDisplayServer, display.ReceiveVoid()) !=
      S_OK) {
    std::fprintf(stderr, "%s\n", ZcomLastError().c_str());
    return 2;
  }
  for (int a = 1; a < argc; ++a) {
    const int n = std::atoi(argv[a]);
    display->InitializeFrames();
    for (int i = 0; i < n; ++i) {
      display->AddNewFrame(1);
      for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i + 1, 0}, std::pair{i + 1, 1}, std::pair{i, 1}})
        display->AddFrameControlPoint(x, y);
    }
    const auto start = bench::Clock::now();
    int32_t inside = 0;
    display->PointInFrames(0.5f, 0.5f, -1, &inside);
    const double first = bench::SecondsSince(start);
    const auto more = bench::Clock::now();
    int32_t count = inside;
    for (int q = 0; q < 1000; ++q) {
      display->PointInFrames(static_cast<float>(q % n) + 0.25f, 0.5f, -1, &inside);
      count += inside;
    }
    std::printf("%6d frames: first answer %.3f s, 1000 more %.4f s, %d inside\n", n, first,
                bench::SecondsSince(more), count);
  }
  display.Reset();
  CoUninitialize();
  return 0;
}
