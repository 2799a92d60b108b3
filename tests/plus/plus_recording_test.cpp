// What the plaque control asks of its hidden main controls, with a main
// control that records every call under the real class identifier and
// checks each against the main type library: the instances it makes and
// releases, the grouping, the contouring of each plaque, the merged lines,
// the global line numbering and the forwarding of the host's settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dispatch_check.h"
#include "main_recording.h"
#include "message_recorder.h"
#include "platform/com/runtime.h"
#include "plus/zarvo_instance.h"
#include "plus/zarvoplus_ids.h"
#include "registered_symbol.h"

namespace {

// Finds the recorder through a function exported by the library registered for the main control's
// class. The test therefore reads the very object that the recording instances write to, not a
// copy in the test program. The lookup runs once; later calls reuse the pointer.
MainRecording& State() {
  static MainRecording* state =
      reinterpret_cast<MainRecordingFn>(RegisteredLibrarySymbol(kZarvoClassId, "ZarvoMainRecording"))();
  return *state;
}

// Drives the control as a late-binding host does: each call resolves the method's name first and
// then invokes it by number. It holds the test's one reference, so Release or the end of the scope
// lets go of the control.
class Plus {
 public:
  Plus() {
    EXPECT_EQ(CoCreateInstance(CLSID_ZarvoPlus, nullptr, CLSCTX_ALL, IID_IDispatch, control_.ReceiveVoid()),
              S_OK)
        << ZcomLastError();
  }
  // A name that does not resolve gives back the lookup's own error, so a caller expecting S_OK
  // sees both kinds of failure in the same way.
  HRESULT Call(const char* name, std::vector<Variant> args = {}, Variant* result = nullptr) {
    const char* names[] = {name};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = control_->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    return InvokeById(control_.Get(), id, std::move(args), result);
  }
  // The ASSERT leaves only this helper, not the calling test, so a refused point is reported and
  // the test runs on.
  void Add(float x, float y, float z) {
    ASSERT_EQ(Call("AddRandomPoint", {Variant::R4(x), Variant::R4(y), Variant::R4(z)}), S_OK);
  }
  // A fatal assertion cannot be used in a function that returns a value, so a failed call is
  // recorded and the test continues with whatever the result holds.
  int Int(const char* name, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(Call(name, std::move(args), &result), S_OK) << name;
    return result.lVal;
  }
  // Lets go of the control before the scope ends, so a test can look at what its instances do
  // then. No call may follow it on the same object.
  void Release() { control_.Reset(); }

 private:
  ComPtr<IDispatch> control_;
};

// Three separate patches over 0..100 in both directions, binned into
// 100 × 100 cells: A (0..10 by 0..4.4, group 0), an isolated pair of cells
// (group 1) and B (96..100 by 96..100, group 2).
void AddPatches(Plus& plus) {
  // Gives 21 × 5 = 105 points at half-unit steps in x, so several of them share a cell and, at an
  // interval of 1, a mesh node. The value of a point equals i, which makes single points
  // recognisable in the recorded calls.
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 4; ++j) plus.Add(0.5f * i, 1.1f * j, 1.0f * i);
  plus.Add(50, 50, 7);
  plus.Add(51, 50, 7);
  for (int i = 96; i <= 100; ++i)
    for (int j = 96; j <= 100; ++j) plus.Add(i, j, 2.0f * j);
}

// InitializeZarvoPlus has to come first because it empties the points and resets the extents; run
// after AddPatches it would leave nothing to contour. The interval sets the mesh spacing: at 1,
// patch A, 10 wide, gets 11 columns.
void Calculate(Plus& plus, float interval = 1) {
  ASSERT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(interval)}), S_OK);
  AddPatches(plus);
  ASSERT_EQ(plus.Call("AddLineStep", {Variant::R4(10)}), S_OK);
  ASSERT_EQ(plus.Call("AddLineStep", {Variant::R4(100)}), S_OK);
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
}

// The calls of one instance without the point-by-point ones.
std::vector<std::string> Outline(const std::string& instance) {
  // The dot after the name keeps "Z1" from also selecting the calls of an instance such as "Z10".
  // The bracket in "GetCtrlPoint(" matters as well: without it the GetCtrlPointCount calls, which
  // the expected lists contain, would be dropped too.
  std::vector<std::string> out;
  for (const std::string& c : State().Matching(instance + "."))
    if (c.find("AddLargeSparseMatrixPoint") == std::string::npos &&
        c.find("SetConnectedDomainPointTo1") == std::string::npos &&
        c.find("InterAddPoint") == std::string::npos &&
        c.find("GetConnectedDomainPntFromGroup") == std::string::npos &&
        c.find("GetCtrlPoint(") == std::string::npos)
      out.push_back(c);
  return out;
}

// Compares the whole text including the arguments, whereas Matching is given only a part of it.
size_t Count(const std::string& call) {
  size_t n = 0;
  for (const std::string& c : State().calls) n += c == call;
  return n;
}

// Every test starts from an emptied recorder, because the recorder outlives the controls. Calls
// that do not fit the type library are collected as faults and checked in TearDown, so a wrong
// call fails the test even if the plaque control ignores the error it got. The first fault is read
// only when the check fails, so an empty list is no problem.
class PlusRecorded : public testing::Test {
 protected:
  void SetUp() override { State().Reset(); }
  void TearDown() override { EXPECT_TRUE(State().faults.empty()) << State().faults.front(); }
  MessageRecorder boxes_;
};

}  // namespace

TEST_F(PlusRecorded, APlaqueCalculationGroupsContoursAndMergesThroughTheInstances) {
  Plus plus;
  Calculate(plus);
  // The master groups the occupied cells; groups of more than two cells
  // get instances: A is Z1, the pair none, B is Z2, the empty last group none.
  const std::vector<std::string> master = Outline("Z0");
  const std::vector<std::string> head = {"Z0.Create",
                                         "Z0.FreeData()",
                                         "Z0.FreeData()",
                                         "Z0.Initial(1,1,1,1,1)",
                                         "Z0.InitializeConnectedDomain(100,100)",
                                         "Z0.SearchConnectedDomain(\"Edge\")",
                                         "Z0.GetConnectedDomainGroupCount()"};
  // Guards the range below, which would run past the end of a shorter list.
  ASSERT_GE(master.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(master.begin(), master.begin() + head.size()), head);
  // Each occupied cell is marked once however many points it holds: A's 105 points occupy 10 × 5
  // cells, the pair 2 and B 25, which makes 77. The check on cell (0,0) confirms this for a cell
  // that holds both x = 0 and x = 0.5.
  EXPECT_EQ(State().Matching("Z0.SetConnectedDomainPointTo1").size(), 10u * 5 + 2 + 5 * 5);
  EXPECT_EQ(State().Matching("Z0.SetConnectedDomainPointTo1(0,0)").size(), 1u);
  // The master, A and B. The recorder reports four groups, but the pair is too small and the last
  // is empty.
  EXPECT_EQ(State().created, 3);

  const std::vector<std::string> a = Outline("Z1");
  // The matrix is given as rows, columns, the x range, the y range and a step. At an interval of
  // 1, A's width of 10 makes 11 columns and its height of 4.4 makes 5 rows. Levels follow the
  // matrix because making a matrix discards the levels of the instance. The level 10 is expected
  // as 10.000001, while 100 passes unchanged.
  const std::vector<std::string> expected = {"Z1.Create",
                                             "Z1.SetDefaultPositionValus(0,0,0,0,0,0)",
                                             "Z1.FreeData()",
                                             "Z1.InterClearLines()",
                                             "Z1.InitialLargeSparseMatrix(5,11,0,10,0,4.4,10)",
                                             "Z1.AddCustomedStep(10.000001)",
                                             "Z1.AddCustomedStep(100)",
                                             "Z1.SmoothLargeSparseMatrix(1,1)",
                                             "Z1.CalculateLargeSparseMatrix()",
                                             "Z1.GetLineCount(&)",
                                             "Z1.GetLineValue(0,&)",
                                             "Z1.GetCtrlPointCount(0,&)",
                                             "Z1.GetLineValue(1,&)",
                                             "Z1.GetCtrlPointCount(1,&)"};
  EXPECT_EQ(a, expected);
  // Points go to the nearest mesh node, halves away from zero, cell by cell.
  const std::vector<std::string> points = State().Matching("Z1.AddLargeSparseMatrixPoint");
  // All 105 points are sent although the mesh has only 55 nodes; the plaque control does not thin
  // them out itself.
  ASSERT_EQ(points.size(), 105u);
  EXPECT_EQ(points[0], "Z1.AddLargeSparseMatrixPoint(0,0,0)");
  EXPECT_EQ(Count("Z1.AddLargeSparseMatrixPoint(0,3,5)"), 1u);  // x = 2.5
  EXPECT_EQ(Count("Z1.AddLargeSparseMatrixPoint(4,10,20)"), 1u);
  // B spans 4 in both directions, hence 4 / 1 + 1 = 5 rows and columns.
  EXPECT_EQ(Count("Z2.InitialLargeSparseMatrix(5,5,96,100,96,100,10)"), 1u);

  // The master receives every instance's lines in slot order.
  const std::vector<std::string> merged = State().Matching("Z0.InterAddNewLine");
  EXPECT_EQ(merged, (std::vector<std::string>{"Z0.InterAddNewLine(10.000001)", "Z0.InterAddNewLine(100)",
                                              "Z0.InterAddNewLine(10.000001)", "Z0.InterAddNewLine(100)"}));
  // A's 105 points fall on 55 nodes, the last one on a node winning.
  EXPECT_EQ(State().Matching("Z0.InterAddPoint(-1,").size(), 2u * 55 + 2u * 25);
  EXPECT_EQ(plus.Int("GetContourLineCount"), 4);

  // Releasing the control has to take the master and both group instances with it.
  plus.Release();
  EXPECT_EQ(State().live, 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Checks the mapping from a global line number to an instance and its local line. Each case sets
// how many lines A and B produce and then asks for every index from one below the first to one
// past the last.
TEST_F(PlusRecorded, GlobalLineIndexesRunOverTheLiveInstancesInSlotOrder) {
  struct Case {
    std::vector<int> counts;  // lines of A and B; −1: the instance has no engine
    std::vector<int> owners;  // instance of each global line, then one past the end
  } cases[] = {
      {{3, 2}, {1, 1, 1, 2, 2}},
      {{-1, 2}, {2, 2}},  // a count of −1 holds no line and shifts nothing
      {{0, 0}, {}},
  };
  for (const Case& c : cases) {
    State().Reset();
    // The recorder hands these counts out in the order in which instances calculate, so the first
    // belongs to A and the second to B.
    State().lineCounts = c.counts;
    Plus plus;
    Calculate(plus);
    const int total = static_cast<int>(c.owners.size());
    EXPECT_EQ(plus.Int("GetContourLineCount"), total);
    EXPECT_EQ(State().Matching("Z0.InterAddNewLine").size(), c.owners.size());
    for (int k = -1; k <= total; ++k) {
      const int n = plus.Int("GetLineCtrlPntCount", {Variant::I4(k)});
      // The value −7 marks outputs that were never written. For an index outside the range the
      // call still succeeds and sets the point count to −1, but leaves the level and the
      // coordinates as they were.
      float level = -7;
      int32_t points = -7;
      ASSERT_EQ(plus.Call("GetLineValue_CtrlPntCount",
                          {Variant::I4(k), Variant::ByRef(VT_R4, &level), Variant::ByRef(VT_I4, &points)}),
                S_OK);
      float x = -7, y = -7;
      ASSERT_EQ(plus.Call("GetLineCtrlPointXY", {Variant::I4(k), Variant::I4(1), Variant::ByRef(VT_R4, &x),
                                                 Variant::ByRef(VT_R4, &y)}),
                S_OK);
      if (k < 0 || k >= total) {
        EXPECT_EQ(n, -1) << k;
        EXPECT_EQ(points, -1) << k;
        EXPECT_EQ(level, -7) << k;
        EXPECT_EQ(x, -7) << k;
        continue;
      }
      // Instance A's lines pass through its 55 valued nodes, B's through
      // 25; point 1 is the node of column 1, shifted along x by the line's
      // number within its instance.
      const int owner = c.owners[k];
      // Counts back the earlier lines of other instances. For k = 3 in the first case the owner is
      // 2 and three lines of instance 1 precede it, so the local number is 0.
      int local = k;
      for (int i = 0; i < k; ++i) local -= c.owners[i] != owner ? 1 : 0;
      EXPECT_EQ(n, owner == 1 ? 55 : 25) << k;
      EXPECT_EQ(points, n) << k;
      // Only two levels were set, so the third line of the first case takes the recorder's
      // fallback, the step 10 times 3.
      EXPECT_EQ(level, local == 0 ? 10.000001f : local == 1 ? 100.0f : 30.0f) << k;
      // For k = 4 in the first case this is B's second line: column 1 lies at 97 and the shift of
      // 1 gives 98.
      EXPECT_EQ(x, (owner == 1 ? 1.0f : 97.0f) + local) << k;
    }
  }
}

TEST_F(PlusRecorded, LinesAreReadWithoutAskingEveryInstanceForItsCountAgain) {
  Plus plus;
  Calculate(plus);
  State().calls.clear();
  EXPECT_EQ(plus.Int("GetContourLineCount"), 4);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(3)}), 25);
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Z2.GetCtrlPointCount(1,&)"}));
}

TEST_F(PlusRecorded, AnInstancesExceptionEndsTheCalculationAndKeepsWhatWasDone) {
  // The recorder compares this with the start of each call, so leaving out the arguments makes it
  // match whatever they are.
  State().failCall = "Z2.CalculateLargeSparseMatrix";
  Plus plus;
  ASSERT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(1)}), S_OK);
  AddPatches(plus);
  ASSERT_EQ(plus.Call("AddLineStep", {Variant::R4(10)}), S_OK);
  EXPECT_EQ(plus.Call("CalculatePlaqueContour"), DISP_E_EXCEPTION);
  // The merge into the master must not have begun when a group instance fails.
  EXPECT_TRUE(State().Matching("Z0.InterClearLines").empty());
  // A was contoured, B's matrix holds no line; both are read from the instances.
  EXPECT_EQ(plus.Int("GetContourLineCount"), 1);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(0)}), 55);
  // The same control has to be usable again: with the failure gone, a second calculation over the
  // same points gives one line for each of the two plaques.
  State().failCall.clear();
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  EXPECT_EQ(plus.Int("GetContourLineCount"), 2);
}

// No instance exists yet when these settings are made, so the control has to keep them and replay
// them to each group instance it creates later. Position and colour classes go before the matrix
// calculation, while ResetContoursColor has to follow it, since there are no lines to colour
// earlier.
TEST_F(PlusRecorded, SettingsMadeBeforeACalculationReachItsInstances) {
  Plus plus;
  ASSERT_EQ(plus.Call("SetDefaultPositionValus", {Variant::I4(800), Variant::I4(600), Variant::R4(0),
                                                  Variant::R4(100), Variant::R4(0), Variant::R4(100)}),
            S_OK);
  ASSERT_EQ(plus.Call("ClearColorClass"), S_OK);
  ASSERT_EQ(plus.Call("AddNewElementToColorClass", {Variant::I4(0xFF)}), S_OK);
  ASSERT_EQ(plus.Call("AddNewElementToColorClass", {Variant::I4(0xFF0000)}), S_OK);
  ASSERT_EQ(plus.Call("ResetContoursColor"), S_OK);
  Calculate(plus);
  for (const char* g : {"Z1", "Z2"}) {
    std::vector<std::string> settings;
    for (const std::string& c : Outline(g))
      if (c.find("Position") != std::string::npos || c.find("Color") != std::string::npos ||
          c.find("Calculate") != std::string::npos)
        settings.push_back(c.substr(3));
    EXPECT_EQ(settings, (std::vector<std::string>{"SetDefaultPositionValus(800,600,0,100,0,100)",
                                                  "ClearColorClass()", "AddNewElementToColorClass(255)",
                                                  "AddNewElementToColorClass(16711680)",
                                                  "CalculateLargeSparseMatrix()", "ResetContoursColor()"}))
        << g;
  }
  // The master takes part in neither positions nor colours.
  EXPECT_TRUE(State().Matching("Z0.SetDefaultPositionValus").empty());
  EXPECT_TRUE(State().Matching("Z0.ResetContoursColor").empty());
}

// Once instances exist, every setting is passed on at once to each of them in slot order. Drawing
// finishes one instance, position reset first, before it turns to the next. The shapefile goes to
// the master alone, which holds the merged lines of all plaques.
TEST_F(PlusRecorded, DrawingColoursAndShapefileOutputGoWhereTheyBelong) {
  Plus plus;
  Calculate(plus);
  State().calls.clear();
  ASSERT_EQ(plus.Call("SetDefaultPositionValus", {Variant::I4(640), Variant::I4(480), Variant::R4(-1),
                                                  Variant::R4(1), Variant::R4(-2), Variant::R4(2)}),
            S_OK);
  ASSERT_EQ(plus.Call("DrawContours", {Variant::I4(42)}), S_OK);
  ASSERT_EQ(plus.Call("ClearColorClass"), S_OK);
  ASSERT_EQ(plus.Call("AddNewElementToColorClass", {Variant::I4(7)}), S_OK);
  ASSERT_EQ(plus.Call("ResetContoursColor"), S_OK);
  ASSERT_EQ(plus.Call("LineToSHP", {Variant::Str("out/plaques.shp")}), S_OK);
  EXPECT_EQ(State().calls,
            (std::vector<std::string>{
                "Z1.SetDefaultPositionValus(640,480,-1,1,-2,2)",
                "Z2.SetDefaultPositionValus(640,480,-1,1,-2,2)", "Z1.ResetContourPosition()",
                "Z1.DrawContours(42)", "Z2.ResetContourPosition()", "Z2.DrawContours(42)",
                "Z1.ClearColorClass()", "Z2.ClearColorClass()", "Z1.AddNewElementToColorClass(7)",
                "Z2.AddNewElementToColorClass(7)", "Z1.ResetContoursColor()", "Z2.ResetContoursColor()",
                "Z0.InitializeSHPFile(&\"out/plaques.shp\",&\"line\")", "Z0.CreateShapeFile()"}));
  EXPECT_EQ(plus.Int("AddRandomPntFromFileWithColN"), 0);
}

TEST_F(PlusRecorded, WithoutInstancesNothingIsSentAndLinesAreNotFound) {
  Plus plus;
  ASSERT_EQ(plus.Call("DrawContours", {Variant::I4(42)}), S_OK);
  ASSERT_EQ(plus.Call("LineToSHP", {Variant::Str("x.shp")}), S_OK);
  // Without points the calculation succeeds and does not even create a master, as the empty call
  // list below shows.
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  EXPECT_EQ(plus.Int("GetContourLineCount"), 0);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(0)}), -1);
  EXPECT_TRUE(State().calls.empty());
}

// The points and levels stay in the control, so a second calculation needs no new input. The
// master is emptied and kept, while the group instances are destroyed before their successors are
// made. Instance numbers are never reused within a test, so the new ones are Z3 and Z4.
TEST_F(PlusRecorded, ARepeatedCalculationReplacesOnlyTheGroupInstances) {
  Plus plus;
  Calculate(plus);
  State().calls.clear();
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  const std::vector<std::string> life = {"Z1.Destroy", "Z2.Destroy", "Z0.FreeData()", "Z3.Create",
                                         "Z4.Create"};
  std::vector<std::string> seen;
  for (const std::string& c : State().calls)
    if (c.find("Destroy") != std::string::npos || c.find("Create") != std::string::npos ||
        c == "Z0.FreeData()")
      seen.push_back(c);
  EXPECT_EQ(seen, life);
  EXPECT_EQ(State().Matching("Z3.AddLargeSparseMatrixPoint").size(), 105u);
  EXPECT_EQ(plus.Int("GetContourLineCount"), 4);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(2)}), 25);
}

TEST_F(PlusRecorded, AnInstanceThatCannotBeCreatedLeavesItsSlotEmpty) {
  // Creations are numbered from 0: the master is 0, A is 1 and B is 2. The failed creation does
  // not fail the calculation; B's lines are simply missing, so index 1 is the last valid one.
  State().failCreations = {2};  // B's instance
  Plus plus;
  Calculate(plus);
  EXPECT_TRUE(State().Matching("Z2.").empty());
  EXPECT_EQ(plus.Int("GetContourLineCount"), 2);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(1)}), 55);
  EXPECT_EQ(plus.Int("GetLineCtrlPntCount", {Variant::I4(2)}), -1);
}

TEST_F(PlusRecorded, ReleasingKeepsTheLevelsOrTheExtentsAsDocumented) {
  Plus plus;
  Calculate(plus);
  // FreeData releases every instance, the points and the levels; the
  // extents stay, so a point added afterwards bins against them.
  ASSERT_EQ(plus.Call("FreeData"), S_OK);
  EXPECT_EQ(State().live, 0);
  EXPECT_EQ(plus.Int("GetContourLineCount"), 0);
  State().calls.clear();
  // The first call creates a new master, Z3, and shows its box. The second is expected to leave
  // the count of boxes at one.
  ASSERT_EQ(plus.Call("test1"), S_OK);
  ASSERT_EQ(plus.Call("test1"), S_OK);
  EXPECT_EQ(State().Matching("Z3.AboutBox").size(), 1u);
  plus.Add(1, 1, 0);
  plus.Add(2, 2, 0);
  plus.Add(3, 3, 0);
  ASSERT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(1)}), S_OK);
  // InitializeZarvoPlus empties the points with the instances and resets the extents.
  plus.Add(0, 0, 0);
  // The points now span 10 in x and 50 in y. The longer side gets 100 cells and the shorter 100 ×
  // 10 / 50 = 20, so the domain has 100 rows and 20 columns. Extents left over from the earlier
  // patches would give 100 by 100.
  plus.Add(10, 50, 0);
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  EXPECT_EQ(State().Matching("Z4.InitializeConnectedDomain(100,20)").size(), 1u);
  EXPECT_TRUE(State().Matching("Z4.AddCustomedStep").empty());
}

// A refused value is reported in a message box while the call itself still succeeds. The refusal
// must also leave the extents alone: one infinite coordinate taken into them would spoil the
// binning of all points.
TEST_F(PlusRecorded, PointsAndLevelsThatAreNotFiniteAreRefused) {
  Plus plus;
  ASSERT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(1)}), S_OK);
  AddPatches(plus);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& p : {std::array<float, 3>{nan, 1, 1}, {1, -inf, 1}, {1, 1, nan}, {inf, inf, 0}})
    plus.Add(p[0], p[1], p[2]);
  for (float level : {nan, -inf}) ASSERT_EQ(plus.Call("AddLineStep", {Variant::R4(level)}), S_OK);
  // One box for each of the four points and the two levels.
  EXPECT_EQ(boxes_.Boxes().size(), 6u);
  for (const std::string& text : boxes_.Texts())
    EXPECT_NE(text.find("not a finite number"), std::string::npos);
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  // The same domain and the same 105 points as without the refused values show that nothing of
  // them was kept.
  EXPECT_EQ(State().Matching("Z0.InitializeConnectedDomain(100,100)").size(), 1u);
  EXPECT_EQ(State().Matching("Z1.AddLargeSparseMatrixPoint").size(), 105u);
  EXPECT_TRUE(State().Matching("Z1.AddCustomedStep").empty());

  // Finite points whose spread overflows a 4-byte real.
  ASSERT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(1)}), S_OK);
  // Both values are finite and pass the check made on adding, but their distance of 6e38 exceeds
  // the largest 4-byte real, about 3.4e38. It can only be noticed in the calculation, which then
  // reports it once and calls no instance.
  plus.Add(-3e38f, 0, 0);
  plus.Add(3e38f, 1, 0);
  // Cleared after the initialisation, because that releases the earlier instances and so records
  // calls of its own.
  State().calls.clear();
  boxes_.Clear();
  ASSERT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
  EXPECT_TRUE(State().calls.empty());
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_NE(boxes_.Texts().front().find("wider than a 4-byte real"), std::string::npos);
}

TEST_F(PlusRecorded, AMeshTooLargeForItsPlaqueIsRefusedBeforeItIsMade) {
  // At 1e-3, A would need about 44 million nodes and B 4001 × 4001, about 16 million, both above
  // the limit of 10000000. At 1e-40 the quotient 10 / 1e-40 no longer fits a 4-byte real, so the
  // size has to be checked before it is turned into a node count.
  for (float interval : {1e-3f, 1e-40f}) {  // 10001 × 4401 nodes for A; a denormal interval
    State().Reset();
    boxes_.Clear();
    Plus plus;
    Calculate(plus, interval);
    EXPECT_TRUE(State().Matching("Z1.InitialLargeSparseMatrix").empty()) << interval;
    EXPECT_TRUE(State().Matching("Z1.AddLargeSparseMatrixPoint").empty()) << interval;
    ASSERT_FALSE(boxes_.Boxes().empty()) << interval;
    EXPECT_NE(boxes_.Texts().front().find("more than 10000000"), std::string::npos) << boxes_.Texts().front();
    EXPECT_EQ(plus.Int("GetContourLineCount"), interval > 1e-3f ? 2 : 0) << interval;
  }
}

TEST_F(PlusRecorded, CallsFromInsideTheAboutBoxCannotReleaseTheMasterShowingIt) {
  Plus plus;
  // The recorder runs this from inside the master's AboutBox call, while test1 is still on the
  // stack. Each of the four changing calls must answer S_OK with a "busy" box and do nothing,
  // because releasing the master here would destroy the object whose method is running. Reading
  // the line count is still allowed and opens no box, hence four boxes in all.
  State().onAboutBox = [&] {
    EXPECT_EQ(plus.Call("FreeData"), S_OK);
    EXPECT_EQ(plus.Call("InitializeZarvoPlus", {Variant::R4(1)}), S_OK);
    EXPECT_EQ(plus.Call("AddRandomPoint", {Variant::R4(1), Variant::R4(1), Variant::R4(1)}), S_OK);
    EXPECT_EQ(plus.Call("CalculatePlaqueContour"), S_OK);
    EXPECT_EQ(plus.Int("GetContourLineCount"), 0);
    plus.Release();  // the host lets go of the control while the box is open
  };
  ASSERT_EQ(plus.Call("test1"), S_OK);
  EXPECT_EQ(boxes_.Boxes().size(), 4u);
  for (const std::string& text : boxes_.Texts()) EXPECT_NE(text.find("busy"), std::string::npos) << text;
  // The master went only when the box had closed and the control was let go.
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Z0.Create", "Z0.AboutBox()", "Z0.Destroy"}));
}
