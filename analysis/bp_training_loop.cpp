/*
 * Trains a FANN network epoch by epoch, either on data it reads and frees itself or on data the
 * caller keeps.
 */
#include "analysis/bp_training_loop.h"

#include <floatfann.h>

#include <cstdio>

#include "analysis/bp_network_owner.h"
#include "platform/com/c_locale.h"

void TrainOnFile(BPNetworkOwner& owner, fann* network, TrainingFiles files, int maxEpochs, int reports,
                 float desiredError, uint64_t& epochsTrained) {
  owner.ClearTrainingStop();
  fann_train_data* data = files.ReadNormalised();
  // Unlocking before the null test releases the files after a failed read too, and keeps them
  // unlocked while training runs.
  files.Unlock();
  if (!data) return;
  TrainOnData(owner, network, data, maxEpochs, reports, desiredError, epochsTrained);
  fann_destroy_train(data);
}

void TrainOnData(BPNetworkOwner& owner, fann* network, fann_train_data* data, int maxEpochs, int reports,
                 float desiredError, uint64_t& epochsTrained) {
  if (reports != 0) {
    std::fputs(
        FormatC("Max epochs %8d. Desired error: %.10f.\n", maxEpochs, static_cast<double>(desiredError))
            .c_str(),
        stdout);
    std::fflush(stdout);
  }
  // The 64-bit counter can pass the largest limit, 4294967295 for a maxEpochs of -1, without
  // wrapping.
  const uint64_t limit = static_cast<uint32_t>(maxEpochs);
  for (uint64_t epoch = 1; epoch <= limit; ++epoch) {
    const float error = fann_train_epoch(network, data);
    ++epochsTrained;
    // FANN returns 0 once the goal is met.
    const bool reached = fann_desired_error_reached(network, desiredError) == 0;
    if (owner.TrainingStopRequested()) break;
    int StopIt = 0;
    owner.AfterTrainingEpoch(static_cast<int>(epoch), error, &StopIt);
    // The pump stands first in the condition so that messages are handled even when StopIt or the
    // goal ends the loop.
    if (owner.PumpTrainingMessages() || StopIt != 0 || reached) break;
  }
}
