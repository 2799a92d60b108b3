// Connected domains through automation: names of the neighbourhoods, the
// groups read back, and the defaults without a grid or a search.
#include <gtest/gtest.h>

#include "control_host.h"
#include "message_recorder.h"

namespace {

// Drives the control by method name through the host, so every helper also checks that the call
// itself returns S_OK. A failed ASSERT in a helper leaves only that helper; the test goes on.
class ConnectedDomains : public testing::Test {
 protected:
  void Init(int rows, int cols) {
    ASSERT_EQ(host_.Call("InitializeConnectedDomain", {Variant::I4(rows), Variant::I4(cols)}), S_OK);
  }
  void Set(int row, int col) {
    ASSERT_EQ(host_.Call("SetConnectedDomainPointTo1", {Variant::I4(row), Variant::I4(col)}), S_OK);
  }
  void Search(const char* name) {
    ASSERT_EQ(host_.Call("SearchConnectedDomain", {Variant::Str(name)}), S_OK);
  }
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. The default
  // result is read as a 32-bit integer.
  int32_t Get(const char* method, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(host_.Call(method, std::move(args), &result), S_OK) << method;
    return result.lVal;
  }
  int32_t GroupCount() { return Get("GetConnectedDomainGroupCount"); }
  int32_t GroupOf(int row, int col) {
    return Get("GetConnectedDomainGroupIndex", {Variant::I4(row), Variant::I4(col)});
  }
  int32_t GroupSize(int group) { return Get("GetConnectedDomainPtCntInGroup", {Variant::I4(group)}); }
  std::pair<int32_t, int32_t> Cell(int group, int k) {
    // Starts from -7, which is neither a cell of the grids used here nor the -1 answered for no
    // group, so outputs that the method left alone can be told apart.
    int32_t row = -7, col = -7;
    EXPECT_EQ(host_.Call("GetConnectedDomainPntFromGroup",
                         {Variant::I4(group), Variant::I4(k), Ref(row), Ref(col)}),
              S_OK);
    return {row, col};
  }

  // Declared before the host, so it is in place before the control is created and goes after it.
  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(ConnectedDomains, NamesTheNeighbourhoodsWithoutRegardToCase) {
  struct Case {
    const char* name;
    // The count read back is one more than the groups that hold cells. By edges (1, 1) joins (1,
    // 2), by corners (0, 0) joins (1, 1): two groups, read as 3. With both, all three cells are
    // one group, read as 2. An empty name acts as both.
    int32_t groupCount;  // of (0, 0), (1, 1) and (1, 2)
  } cases[] = {{"Edge", 3},   {"edge", 3},       {"EDGE", 3},       {"Corner", 3},
               {"cOrNeR", 3}, {"EdgeCorner", 2}, {"edgecorner", 2}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init(3, 3);
    Set(0, 0);
    Set(1, 1);
    Set(1, 2);
    Search(c.name);
    EXPECT_EQ(GroupCount(), c.groupCount);
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Letter case is free but the name must match whole: a trailing blank or a missing letter gives
  // one box and no groups.
  for (const char* unknown : {"Edges", "Edge ", "Corners", "EdgeCorne", "x"}) {
    boxes_.Clear();
    Init(2, 2);
    Set(0, 0);
    Search(unknown);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"no such a EDGE type."}) << unknown;
    EXPECT_EQ(GroupCount(), 0) << "nothing labelled";
  }
}

TEST_F(ConnectedDomains, ReadsTheGroupsBackAndAnswersDefaultsOutsideThem) {
  Init(3, 3);
  EXPECT_EQ(GroupCount(), 0) << "right after the initialisation";
  Set(0, 0);
  Set(2, 2);
  // This cell and the next lie outside the 3 × 3 grid. They are ignored without an error or a box,
  // and the count below shows that they add no group.
  Set(3, 0);
  Set(0, -1);
  Search("EdgeCorner");
  ASSERT_EQ(GroupCount(), 3);
  EXPECT_EQ(GroupSize(0), 1);
  EXPECT_EQ(GroupSize(1), 1);
  // The count of 3 covers groups 0 and 1 and this last index, which holds no cells.
  EXPECT_EQ(GroupSize(2), 0);
  EXPECT_EQ(Cell(1, 0), std::make_pair(2, 2));
  EXPECT_EQ(GroupOf(2, 2), 1);
  // A cell inside the grid that was never set answers -1, just as cells outside it do.
  for (auto [row, col] : {std::pair{1, 1}, {-1, 0}, {0, 3}, {3, 3}}) EXPECT_EQ(GroupOf(row, col), -1);
  for (int group : {-1, 3, 1000}) EXPECT_EQ(GroupSize(group), 0);
  for (auto [group, k] : {std::pair{0, 1}, {0, -1}, {2, 0}, {3, 0}, {-1, 0}})
    EXPECT_EQ(Cell(group, k), std::make_pair(-7, -7)) << "outputs unchanged";
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(ConnectedDomains, WithoutAGridEveryMethodAnswersItsDefault) {
  auto expectNoGrid = [&] {
    Set(0, 0);
    Search("Edge");
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_EQ(GroupOf(0, 0), -1);
    EXPECT_EQ(GroupSize(0), 0);
    EXPECT_EQ(Cell(0, 0), std::make_pair(-7, -7));
  };
  // Run twice: before any grid exists, and again after FreeData has dropped one that had been
  // searched.
  expectNoGrid();
  Init(2, 2);
  Set(0, 0);
  Search("Edge");
  ASSERT_EQ(GroupCount(), 2);
  ASSERT_EQ(host_.Call("FreeData"), S_OK);
  expectNoGrid();
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(ConnectedDomains, RefusesAGridTooLargeAndKeepsTheOneItHas) {
  Init(2, 2);
  Set(1, 1);
  // Both sizes have a product beyond 32 bits; 100000 × 100000 is 10,000,000,000. Each is refused
  // with one box, and the cell set at (1, 1) is still there for the search below.
  for (auto [rows, cols] : {std::pair{2147483647, 2147483647}, {100000, 100000}}) {
    boxes_.Clear();
    Init(rows, cols);
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << rows << " x " << cols;
  }
  Search("Edge");
  EXPECT_EQ(GroupCount(), 2);
  EXPECT_EQ(GroupOf(1, 1), 0);
}
