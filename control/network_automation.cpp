// The neural-network methods: the control's back-propagation network, and the
// cascade of member controls whose networks learn what the networks before
// them left unexplained.
#include <cstddef>

#include "analysis/bp_network.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "platform/framework/message_queue.h"

// Marks the control as training and holds a reference to it until the
// training has returned; a FreeData met meanwhile frees the network then.
class CZarvoCtrl::NetworkTraining {
 public:
  explicit NetworkTraining(CZarvoCtrl& control) : control_(control) {
    control_.AddRef();
    control_.networkTraining_ = true;
  }
  ~NetworkTraining() {
    control_.networkTraining_ = false;
    if (control_.freeNetworkAfterTraining_) {
      control_.freeNetworkAfterTraining_ = false;
      control_.network_.reset();
    }
    control_.Release();  // may delete the control: nothing of it is used after this
  }
  NetworkTraining(const NetworkTraining&) = delete;
  NetworkTraining& operator=(const NetworkTraining&) = delete;

 private:
  CZarvoCtrl& control_;
};

bool CZarvoCtrl::RefuseWhileTraining(const char* method) {
  if (!networkTraining_) return false;
  AfxMessageBox(FormatC("%s is refused: the network of this control is being trained.", method));
  return true;
}

std::string CZarvoCtrl::LibraryFolder() const { return zfw::ThisModule().ModuleFolder(); }

void CZarvoCtrl::AfterTrainingEpoch(int epoch, double error, int* StopIt) {
  FireAfterBPNeuTrainOneTime(epoch, error, StopIt);
}

// Dispatches the messages that were waiting when it started (those posted
// meanwhile wait for the next epoch, so a handler that keeps posting cannot
// hold the training here).
bool CZarvoCtrl::PumpTrainingMessages() {
  for (size_t waiting = zfw::PendingMessageCount(); waiting > 0; --waiting) {
    MSG msg;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return false;
}

CZarvoCtrl& CZarvoCtrl::MemberControl(int index) const {
  // Every member is a control made by ANNBPTrainEx1.
  return *static_cast<CZarvoCtrl*>(network_->Member(index));
}

void CZarvoCtrl::ANNBPInitialize(int InputValueCount, int outputValueCount, int TrainMaxTimes,
                                 float learningRate, float eps) {
  if (RefuseWhileTraining("ANNBPInitialize")) return;
  auto network = std::make_unique<CBPNetwork>(this);
  if (!network->Initialise(InputValueCount, outputValueCount, TrainMaxTimes, eps, learningRate)) return;
  network_ = std::move(network);
}

void CZarvoCtrl::ANNBPAddMaskLayerCount(int maskLayerCount) {
  if (network_) network_->AddHiddenLayer(maskLayerCount);
}

void CZarvoCtrl::ANNBPAddNewSample() {
  if (network_) network_->AddSample();
}

void CZarvoCtrl::ANNBPAddInputItem(int InputValueIndexInASample, float InputValueInASample) {
  if (network_) network_->SetSampleInput(InputValueIndexInASample, InputValueInASample);
}

void CZarvoCtrl::ANNBPAddOutputItem(int OutputValueIndexInASample, float OutputValueInASample) {
  if (network_) network_->SetSampleOutput(OutputValueIndexInASample, OutputValueInASample);
}

void CZarvoCtrl::TrainNetwork() {
  network_->DeleteMembers();
  network_->SortSamples();
  network_->Train();
}

void CZarvoCtrl::ANNBPTrain() {
  if (RefuseWhileTraining("ANNBPTrain") || !network_) return;
  NetworkTraining training(*this);
  TrainNetwork();
}

void CZarvoCtrl::ANNBPSetTestInValue(int InputValueIndex, float InputValue) {
  if (network_) network_->SetTestInput(InputValueIndex, InputValue);
}

void CZarvoCtrl::ANNBPCalTestSample() {
  if (network_) network_->RunTest();
}

float CZarvoCtrl::CascadeOutput(int outputIndex) {
  float value = network_->TestOutput(outputIndex).value_or(0);
  for (int m = 0; m < network_->MemberCount(); ++m) {
    CZarvoCtrl& member = MemberControl(m);
    if (!member.network_ || !member.network_->Trained()) break;
    for (int c = 0; c < network_->InputCount(); ++c)
      member.ANNBPSetTestInValue(c, network_->TestInput(c).value_or(0));
    member.ANNBPCalTestSample();
    float part = 0;
    member.ANNBPGetTestOutValue(outputIndex, &part);
    value += part;
  }
  return value;
}

void CZarvoCtrl::ANNBPGetTestOutValue(int outValueIndex, float* OutValue) {
  if (network_ && network_->TestOutput(outValueIndex)) *OutValue = CascadeOutput(outValueIndex);
}

void CZarvoCtrl::ANNStop() { networkStop_ = true; }

// The member learns, sample by sample, what the source's cascade leaves of
// the source's outputs. An untrained source has nothing to leave, and running
// it would only show its message once per sample: the member then stays
// untrained.
void CZarvoCtrl::TrainResidualNetwork(CZarvoCtrl& source, CZarvoCtrl& member) {
  if (!source.network_ || !source.network_->Trained()) return;
  const CBPNetwork& s = *source.network_;
  member.ANNBPInitialize(s.InputCount(), s.OutputCount(), s.MaxEpochs(), s.LearningRate(), s.DesiredError());
  for (int size : std::vector<int>(s.HiddenSizes())) member.ANNBPAddMaskLayerCount(size);
  for (int i = 0; i < s.SampleCount(); ++i) {
    member.ANNBPAddNewSample();
    for (int b = 0; b < s.InputCount(); ++b) {
      const float x = s.SampleInput(i, b).value_or(0);
      member.ANNBPAddInputItem(b, x);
      source.ANNBPSetTestInValue(b, x);
    }
    source.ANNBPCalTestSample();
    for (int c = 0; c < s.OutputCount(); ++c) {
      float p = 0;
      source.ANNBPGetTestOutValue(c, &p);
      member.ANNBPAddOutputItem(c, s.SampleOutput(i, c).value_or(0) - p);
    }
  }
  member.ANNBPTrain();
}

void CZarvoCtrl::ANNBPTrainEx1(int n) {
  if (RefuseWhileTraining("ANNBPTrainEx1") || !network_) return;
  NetworkTraining training(*this);
  if (n <= 0) n = 1;
  network_->ReserveMembers(static_cast<size_t>(n));
  TrainNetwork();
  for (int k = 0; k < n; ++k) network_->AddMember(std::make_unique<CZarvoCtrl>(this));
  for (int k = 0; k < n; ++k) TrainResidualNetwork(k == 0 ? *this : MemberControl(k - 1), MemberControl(k));
}

void CZarvoCtrl::ANNBPTrainEx2() { ANNBPTrainEx1(1); }

void CZarvoCtrl::GetANNVs(int ctrlIndex, int outIndex, int outValueIndex, float* oldV, float* calV) {
  if (!network_ || ctrlIndex < 0 || ctrlIndex >= network_->MemberCount()) return;
  CZarvoCtrl* chosen = &MemberControl(ctrlIndex);
  if (outIndex >= 0) {
    if (!chosen->network_ || outIndex >= chosen->network_->MemberCount()) return;
    chosen = &chosen->MemberControl(outIndex);
  }
  if (!chosen->network_) return;
  if (const std::optional<float> value = chosen->network_->TestOutput(outValueIndex)) *calV = *value;
}
