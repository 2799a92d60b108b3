/*
 * Trains small networks through CBPNetwork and checks the epoch loop, the two sample files, the
 * conversion of units and the refusals. The fixture gives its network an Owner, which supplies the
 * folder for the files and is called back during Train, so a test steers the loop through the
 * owner's fields and afterwards reads the epochs it recorded. Message texts collect in boxes, and
 * their count tells a refusal from silence. The calls go in the order Initialise, hidden layers,
 * samples, Train, then test inputs and RunTest. The last test checks the head of a training file
 * without a network.
 */
#include "analysis/bp_network.h"
#include "analysis/bp_training_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "comma_decimal_locale.h"
#include "message_recorder.h"
#include "scratch_folder.h"

namespace {

// Compared as a whole, so the spelling and line breaks must match the network's text exactly.
constexpr const char* kNoOutputMessage =
    "There is no oupput values.\nMaybe the TRAIN process had not been executed.\n      --- by Lintor ";

// Stands in for the control: records the epochs it is told of and answers
// the loop as the test says.
struct Owner final : BPNetworkOwner {
  std::string folder;
  bool stop = false;
  std::vector<int> epochs;
  std::vector<double> errors;
  std::function<void(int epoch, int* StopIt)> onEpoch;
  // 0 asks for no quit, as epochs count from 1.
  int quitAfterEpoch = 0;

  std::string LibraryFolder() const override { return folder; }
  void ClearTrainingStop() override { stop = false; }
  bool TrainingStopRequested() const override { return stop; }
  void AfterTrainingEpoch(int epoch, double error, int* StopIt) override {
    epochs.push_back(epoch);
    errors.push_back(error);
    if (onEpoch) onEpoch(epoch, StopIt);
  }
  // True ends the loop as a quit would. The test for 0 comes first, so back() is reached only when
  // a quit is asked for; the pump must then follow a recorded epoch, since back() on an empty
  // vector is undefined.
  bool PumpTrainingMessages() override { return quitAfterEpoch != 0 && epochs.back() == quitAfterEpoch; }
};

using Row = std::vector<float>;  // inputs, then outputs

// The setters write to the sample added last, so AddSample comes first for each row. The network
// must already have the shape of the rows: with 2 inputs and 1 output, row[2] is the output.
void AddSamples(CBPNetwork& network, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    network.AddSample();
    for (int i = 0; i < network.InputCount(); ++i) network.SetSampleInput(i, row[i]);
    for (int o = 0; o < network.OutputCount(); ++o) network.SetSampleOutput(o, row[network.InputCount() + o]);
  }
}

// Inputs that are not passed keep their earlier values. An output index the network does not have
// makes value() throw, which fails the test instead of comparing an empty answer.
float Evaluate(CBPNetwork& network, const Row& inputs, int output = 0) {
  for (size_t i = 0; i < inputs.size(); ++i) network.SetTestInput(static_cast<int>(i), inputs[i]);
  network.RunTest();
  return network.TestOutput(output).value();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points XDG_CACHE_HOME somewhere for the test's duration.
class CacheHome {
 public:
  explicit CacheHome(const std::string& path) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional records that the variable was unset, which is not the same as set to an empty
    // string, and the destructor then removes it again.
    if (const char* old = getenv("XDG_CACHE_HOME")) old_ = old;
    setenv("XDG_CACHE_HOME", path.c_str(), 1);
  }
  ~CacheHome() {
    if (old_)
      setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
  }

 private:
  std::optional<std::string> old_;
};

class Network : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the recorder and the owner exist
  // before the network that calls on them and outlive it.
  MessageRecorder boxes;
  ScratchFolder scratch;
  Owner owner;
  CBPNetwork network{&owner};
  void SetUp() override { owner.folder = scratch.Path(); }
};

const std::vector<Row> kXor = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};

// A failed ASSERT returns from this helper only; the calling test goes on.
void TrainXor(CBPNetwork& network, int maxEpochs) {
  ASSERT_TRUE(network.Initialise(2, 1, maxEpochs, 0.001f, 0.7f));
  network.AddHiddenLayer(6);
  AddSamples(network, kXor);
  network.Train();
  ASSERT_TRUE(network.Trained());
}

TEST_F(Network, LearnsXorBelowItsGoal) {
  TrainXor(network, 5000);
  ASSERT_LT(owner.epochs.size(), 5000u) << "the goal ends the training";
  EXPECT_LE(owner.errors.back(), 0.001);
  for (const Row& row : kXor)
    EXPECT_NEAR(Evaluate(network, {row[0], row[1]}), row[2], 0.15) << row[0] << row[1];
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(Network, LearnsASmoothSurfaceInTheUnitsOfItsSamples) {
  auto f = [](float x, float y) { return 200 + 50 * std::sin(x) * std::cos(y); };
  ASSERT_TRUE(network.Initialise(2, 1, 5000, 0.0005f, 0.7f));
  network.AddHiddenLayer(12);
  std::vector<Row> rows;
  // 13 x 13 samples from 0 to 3 in steps of 0.25. Their outputs lie between 150 and 250, far from
  // the -1 to 1 that the network is trained on.
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j <= 12; ++j) rows.push_back({i * 0.25f, j * 0.25f, f(i * 0.25f, j * 0.25f)});
  AddSamples(network, rows);
  network.Train();
  ASSERT_TRUE(network.Trained());
  EXPECT_LE(owner.errors.back(), 0.0005) << "reached within " << owner.epochs.size() << " epochs";
  // Inside the range: the extremes map onto +-1, which the units only approach.
  // The library starts from random weights, so the fit differs from run to
  // run; the largest miss of these points was 6 in 300 runs (the surface
  // spans 100), while a lost unit conversion misses by about 200.
  for (Row p : std::vector<Row>{{0.4f, 0.6f}, {1.3f, 1.0f}, {2.9f, 2.2f}, {1.1f, 2.7f}})
    EXPECT_NEAR(Evaluate(network, p), f(p[0], p[1]), 8.0) << p[0] << "," << p[1];

  // A second training starts counting again and keeps the data's units.
  const float before = Evaluate(network, {1.3f, 1.0f});
  // Cleared so that front() is the first epoch of the second training.
  owner.epochs.clear();
  network.Train();
  EXPECT_EQ(owner.epochs.front(), 1);
  EXPECT_NEAR(Evaluate(network, {1.3f, 1.0f}), before, 8.0);
  // f(0, 0) is 200: the samples in memory keep their own units even after two trainings on
  // normalised values.
  EXPECT_FLOAT_EQ(network.SampleOutput(0, 0).value(), f(0, 0));
}

TEST_F(Network, WritesTheSamplesSortedThenNormalisedInTheCLocale) {
  CommaDecimalLocale comma;
  SCOPED_TRACE(comma.Active() ? "under a comma locale" : "no comma locale on this machine");
  // A goal of 2 is met by the first epoch, which is all this test needs to get both files written.
  ASSERT_TRUE(network.Initialise(2, 1, 1, 2.0f, 0.7f));
  // Equal first outputs: the exchange sort puts the later one first.
  AddSamples(network, {{0, 1234567, 2}, {2.5f, 1234567, 2}, {10, 1234567, 1}});
  // The first output is the key, in ascending order. Exchanging the first and last rows brings
  // output 1 to the front and puts input 0 behind 2.5, which gives 10, 2.5, 0.
  network.SortSamples();
  network.Train();
  // The head states samples, inputs and outputs. Values are written with six significant digits,
  // so 1234567 becomes 1.23457e+06 here while the sample in memory keeps it whole. In the
  // normalised file 2.5 turns into 2.5 / 10 x 2 - 1 = -0.5.
  EXPECT_EQ(ReadFile(scratch.File("tmpr.dat")), "3 2 1 10 1.23457e+06 1 2.5 1.23457e+06 2 0 1.23457e+06 2 ");
  // [0, 10] onto [-1, 1]; a column of equal values becomes 0.
  EXPECT_EQ(ReadFile(scratch.File("tmp.dat")), "3 2 1 1 0 -1 -0.5 0 1 -1 0 1 ");
  EXPECT_EQ(owner.epochs, std::vector<int>{1}) << "FANN read the file whatever the locale";
  EXPECT_EQ(network.TrainingFolder(), scratch.Path());
  EXPECT_EQ(network.SampleInput(1, 0), 2.5f);
  EXPECT_EQ(network.SampleInput(1, 1), 1234567.0f);
  EXPECT_EQ(network.SampleOutput(0, 0), 1.0f) << "sorted in memory too";
}

struct LoopCase {
  const char* name;
  int maxEpochs;
  // The errors lie in [0, 1), so a goal of 1.5 is met by the first epoch and a goal of -1 is never
  // met.
  float desiredError;
  // The epoch at which each kind of stop happens; 0 means never.
  int stopItAt, stopFlagAt, quitAt;
  std::vector<int> events;
  // May be one more than the events: a stop flag raised during the event of epoch 4 takes effect
  // only after epoch 5 has been trained, and that epoch has no event.
  uint64_t trained;
  // Null where the printed line is not compared.
  const char* printed;
};

TEST_F(Network, TheEpochLoopEndsAtTheGoalTheLimitOrAStop) {
  const std::vector<LoopCase> cases = {
      {"goal met at once", 100, 1.5f, 0, 0, 0, {1}, 1, "Max epochs      100. Desired error: 1.5000000000.\n"},
      {"goal never met",
       7,
       -1,
       0,
       0,
       0,
       {1, 2, 3, 4, 5, 6, 7},
       7,
       "Max epochs        7. Desired error: -1.0000000000.\n"},
      {"StopIt from the event", 100, -1, 3, 0, 0, {1, 2, 3}, 3, nullptr},
      {"stop flag during an event", 100, -1, 0, 4, 0, {1, 2, 3, 4}, 5, nullptr},
      {"quit met by the pump", 100, -1, 0, 0, 2, {1, 2}, 2, nullptr},
      {"no epoch, the line all the same",
       0,
       -1,
       0,
       0,
       0,
       {},
       0,
       "Max epochs        0. Desired error: -1.0000000000.\n"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own owner and network, so recorded epochs and flags do not carry over. The
    // owner is declared first because the network keeps a pointer to it.
    Owner loopOwner;
    loopOwner.folder = scratch.Path();
    loopOwner.stop = true;  // left from before: a training clears it
    loopOwner.quitAfterEpoch = c.quitAt;
    loopOwner.onEpoch = [&](int epoch, int* StopIt) {
      // The flag must arrive as 0 at each event, or a training would end without being asked to.
      EXPECT_EQ(*StopIt, 0);
      if (epoch == c.stopItAt) *StopIt = 1;
      if (epoch == c.stopFlagAt) loopOwner.stop = true;
    };
    CBPNetwork net(&loopOwner);
    ASSERT_TRUE(net.Initialise(2, 1, c.maxEpochs, c.desiredError, 0.7f));
    net.AddHiddenLayer(3);
    AddSamples(net, kXor);
    // GoogleTest allows one capture of stdout at a time, so it is ended right after Train, before
    // the next case starts another.
    testing::internal::CaptureStdout();
    net.Train();
    const std::string printed = testing::internal::GetCapturedStdout();
    if (c.printed) {
      EXPECT_EQ(printed, c.printed);
    }
    EXPECT_EQ(loopOwner.epochs, c.events);
    EXPECT_EQ(net.EpochsTrained(), c.trained);
    for (double e : loopOwner.errors) EXPECT_TRUE(e >= 0 && e < 1) << e;
    // Running Train is not enough to count as trained: with a limit of 0 epochs the network stays
    // untrained.
    EXPECT_EQ(net.Trained(), c.trained > 0);
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{}) << "an untrained network is only reported when tested";
}

TEST_F(Network, RefusesWhatFannCannotBuildBeforeCallingIt) {
  ASSERT_TRUE(network.Initialise(1, 1, 5, -1, 0.7f));
  EXPECT_FALSE(network.Initialise(-1, 1, 5, -1, 0.7f));
  EXPECT_FALSE(network.Initialise(1, -2, 5, -1, 0.7f));
  EXPECT_EQ(network.InputCount(), 1) << "a refused shape changes nothing";
  network.AddHiddenLayer(0);
  network.AddHiddenLayer(-1);
  EXPECT_TRUE(network.HiddenSizes().empty());
  // Two messages come from Initialise and two from AddHiddenLayer.
  EXPECT_EQ(boxes.Texts().size(), 4u);

  // A hidden size of 0 adds no hidden layer. The cases share one network, and the third finds no
  // samples although the second added 3, so Initialise must drop the earlier ones. In the last,
  // 100001 x 100000 = 10000100000 would wrap to 1410165408 in 32 bits and look far smaller than it
  // is.
  struct Shape {
    int inputs, outputs, hidden, samples;
    const char* message;
  };
  // FANN counts connections in unsigned ints: 100001 x 100000 would wrap.
  for (const Shape& s : std::vector<Shape>{{1, 0, 0, 3, "layer 1 has 0 units"},
                                           {0, 1, 0, 3, "layer 0 has 0 units"},
                                           {1, 1, 0, 0, "it has no samples"},
                                           {100000, 1, 100000, 1, "its layers are too large"}}) {
    SCOPED_TRACE(s.message);
    boxes.Clear();
    ASSERT_TRUE(network.Initialise(s.inputs, s.outputs, 5, -1, 0.7f));
    if (s.hidden) network.AddHiddenLayer(s.hidden);
    for (int i = 0; i < s.samples; ++i) network.AddSample();
    network.SortSamples();  // without an output there is nothing to sort by
    network.Train();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(s.message), std::string::npos) << boxes.Texts()[0];
    EXPECT_TRUE(scratch.Files().empty()) << "no file is written for a refused network";
    EXPECT_FALSE(network.Trained());
  }
  EXPECT_TRUE(owner.epochs.empty());
}

TEST_F(Network, ShapesAndSamplesBeyondTheMemoryBudgetAreRefused) {
  // 1 MiB is 1048576 bytes. One sample of 20000 values would take 1280000, so Initialise refuses
  // the shape. A sample of 128 values takes 8192, so exactly 128 of them fit and the next two are
  // refused.
  setenv("ZARVO_MEMORY_BUDGET_MB", "1", 1);
  // A value of a sample counts 64 bytes, a connection 32.
  EXPECT_FALSE(network.Initialise(10000, 10000, 5, -1, 0.7f));
  ASSERT_TRUE(network.Initialise(100, 28, 5, -1, 0.7f));
  for (int i = 0; i < 130; ++i) network.AddSample();
  ASSERT_TRUE(network.Initialise(1, 1, 5, -1, 0.7f));
  network.AddHiddenLayer(200);
  network.AddHiddenLayer(200);
  network.AddSample();
  // The 40600 connections in the message are 2 x 200 into the first hidden layer and 201 x 200
  // into the second, with a bias unit in each source layer. At 32 bytes each they take 1299200,
  // which is past the budget.
  network.Train();
  // Removed before the texts are compared, so a mismatch there cannot leave the small budget to
  // later tests.
  unsetenv("ZARVO_MEMORY_BUDGET_MB");
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0],
            "A network of 10000 inputs and 10000 outputs has samples larger than the memory budget of 1 MiB "
            "(ZARVO_MEMORY_BUDGET_MB) allows.");
  EXPECT_EQ(texts[1], texts[2]) << "the 129th and 130th samples";
  EXPECT_NE(texts[1].find("holds 128 samples of 128 values"), std::string::npos) << texts[1];
  EXPECT_NE(texts[3].find("40600 connections"), std::string::npos) << texts[3];
  EXPECT_FALSE(network.Trained());
}

TEST_F(Network, TestsAndSamplesBeforeTrainingUseTheValuesAsGiven) {
  network.SetTestInput(0, 5);  // before Initialise: no column
  EXPECT_FALSE(network.TestInput(0));
  ASSERT_TRUE(network.Initialise(2, 1, 5, -1, 0.7f));
  network.SetTestInput(1, 5);
  EXPECT_EQ(network.TestInput(1), 5.0f);
  // Before any training an existing output reads 0, while an index past the last output has no
  // value at all.
  EXPECT_EQ(network.TestOutput(0), 0.0f);
  EXPECT_FALSE(network.TestOutput(1));
  network.SetSampleInput(0, 3);  // no sample yet
  network.AddSample();
  EXPECT_EQ(network.SampleInput(0, 0), 0.0f) << "a new sample starts at zero";
  network.SetSampleInput(0, NAN);
  network.SetSampleOutput(0, INFINITY);
  EXPECT_EQ(network.SampleInput(0, 0), 0.0f);
  EXPECT_EQ(network.SampleOutput(0, 0), 0.0f);
  // Only the two values that are not finite are reported. Setting a column or a sample that does
  // not exist passes without a message.
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("not a finite number"), std::string::npos);
  boxes.Clear();
  network.RunTest();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNoOutputMessage});
}

TEST_F(Network, FallsBackToAFolderOfTheProcessUnderTheUserCache) {
  // This folder is never created, so the files cannot be written there.
  owner.folder = scratch.File("missing");
  CacheHome cache(scratch.File("cache"));
  ASSERT_TRUE(network.Initialise(2, 1, 2, -1, 0.7f));
  AddSamples(network, kXor);
  network.Train();
  EXPECT_TRUE(network.Trained());
  const std::string folder = network.TrainingFolder();
  // Position 0 means that the folder starts with this path; the rest of its name is left open.
  EXPECT_EQ(folder.rfind(scratch.File("cache/zarvo/training-"), 0), 0u) << folder;
  EXPECT_EQ(ReadFile(folder + "/tmpr.dat").substr(0, 6), "4 2 1 ");

  CBPNetwork second(&owner);  // the same process keeps its folder
  ASSERT_TRUE(second.Initialise(2, 1, 1, -1, 0.7f));
  AddSamples(second, kXor);
  second.Train();
  EXPECT_EQ(second.TrainingFolder(), folder);
}

TEST_F(Network, AFileThatCannotBeWrittenStopsTheTrainingAndKeepsTheLastNetwork) {
  TrainXor(network, 3000);
  const float trained = Evaluate(network, {0, 1});
  const std::string older = ReadFile(scratch.File("tmp.dat"));

  // Neither the library's folder nor the cache takes the files.
  std::ofstream(scratch.File("plain")) << "a file, not a folder";
  owner.folder = scratch.File("missing");
  // No directory can be made below a plain file, so the fallback fails as well.
  CacheHome cache(scratch.File("plain/cache"));
  owner.epochs.clear();
  // Taking this row in would widen the input range from 0..1 to 0..5 and the output range to 0..9.
  // An unchanged answer at the end therefore shows that the old scaling is still in use.
  AddSamples(network, {{5, 5, 9}});
  network.Train();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("could not be written"), std::string::npos) << boxes.Texts()[0];
  EXPECT_TRUE(owner.epochs.empty()) << "nothing is trained on an older file";
  EXPECT_EQ(ReadFile(scratch.File("tmp.dat")), older);
  EXPECT_TRUE(network.Trained());
  EXPECT_EQ(Evaluate(network, {0, 1}), trained) << "the network and its scaling stay";
}

TEST_F(Network, AFailedFirstTrainingLeavesTheNetworkUntrained) {
  owner.folder = scratch.File("missing");
  std::ofstream(scratch.File("plain")) << "x";
  CacheHome cache(scratch.File("plain/cache"));
  ASSERT_TRUE(network.Initialise(2, 1, 10, -1, 0.7f));
  AddSamples(network, kXor);
  network.Train();
  // Drops the message about the files, so that only the one from RunTest is compared.
  boxes.Clear();
  network.RunTest();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNoOutputMessage});
  EXPECT_EQ(network.TestOutput(0), 0.0f) << "the test outputs stay as they were";
}

}  // namespace

TEST(TrainingFile, CountsAtItsHeadMustFitItsSize) {
  // FANN allocates what the head states before it reads a value: a file of a
  // few bytes must not make it ask for gigabytes.
  ScratchFolder scratch;
  // The flag says whether the counts fit the size, not whether the file is a valid one. Samples x
  // (inputs + outputs) values need at least a character each and a blank between them: "0 1 1 0"
  // holds 2 x (1 + 1) = 4 values in 7 bytes, the least possible.
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {"4 2 1\n0 0 \n0 \n0 1 \n1 \n1 0 \n1 \n1 1 \n0 \n", true},
      {"2 1 1\n0 1 1 0", true},                       // the last value without a blank
      {"not a head", true},                           // FANN refuses it itself
      {"3 2 2\n1 2\n", false},                        // 12 values in 4 bytes
      {"1000000000 1000 1000\n1 2 3\n", false},       // 8 GB of floats
      {"4294967295 4294967295 4294967295\n", false},  // the product passes 64 bits
      {"-1 1 1\n0 0\n", false},                       // FANN reads the counts unsigned
      {"0 2 3\n", false},                             // FANN would leak its empty tables
      {"2 0 1\n1 2\n", false},
  };
  for (const auto& c : cases) {
    const std::string path = scratch.File("tmp.dat");
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the check opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(TrainingFileHoldsItsCounts(path), c.read) << c.text;
  }
}
