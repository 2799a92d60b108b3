// Training epochs per second on 10,000 samples of a smooth 2-D function with
// one hidden layer of 20 units: through the control (samples added one by
// one, sorted, written, and every epoch's event fired at a host sink and the
// messages pumped), and with FANN called directly on the training file the
// control wrote. Both train the same number of epochs with a goal that is
// never met.
//
//   network_bench [control|direct|both] [epochs]
#include <floatfann.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "../bench_support.h"
#include "control/zarvo_ctrl.h"
#include "control/zarvo_ids.h"
#include "platform/com/connection_point.h"
#include "platform/com/runtime.h"
#include "platform/framework/control_module.h"
#include "platform/framework/message_box.h"
#include "tests/support/event_sink.h"

namespace {

constexpr int kSide = 100;  // 100 × 100 samples
constexpr int kHidden = 20;

// A host's sink that counts the epochs it is told of and notes when the
// first and the last came.
struct CountingSink final : EventSinkBase {
  long epochs = 0;
  bench::Clock::time_point first, last;
  CountingSink() : EventSinkBase(DIID__DZarvoEvents) {}
  void OnEvent(DISPID, DISPPARAMS*) override {
    last = bench::Clock::now();
    if (++epochs == 1) first = last;
  }
};

struct Timing {
  double whole = 0;  // the whole training, set-up included
  double loop = 0;   // from the end of epoch 1 to the end of the last epoch
};

// ANNBPTrain: the sort, the files, the network, the epochs.
Timing TrainThroughTheControl(int epochs) {
  CountingSink sink;
  CZarvoCtrl control;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (FAILED(control.FindConnectionPoint(DIID__DZarvoEvents, point.Receive())) ||
      FAILED(point->Advise(&sink, &cookie)))
    std::fprintf(stderr, "the sink could not be advised\n");
  control.ANNBPInitialize(2, 1, epochs, 0.7f, -1.0f);
  control.ANNBPAddMaskLayerCount(kHidden);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      const float x = c * 0.05f, y = r * 0.05f;
      control.ANNBPAddNewSample();
      control.ANNBPAddInputItem(0, x);
      control.ANNBPAddInputItem(1, y);
      control.ANNBPAddOutputItem(0, 100 + 40 * std::sin(x) * std::cos(y));
    }
  const auto start = bench::Clock::now();
  control.ANNBPTrain();
  const double whole = bench::SecondsSince(start);
  if (sink.epochs != epochs) std::fprintf(stderr, "the sink saw %ld epochs, not %d\n", sink.epochs, epochs);
  return {whole, std::chrono::duration<double>(sink.last - sink.first).count()};
}

// FANN reading the control's training file and training on it.
Timing TrainDirectly(int epochs, const std::string& file) {
  const auto start = bench::Clock::now();
  fann_train_data* data = fann_read_train_from_file(file.c_str());
  if (!data) return {};
  const unsigned layers[] = {2, kHidden, 1};
  fann* network = fann_create_standard_array(3, layers);
  fann_set_learning_rate(network, 0.7f);
  fann_set_activation_function_hidden(network, FANN_SIGMOID_SYMMETRIC);
  fann_set_activation_function_output(network, FANN_SIGMOID_SYMMETRIC);
  bench::Clock::time_point first;
  for (int i = 0; i < epochs; ++i) {
    fann_train_epoch(network, data);
    if (fann_desired_error_reached(network, -1.0f) == 0) break;
    if (i == 0) first = bench::Clock::now();
  }
  const Timing timing{bench::SecondsSince(start),
                      std::chrono::duration<double>(bench::Clock::now() - first).count()};
  fann_destroy(network);
  fann_destroy_train(data);
  return timing;
}

void Report(const char* name, int epochs, const Timing& t) {
  std::fprintf(stderr, "%s: %d epochs in %.3f s (%.1f epochs/s); epochs 2 to %d: %.1f epochs/s\n", name,
               epochs, t.whole, epochs / t.whole, epochs, (epochs - 1) / t.loop);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "both";
  const int epochs = argc > 2 ? std::atoi(argv[2]) : 100;
  if (epochs < 2 || (mode != "control" && mode != "direct" && mode != "both")) {
    std::fprintf(stderr, "usage: network_bench [control|direct|both] [epochs >= 2]\n");
    return 2;
  }
  zfw::SetMessageBoxHandler([](std::string_view, std::string_view text, UINT) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return IDOK;
  });
  if (!std::freopen("/dev/null", "w", stdout)) return 1;  // the training prints its own line
  CoInitialize(nullptr);
  const std::string file = zfw::ThisModule().ModuleFolder() + "/tmp.dat";
  Timing control, direct;
  if (mode != "direct") Report("control", epochs, control = TrainThroughTheControl(epochs));
  if (mode != "control") {
    direct = TrainDirectly(epochs, file);
    if (direct.whole <= 0) {
      std::fprintf(stderr, "FANN could not read %s\n", file.c_str());
      return 1;
    }
    Report("direct ", epochs, direct);
  }
  if (mode == "both")
    std::fprintf(stderr, "time control / direct: whole %.3f, epochs 2 on %.3f\n",
                 control.whole / direct.whole, control.loop / direct.loop);
  CoUninitialize();
  return 0;
}
