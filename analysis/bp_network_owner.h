// What a back-propagation network needs of the control that owns it: the
// control's training stop flag, its per-epoch event and its message pump.
// The cascade members that a network owns are controls too, deleted through
// this interface.
#pragma once

#include <string>

class BPNetworkOwner {
 public:
  virtual ~BPNetworkOwner() = default;

  // The folder of the library that holds the control: the training files go
  // there when it can be written.
  virtual std::string LibraryFolder() const = 0;

  virtual void ClearTrainingStop() = 0;
  virtual bool TrainingStopRequested() const = 0;
  // Reports a trained epoch to the host; *StopIt comes in as 0 and the host
  // may set it to end the training.
  virtual void AfterTrainingEpoch(int epoch, double error, int* StopIt) = 0;
  // Dispatches the messages waiting for the thread; true when a quit request
  // was among them (it is posted again for the host's own loop).
  virtual bool PumpTrainingMessages() = 0;
};
