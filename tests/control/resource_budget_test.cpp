// The memory budget of host-sized tables, through automation: what does not
// fit is refused with a message that says what was too large, and the
// control keeps what it had.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "control_host.h"
#include "message_recorder.h"

namespace {

// Sets the budget to mib MiB while it lives.
class BudgetOf {
 public:
  explicit BudgetOf(int mib) { setenv("ZARVO_MEMORY_BUDGET_MB", std::to_string(mib).c_str(), 1); }
  ~BudgetOf() { unsetenv("ZARVO_MEMORY_BUDGET_MB"); }
};

class ResourceBudget : public testing::Test {
 protected:
  void Call(const char* name, std::vector<Variant> args = {}) {
    ASSERT_EQ(host_.Call(name, std::move(args)), S_OK) << name;
  }
  // An n × n grid with a peak in the middle, contoured every unit.
  void Peak(int n) {
    Call("Initial", {Variant::I4(n), Variant::I4(n), Variant::R8(1.0), Variant::I2(0), Variant::I2(0)});
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) SetNode(r, c, 9.5 - std::abs(r - n / 2) - std::abs(c - n / 2));
  }
  void SetNode(int r, int c, double v) {
    Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r), Variant::R8(v)});
  }
  std::vector<int> PointCounts() {
    std::vector<int> counts;
    for (int i = 0, n = host_.LineCount(); i < n; ++i) {
      int32_t points = -1;
      host_.Call("GetCtrlPointCount", {Variant::I4(i), Ref(points)});
      counts.push_back(points);
    }
    return counts;
  }
  // The one box shown since the last call, which must contain every part.
  void ExpectOneBoxSaying(std::initializer_list<const char*> parts) {
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    for (const char* part : parts)
      EXPECT_NE(boxes_.Texts()[0].find(part), std::string::npos) << boxes_.Texts()[0];
    boxes_.Clear();
  }

  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(ResourceBudget, NodeGridsBeyondTheBudgetAreRefused) {
  const BudgetOf budget(64);
  Call("Initial", {Variant::I4(1000), Variant::I4(1000), Variant::R8(1.0), Variant::I2(0), Variant::I2(0)});
  ExpectOneBoxSaying(
      {"1000 x 1000 nodes needs 83 MiB", "the memory budget of 64 MiB (ZARVO_MEMORY_BUDGET_MB)"});
  int32_t rows = -7, cols = -7;
  Call("GetRowCol", {Ref(rows), Ref(cols)});
  EXPECT_EQ(rows, -7) << "no grid was made";

  Call("Initial", {Variant::I4(700), Variant::I4(700), Variant::R8(1.0), Variant::I2(0), Variant::I2(0)});
  EXPECT_TRUE(boxes_.Texts().empty()) << "49 MiB fit";
  Call("GetRowCol", {Ref(rows), Ref(cols)});
  EXPECT_EQ(rows, 700);

  // The grid of scattered samples, too.
  Call("InitialRandomIDW2", {Variant::I4(1000), Variant::R4(0), Variant::R4(2), Variant::R4(1),
                             Variant::I4(0), Variant::I4(0), Variant::R4(0)});
  ExpectOneBoxSaying(
      {"InitialRandom: a grid of 1000 x 1000 nodes needs 83 MiB", "the memory budget of 64 MiB"});
}

TEST_F(ResourceBudget, ACalculationWhoseCrossingsPassTheBudgetIsRefusedAndTheLinesStay) {
  // Blank nodes hold 1000000: at step 1 every segment to one of them has
  // nearly a million crossings.
  Peak(10);
  Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  const std::vector<int> before = PointCounts();
  ASSERT_FALSE(before.empty());
  for (int k : {2, 5, 7}) SetNode(k, k, 1000000);
  const BudgetOf budget(1);
  Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  ExpectOneBoxSaying({"cross the grid more than 1024 times", "the memory budget of 1 MiB", "refused"});
  EXPECT_EQ(PointCounts(), before);
}

TEST_F(ResourceBudget, ASmoothingPastItsPointBudgetIsRefusedAndTheLinesStay) {
  Peak(20);
  const BudgetOf budget(4);  // 4096 crossings, 32768 points
  Call("calculate2", {Variant::I4(0), Variant::I4(0), Variant::R4(0.5f)});
  ASSERT_TRUE(boxes_.Texts().empty()) << boxes_.Texts()[0];
  const std::vector<int> before = PointCounts();
  ASSERT_FALSE(before.empty());
  Call("calculate2", {Variant::I4(0), Variant::I4(0), Variant::R4(1e-6f)});
  ExpectOneBoxSaying(
      {"point step 1e-06 makes more than 32768 points", "the memory budget of 4 MiB", "refused"});
  EXPECT_EQ(PointCounts(), before);
}
