// The back-propagation network of a control: the samples the host adds, their
// per-column scaling onto [-1, 1], a fully connected FANN network of
// symmetric sigmoid units trained epoch by epoch, and the test values in the
// samples' own units.
//
// Invariants: every sample, the test record, scale and offset hold exactly
// inputCount inputs and outputCount outputs; the samples keep the values as
// added, the test record holds normalised values; scale is never 0 (1 and
// offset 0 until a training sets them); the network counts as trained only
// once an epoch of training ran.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bp_network_owner.h"

struct fann;

struct BPSample {
  std::vector<float> inputs;
  std::vector<float> outputs;
};

class CBPNetwork {
 public:
  explicit CBPNetwork(BPNetworkOwner* owner);
  virtual ~CBPNetwork();
  CBPNetwork(const CBPNetwork&) = delete;
  CBPNetwork& operator=(const CBPNetwork&) = delete;

  // False, with a message and nothing changed, for a negative count.
  bool Initialise(int inputCount, int outputCount, int maxEpochs, float desiredError, float learningRate);
  // A size below 1 is refused with a message.
  void AddHiddenLayer(int size);
  void AddSample();
  // Set value i of the last sample; nothing is set without a sample, outside
  // the columns, or (with a message) for a value that is not finite.
  void SetSampleInput(int i, float value);
  void SetSampleOutput(int i, float value);
  // Orders the samples by their first output with the exchange sort whose
  // order of equal outputs the training file shows.
  void SortSamples();
  void DeleteMembers();
  // Normalises the samples, writes the two training files and trains a new
  // network on them; on a refusal (see the .cpp) a message says why and the
  // network, the samples and their scaling stay as they were.
  void Train();
  void SetTestInput(int i, float value);
  void RunTest();
  void Clear();

  std::optional<float> TestInput(int i) const;
  std::optional<float> TestOutput(int i) const;
  std::optional<float> SampleInput(int s, int i) const;
  std::optional<float> SampleOutput(int s, int i) const;

  int InputCount() const { return inputCount_; }
  int OutputCount() const { return outputCount_; }
  int MaxEpochs() const { return maxEpochs_; }
  float DesiredError() const { return desiredError_; }
  float LearningRate() const { return learningRate_; }
  const std::vector<int>& HiddenSizes() const { return hiddenSizes_; }
  int SampleCount() const { return static_cast<int>(samples_.size()); }
  const BPSample& Sample(int s) const { return samples_[s]; }
  bool Trained() const { return ann_ && epochsTrained_ > 0; }
  uint64_t EpochsTrained() const { return epochsTrained_; }
  // The folder the last training wrote its files into; empty before.
  const std::string& TrainingFolder() const { return trainingFolder_; }

  BPNetworkOwner* Owner() const { return owner_; }
  void AddMember(std::unique_ptr<BPNetworkOwner> member) { members_.push_back(std::move(member)); }
  void ReserveMembers(size_t count) { members_.reserve(count); }
  int MemberCount() const { return static_cast<int>(members_.size()); }
  BPNetworkOwner* Member(int i) const { return members_[i].get(); }

 private:
  struct FannDeleter {
    void operator()(fann* network) const;
  };
  using FannPtr = std::unique_ptr<fann, FannDeleter>;

  // The layer sizes, or none (after a message) when FANN cannot build them.
  std::optional<std::vector<unsigned>> CheckedLayers() const;
  BPSample MakeSample() const;

  FannPtr ann_;
  BPNetworkOwner* owner_;
  std::vector<std::unique_ptr<BPNetworkOwner>> members_;
  int maxEpochs_ = 0;
  float desiredError_ = 0;
  int inputCount_ = 0, outputCount_ = 0;
  float learningRate_ = 0;
  BPSample test_, scale_, offset_;
  std::vector<BPSample> samples_;
  std::vector<int> hiddenSizes_;
  uint64_t epochsTrained_ = 0;
  std::string trainingFolder_;
};
