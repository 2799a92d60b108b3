// The epoch loop of a training: FANN trains one epoch at a time, and after
// each the owner's stop flag is read, its event fired and its messages
// pumped.
#pragma once

#include <cstdint>

#include "analysis/bp_training_files.h"

class BPNetworkOwner;
struct fann;
struct fann_train_data;

// Clears the owner's stop flag, reads the normalised training file (then
// lets go of its lock) and trains on it. epochsTrained counts up after every
// epoch, so that the host's calls from the event see the network trained.
void TrainOnFile(BPNetworkOwner& owner, fann* network, TrainingFiles files, int maxEpochs, int reports,
                 float desiredError, uint64_t& epochsTrained);

// Trains up to maxEpochs epochs, the limit taken as unsigned (a negative one
// runs until the goal or a stop), printing the limits first when reports is
// not 0. After each epoch: the owner's stop flag ends it at once; otherwise
// the event, then the pump (a quit ends it), then StopIt or the goal.
void TrainOnData(BPNetworkOwner& owner, fann* network, fann_train_data* data, int maxEpochs, int reports,
                 float desiredError, uint64_t& epochsTrained);
