// The network road through automation, as a host drives it: samples, the
// per-epoch event and its stops, test values in the samples' units, the
// cascade of members, and calls the host makes while a training runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "control_host.h"
#include "event_sink.h"
#include "message_recorder.h"
#include "platform/com/connection_point.h"
#include "platform/framework/message_queue.h"

namespace {

// Drives the control's network methods by name through ControlHost and checks three results: the
// epoch events, the answers for test inputs and the message boxes. SetUp advises TrainingSink on
// the control, so the events of a training arrive in OnEvent while the host's call is still
// running. There onEpoch can set StopIt, post messages, make further calls or release the control.
// A test calls Initialize to build a network with the XOR samples, then trains, then reads the
// whole answer with Output or one member's part with Share. Both return a sentinel when the
// control writes nothing.
constexpr const char* kNoOutputMessage =
    "There is no oupput values.\nMaybe the TRAIN process had not been executed.\n      --- by Lintor ";

// The host's sink: records every AfterBPNeuTrainOneTime and lets the test
// answer it.
struct TrainingSink final : EventSinkBase {
  // One entry per event, in order of arrival. Several tests clear this list but not errors, so the
  // two match by index only until then.
  std::vector<int> epochs;
  std::vector<double> errors;
  // Runs after the epoch has been recorded, so code in it already finds the current event in
  // epochs and in SeriesStarts.
  std::function<void(int epoch, int32_t* StopIt)> onEpoch;

  TrainingSink() : EventSinkBase(DIID__DZarvoEvents) {}
  // Automation passes arguments last first: rgvarg[2] is the epoch, rgvarg[1] the error and
  // rgvarg[0] the StopIt reference. The ASSERTs leave the method before a missing argument or a
  // wrong pointer type is read.
  void OnEvent(DISPID id, DISPPARAMS* p) override {
    EXPECT_EQ(id, 1);
    ASSERT_EQ(p->cArgs, 3u);
    EXPECT_EQ(p->rgvarg[2].vt, VT_I4);
    EXPECT_EQ(p->rgvarg[1].vt, VT_R8);
    ASSERT_EQ(p->rgvarg[0].vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(*p->rgvarg[0].plVal, 0) << "StopIt comes in as 0";
    epochs.push_back(p->rgvarg[2].lVal);
    errors.push_back(p->rgvarg[1].dblVal);
    if (onEpoch) onEpoch(epochs.back(), p->rgvarg[0].plVal);
  }
  // Where each series of epochs (one per network trained) starts.
  std::vector<size_t> SeriesStarts() const {
    // Each network counts its epochs from 1, so a 1 marks a new series: epochs {1, 1, 2, 3, 1, 2}
    // give the starts {0, 1, 4}.
    std::vector<size_t> starts;
    for (size_t i = 0; i < epochs.size(); ++i)
      if (epochs[i] == 1) starts.push_back(i);
    return starts;
  }
};

// XOR in the units 50 (false) and 150 (true).
const std::vector<std::array<float, 3>> kXor = {{0, 0, 50}, {0, 1, 150}, {1, 0, 150}, {1, 1, 50}};

class Network : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(host_.Dispatch()->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__DZarvoEvents, point.Receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink_, &cookie), S_OK);
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
  // the failure recorded.
  void Call(const char* name, std::vector<Variant> args = {}) {
    ASSERT_EQ(host_.Call(name, std::move(args)), S_OK) << name;
  }
  // Builds a network of two inputs and one output and loads the four XOR rows, each as a new
  // sample followed by its items. A hidden count of 0 or less adds no mask layer.
  void Initialize(int maxEpochs, float eps, int hidden = 6) {
    Call("ANNBPInitialize",
         {Variant::I4(2), Variant::I4(1), Variant::I4(maxEpochs), Variant::R4(0.7f), Variant::R4(eps)});
    if (hidden > 0) Call("ANNBPAddMaskLayerCount", {Variant::I4(hidden)});
    for (const auto& s : kXor) {
      Call("ANNBPAddNewSample");
      Call("ANNBPAddInputItem", {Variant::I4(0), Variant::R4(s[0])});
      Call("ANNBPAddInputItem", {Variant::I4(1), Variant::R4(s[1])});
      Call("ANNBPAddOutputItem", {Variant::I4(0), Variant::R4(s[2])});
    }
  }
  // The cascade's answer for one input pair; sentinel when nothing is written.
  float Output(float a, float b, float sentinel = -999) {
    // Both inputs must be set before ANNBPCalTestSample runs, and the result is read last. out
    // starts at the sentinel, so an unchanged value shows that nothing was written.
    Call("ANNBPSetTestInValue", {Variant::I4(0), Variant::R4(a)});
    Call("ANNBPSetTestInValue", {Variant::I4(1), Variant::R4(b)});
    Call("ANNBPCalTestSample");
    float out = sentinel;
    Call("ANNBPGetTestOutValue", {Variant::I4(0), Ref(out)});
    return out;
  }
  // nested = -1 asks for the member itself, and 0 or more for a member of that member. No inputs
  // are passed, so a test calls Output for the wanted pair first.
  float Share(int member, int nested = -1, float sentinel = -999) {
    float oldV = -5, calV = sentinel;
    Call("GetANNVs", {Variant::I4(member), Variant::I4(nested), Variant::I4(0), Ref(oldV), Ref(calV)});
    EXPECT_EQ(oldV, -5) << "oldV is never written";
    return calV;
  }

  MessageRecorder boxes_;
  TrainingSink sink_;  // outlives the control it is advised on
  ControlHost host_;
};

TEST_F(Network, LearnsFromItsSamplesAndAnswersInTheirUnits) {
  Initialize(5000, 0.001f);
  EXPECT_EQ(Output(0, 1), 0) << "untrained: the test output stays as it was";
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kNoOutputMessage});
  boxes_.Clear();
  Call("ANNBPTrain");
  ASSERT_FALSE(sink_.epochs.empty());
  EXPECT_EQ(sink_.epochs.back(), static_cast<int>(sink_.epochs.size())) << "one event per epoch, from 1";
  EXPECT_LE(sink_.errors.back(), 0.001);
  // The targets 50 and 150 lie 100 apart, so a tolerance of 15 still tells true from false
  // clearly.
  for (const auto& s : kXor) EXPECT_NEAR(Output(s[0], s[1]), s[2], 15) << s[0] << s[1];
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Network, TheHostStopsTheTrainingFromTheEvent) {
  Initialize(-1, -1);  // no limit and no goal: only a stop ends it
  // StopIt takes effect at once: set in the event of epoch 3, it leaves no fourth event.
  sink_.onEpoch = [](int epoch, int32_t* StopIt) {
    if (epoch == 3) *StopIt = 1;
  };
  Call("ANNBPTrain");
  EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2, 3}));

  sink_.epochs.clear();
  Call("ANNStop");  // before a training: cleared when it starts
  sink_.onEpoch = [&](int epoch, int32_t*) {
    if (epoch == 4) {
      EXPECT_EQ(host_.Call("ANNStop"), S_OK);
    }
  };
  Call("ANNBPTrain");
  EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2, 3, 4})) << "epoch 5 trains without an event";
}

TEST_F(Network, AQuitMessageEndsTheTrainingAndStillReachesTheHost) {
  int dispatched = 0;
  // The handler refers to the local dispatched, so it has to be removed again before the test
  // returns.
  zfw::SetMessageHandler(WM_USER, [&](const MSG&) { return ++dispatched, LRESULT{0}; });
  Initialize(50, -1);
  sink_.onEpoch = [](int epoch, int32_t*) {
    // Epoch 1 posts one WM_USER and epoch 2 posts another before the quit. WM_QUIT is handed out
    // only once the posted messages are gone, which gives two dispatches.
    PostMessage(0, WM_USER, 0, 0);
    if (epoch == 2) PostQuitMessage(7);
  };
  Call("ANNBPTrain");
  zfw::SetMessageHandler(WM_USER, nullptr);
  EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2}));
  EXPECT_EQ(dispatched, 2) << "the messages before the quit were dispatched";
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  // The quit must be back in the queue exactly once; a second one would end a host loop that runs
  // later.
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(Network, CascadeMembersLearnTheResidualsAndFireOnTheControl) {
  Initialize(400, 0.0005f);
  // The control's own network stops after one epoch; its members then learn
  // what it left.
  sink_.onEpoch = [&](int epoch, int32_t* StopIt) {
    // The event is recorded before this runs, so the size is 1 only during the control's own
    // series. Member 0's first event makes it 2, and the members train on unstopped.
    if (sink_.SeriesStarts().size() == 1 && epoch == 1) *StopIt = 1;
  };
  Call("ANNBPTrainEx1", {Variant::I4(2)});
  const std::vector<size_t> starts = sink_.SeriesStarts();
  ASSERT_EQ(starts.size(), 3u) << "its own series, then member 0's and member 1's";
  // The first series holds the single event at index 0, so member 0's series starts at index 1.
  EXPECT_EQ(starts[1], 1u);
  for (const auto& s : kXor) {
    const float total = Output(s[0], s[1]);
    EXPECT_NEAR(total, s[2], 15) << s[0] << s[1];
    const float own = total - Share(0) - Share(1);
    EXPECT_NE(own, total) << "member 0 adds its share";
  }
  EXPECT_EQ(Share(0, 0), -999) << "members have no members of their own";
  EXPECT_EQ(Share(2), -999);
  EXPECT_EQ(Share(-1), -999);

  // A second training deletes the members.
  sink_.onEpoch = nullptr;
  sink_.epochs.clear();
  Call("ANNBPTrain");
  EXPECT_EQ(sink_.SeriesStarts().size(), 1u);
  EXPECT_EQ(Share(0), -999);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Network, ACascadeOfNoneTrainsOneMember) {
  // Both rounds use the same control, so Initialize has to replace the network and the member left
  // by the first round.
  for (const char* method : {"ANNBPTrainEx1", "ANNBPTrainEx2"}) {
    SCOPED_TRACE(method);
    Initialize(3, -1);
    sink_.epochs.clear();
    if (std::string(method) == "ANNBPTrainEx1")
      Call(method, {Variant::I4(0)});
    else
      Call(method);
    // No error goal is set, so the limit of 3 ends each training: three epochs for the control's
    // own network and three for member 0.
    EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_NE(Share(0), -999);
    EXPECT_EQ(Share(1), -999);
  }
}

TEST_F(Network, CallsDuringATrainingCannotPullTheNetworkAway) {
  Initialize(4, -1);
  // Epoch 2 comes once in the control's series and once in member 0's, so the calls below are made
  // twice. The refused ones still return S_OK and report through a message box.
  sink_.onEpoch = [&](int epoch, int32_t*) {
    if (epoch != 2) return;
    const size_t series = sink_.SeriesStarts().size();
    EXPECT_EQ(host_.Call("ANNBPInitialize", {Variant::I4(1), Variant::I4(1), Variant::I4(1),
                                             Variant::R4(0.7f), Variant::R4(0.1f)}),
              S_OK);
    EXPECT_EQ(host_.Call("ANNBPTrain"), S_OK);
    EXPECT_EQ(host_.Call("ANNBPTrainEx1", {Variant::I4(3)}), S_OK);
    EXPECT_NE(Output(0, 1), -999) << "the network under training answers";
    if (series == 2) {
      EXPECT_EQ(host_.Call("FreeData"), S_OK);  // during member 0's training
    }
  };
  Call("ANNBPTrainEx1", {Variant::I4(1)});
  EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4})) << "both trainings ran to their end";
  const std::vector<std::string> texts = boxes_.Texts();
  // Two rounds of three refusals make 6. Output and FreeData must add no box of their own.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "ANNBPInitialize is refused: the network of this control is being trained.");
  EXPECT_EQ(texts[1], "ANNBPTrain is refused: the network of this control is being trained.");
  EXPECT_EQ(texts[2], "ANNBPTrainEx1 is refused: the network of this control is being trained.");
  EXPECT_EQ(Output(0, 1), -999) << "FreeData freed the network once the training ended";
}

TEST_F(Network, AControlReleasedDuringItsTrainingLivesUntilTheTrainingReturns) {
  Initialize(5, -1);
  sink_.onEpoch = [&](int epoch, int32_t*) {
    // Drops the host's reference while its own call is still on the stack; epochs 3 to 5 must
    // still reach the sink.
    if (epoch == 2) host_.Release();
  };
  Call("ANNBPTrain");
  EXPECT_EQ(sink_.epochs, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(host_);
}

TEST_F(Network, WithoutANetworkOrOutsideItsColumnsNothingIsReadOrWritten) {
  Initialize(3, -1);
  Call("ANNBPTrain");
  float out = -999;
  // The network has one output, so columns 1 and -1 lie just outside on either side; input column
  // 9 below is beyond its two inputs.
  Call("ANNBPGetTestOutValue", {Variant::I4(1), Ref(out)});
  Call("ANNBPGetTestOutValue", {Variant::I4(-1), Ref(out)});
  EXPECT_EQ(out, -999);
  Call("ANNBPAddInputItem", {Variant::I4(9), Variant::R4(1)});
  // From here on there is no network. Call still expects S_OK from each method, so doing nothing
  // is not reported as an error.
  Call("FreeData");
  Call("ANNBPAddNewSample");
  Call("ANNBPTrain");
  Call("ANNBPTrainEx1", {Variant::I4(2)});
  EXPECT_EQ(Output(0, 1), -999);
  EXPECT_EQ(Share(0), -999);
  EXPECT_TRUE(boxes_.Texts().empty()) << "without a network the methods do nothing";
}

}  // namespace
