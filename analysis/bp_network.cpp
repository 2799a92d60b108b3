#include "analysis/bp_network.h"

#include <floatfann.h>

#include <cmath>
#include <limits>

#include "analysis/bp_training_files.h"
#include "analysis/bp_training_loop.h"
#include "core/memory_budget.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

constexpr const char* kNoOutputMessage =
    "There is no oupput values.\nMaybe the TRAIN process had not been executed.\n      --- by Lintor ";

// FANN counts neurons and connections in unsigned ints.
constexpr unsigned long long kMaxConnections = std::numeric_limits<int>::max();
// What a connection costs in FANN: its weight, its source and the training's
// slopes and steps. A network has as many as the memory budget holds.
constexpr int64_t kBytesPerConnection = 32;
// What a value of a sample costs: itself, its normalised copy, its text in
// both training files and FANN's copy. The samples of a network hold as
// many values as the memory budget holds.
constexpr int64_t kBytesPerSampleValue = 64;

struct ScaleOffset {
  float scale, offset;
};

ScaleOffset RangeToScaleOffset(float max, float min) {
  const float scale = (max - min) / 2;
  // A column of equal values keeps them at 0 instead of dividing by zero.
  return {scale == 0 ? 1.0f : scale, (max + min) / 2};
}

// Maps one column of every sample onto [-1, 1]; the search starts from
// +-2147483648, so a column lying wholly beyond it keeps that end.
template <class Column>
ScaleOffset NormaliseColumn(std::vector<BPSample>& samples, Column column) {
  float max = -2147483648.0f, min = 2147483648.0f;
  for (BPSample& s : samples) {
    const float v = column(s);
    if (v > max) max = v;
    if (v < min) min = v;
  }
  const ScaleOffset so = RangeToScaleOffset(max, min);
  for (BPSample& s : samples) column(s) = (column(s) - so.offset) / so.scale;
  return so;
}

bool ValidIndex(int i, int count) { return i >= 0 && i < count; }

bool RefuseNonFinite(const char* what, float value) {
  if (std::isfinite(value)) return false;
  AfxMessageBox(FormatC("The sample %s %s is not a finite number; it was not set.", what,
                        FormatDoubleC(value, 6).c_str()));
  return true;
}

}  // namespace

void CBPNetwork::FannDeleter::operator()(fann* network) const { fann_destroy(network); }

CBPNetwork::CBPNetwork(BPNetworkOwner* owner) : owner_(owner) {}

CBPNetwork::~CBPNetwork() { Clear(); }

BPSample CBPNetwork::MakeSample() const {
  return {std::vector<float>(inputCount_), std::vector<float>(outputCount_)};
}

bool CBPNetwork::Initialise(int inputCount, int outputCount, int maxEpochs, float desiredError,
                            float learningRate) {
  if (inputCount < 0 || outputCount < 0) {
    AfxMessageBox(FormatC("A network cannot have %d inputs and %d outputs: the counts must not be negative.",
                          inputCount, outputCount));
    return false;
  }
  if (!FitsMemoryBudget(int64_t{inputCount} + outputCount, kBytesPerSampleValue)) {
    AfxMessageBox(FormatC("A network of %d inputs and %d outputs has samples larger than %s allows.",
                          inputCount, outputCount, MemoryBudgetText().c_str()));
    return false;
  }
  Clear();
  inputCount_ = inputCount;
  outputCount_ = outputCount;
  maxEpochs_ = maxEpochs;
  desiredError_ = desiredError;
  learningRate_ = learningRate;
  test_ = MakeSample();
  scale_ = {std::vector<float>(inputCount, 1.0f), std::vector<float>(outputCount, 1.0f)};
  offset_ = MakeSample();
  return true;
}

void CBPNetwork::AddHiddenLayer(int size) {
  if (size < 1) {
    AfxMessageBox(
        FormatC("A hidden layer of %d units cannot be added: a layer needs at least one unit.", size));
    return;
  }
  hiddenSizes_.push_back(size);
}

void CBPNetwork::AddSample() {
  const int64_t values = (static_cast<int64_t>(samples_.size()) + 1) * (int64_t{inputCount_} + outputCount_);
  if (!FitsMemoryBudget(values, kBytesPerSampleValue)) {
    AfxMessageBox(
        FormatC("The network holds %zu samples of %d values, as many as %s allows; no sample is added.",
                samples_.size(), inputCount_ + outputCount_, MemoryBudgetText().c_str()));
    return;
  }
  samples_.push_back(MakeSample());
}

void CBPNetwork::SetSampleInput(int i, float value) {
  if (samples_.empty() || !ValidIndex(i, inputCount_) || RefuseNonFinite("input", value)) return;
  samples_.back().inputs[i] = value;
}

void CBPNetwork::SetSampleOutput(int i, float value) {
  if (samples_.empty() || !ValidIndex(i, outputCount_) || RefuseNonFinite("output", value)) return;
  samples_.back().outputs[i] = value;
}

// The exchange sort runs on a contiguous copy of the keys with the samples'
// positions beside them, making the same exchanges; the samples then move
// once.
void CBPNetwork::SortSamples() {
  if (outputCount_ < 1) return;
  const size_t n = samples_.size();
  std::vector<float> keys(n);
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) {
    keys[i] = samples_[i].outputs[0];
    order[i] = i;
  }
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (keys[i] > keys[j]) {
        std::swap(keys[i], keys[j]);
        std::swap(order[i], order[j]);
      }
  std::vector<BPSample> sorted;
  sorted.reserve(n);
  for (size_t from : order) sorted.push_back(std::move(samples_[from]));
  samples_ = std::move(sorted);
}

void CBPNetwork::DeleteMembers() { members_.clear(); }

std::optional<std::vector<unsigned>> CBPNetwork::CheckedLayers() const {
  std::vector<int> sizes{inputCount_};
  sizes.insert(sizes.end(), hiddenSizes_.begin(), hiddenSizes_.end());
  sizes.push_back(outputCount_);
  unsigned long long connections = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] < 1) {
      AfxMessageBox(
          FormatC("The network cannot be trained: its layer %zu has %d units, and every layer needs at "
                  "least one.",
                  i, sizes[i]));
      return std::nullopt;
    }
    if (i > 0)
      connections += (static_cast<unsigned long long>(sizes[i - 1]) + 1) * static_cast<unsigned>(sizes[i]);
    if (connections > kMaxConnections) {
      AfxMessageBox("The network cannot be trained: its layers are too large.");
      return std::nullopt;
    }
    if (!FitsMemoryBudget(static_cast<int64_t>(connections), kBytesPerConnection)) {
      AfxMessageBox(
          FormatC("The network cannot be trained: its layers have %llu connections, more than %s allows.",
                  connections, MemoryBudgetText().c_str()));
      return std::nullopt;
    }
  }
  return std::vector<unsigned>(sizes.begin(), sizes.end());
}

// The samples stay as added: the training normalises a copy, so a second
// training or samples added after one keep the data's units.
// Refused with a message, leaving everything as it was: no samples, a layer
// FANN cannot build, training files that cannot be written, a network FANN
// does not create.
void CBPNetwork::Train() {
  if (samples_.empty()) {
    AfxMessageBox("The network cannot be trained: it has no samples.");
    return;
  }
  const std::optional<std::vector<unsigned>> layers = CheckedLayers();
  if (!layers) return;

  const std::string rawText = TrainingFileText(samples_, inputCount_, outputCount_);
  std::vector<BPSample> normalised = samples_;
  BPSample scale = MakeSample(), offset = MakeSample();
  for (int i = 0; i < inputCount_; ++i) {
    const ScaleOffset so = NormaliseColumn(normalised, [i](BPSample& s) -> float& { return s.inputs[i]; });
    scale.inputs[i] = so.scale;
    offset.inputs[i] = so.offset;
  }
  for (int i = 0; i < outputCount_; ++i) {
    const ScaleOffset so = NormaliseColumn(normalised, [i](BPSample& s) -> float& { return s.outputs[i]; });
    scale.outputs[i] = so.scale;
    offset.outputs[i] = so.offset;
  }
  std::string error;
  std::optional<TrainingFiles> files = TrainingFiles::Write(
      owner_->LibraryFolder(), rawText, TrainingFileText(normalised, inputCount_, outputCount_), &error);
  if (!files) {
    AfxMessageBox("The network was not trained: its training file could not be written (" + error + ").");
    return;
  }
  FannPtr created(fann_create_standard_array(static_cast<unsigned>(layers->size()), layers->data()));
  if (!created) {
    AfxMessageBox("The network was not trained: FANN could not create it.");
    return;
  }
  fann_set_learning_rate(created.get(), learningRate_);
  fann_set_activation_function_hidden(created.get(), FANN_SIGMOID_SYMMETRIC);
  fann_set_activation_function_output(created.get(), FANN_SIGMOID_SYMMETRIC);

  scale_ = std::move(scale);
  offset_ = std::move(offset);
  ann_ = std::move(created);
  epochsTrained_ = 0;
  trainingFolder_ = files->Folder();
  TrainOnFile(*owner_, ann_.get(), std::move(*files), maxEpochs_, 1, desiredError_, epochsTrained_);
}

void CBPNetwork::SetTestInput(int i, float value) {
  if (ValidIndex(i, inputCount_)) test_.inputs[i] = (value - offset_.inputs[i]) / scale_.inputs[i];
}

void CBPNetwork::RunTest() {
  if (!Trained()) {
    AfxMessageBox(kNoOutputMessage);
    return;
  }
  const fann_type* outputs = fann_run(ann_.get(), test_.inputs.data());
  std::copy(outputs, outputs + outputCount_, test_.outputs.begin());
}

std::optional<float> CBPNetwork::TestInput(int i) const {
  if (!ValidIndex(i, inputCount_)) return std::nullopt;
  return test_.inputs[i] * scale_.inputs[i] + offset_.inputs[i];
}

std::optional<float> CBPNetwork::TestOutput(int i) const {
  if (!ValidIndex(i, outputCount_)) return std::nullopt;
  return test_.outputs[i] * scale_.outputs[i] + offset_.outputs[i];
}

std::optional<float> CBPNetwork::SampleInput(int s, int i) const {
  if (!ValidIndex(s, SampleCount()) || !ValidIndex(i, inputCount_)) return std::nullopt;
  return samples_[s].inputs[i];
}

std::optional<float> CBPNetwork::SampleOutput(int s, int i) const {
  if (!ValidIndex(s, SampleCount()) || !ValidIndex(i, outputCount_)) return std::nullopt;
  return samples_[s].outputs[i];
}

void CBPNetwork::Clear() {
  test_ = scale_ = offset_ = {};
  members_.clear();
  samples_.clear();
  hiddenSizes_.clear();
  ann_.reset();
  epochsTrained_ = 0;
  inputCount_ = outputCount_ = 0;
}
