// The hand-over of contour lines from the control to the display component:
// one direct interface call per point, so a million points cost
// milliseconds. Lines are built point by point, then handed over as lines
// only (no grid corners).
#include <benchmark/benchmark.h>

#include "control/zarvo_ctrl.h"
#include "platform/com/runtime.h"
#include "platform/framework/message_box.h"

namespace {

void HandOver(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int points = static_cast<int>(state.range(1));
  zfw::SetMessageBoxHandler([](std::string_view, std::string_view, UINT) { return IDOK; });
  CZarvoCtrl control;
  control.InitialRandom(100, 8, 1.0f, 0.0f);
  for (int i = 0; i < lines; ++i) {
    control.InterAddNewLine(static_cast<float>(i));
    for (int j = 0; j < points; ++j) control.InterAddPoint(-1, static_cast<float>(j), static_cast<float>(i));
  }
  for (auto _ : state) benchmark::DoNotOptimize(control.TransferLinesToDisplay(false, true));
  state.SetItemsProcessed(state.iterations() * int64_t{lines} * points);
  state.counters["points"] = static_cast<double>(int64_t{lines} * points);
}

BENCHMARK(HandOver)->Args({1000, 1000})->Args({100, 10000})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  CoInitialize(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
