// The network inside the control, linked directly: the frame-side
// insertion on small networks made by hand, and the whole TIN road of
// CalculateRandom with a border and a hole, checked on the records.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "contour/grid_contour.h"
#include "control/tin_frames.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/circle_cell_table.h"
#include "interpolation/random_interpolator.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"
#include "tin_quality.h"

namespace {

// Fixture with two separate networks: tin_ is filled by hand through AddHandMade and Triangle,
// while control_ builds its own in the engine that Engine() returns. Members are constructed in
// declaration order, so the recorder exists before the control and outlives it.
class TinObject : public testing::Test {
 protected:
  void AddHandMade(std::initializer_list<std::array<double, 2>> positions) {
    // The last argument is the sample count before the insertion, so points are numbered 0, 1, 2
    // in the order listed, and the tests name them by that number through S().
    for (const auto& p : positions)
      tin_.AddSample(CRandomPoint(p[0], p[1], 0, static_cast<int>(tin_.samples.size())));
  }
  // Fills only the triangle list. The tests call RebuildTINEdges() after the last triangle, before
  // they look up or insert an edge.
  void Triangle(int a, int b, int c) {
    tin_.tinTriangles.push_back(std::make_unique<CTinTriangle>(S(a), S(b), S(c), true));
  }
  CRandomPoint* S(int i) { return tin_.samples[i].get(); }
  bool HasEdge(int a, int b) { return tin_.edgeIndex.Find(S(a), S(b)) != nullptr; }
  // The points follow AddNewFrame because they carry no frame name of their own. The call gets the
  // address of a copy of the string handle, so k keeps its own handle whatever is written there.
  void Frame(const char* kind, std::initializer_list<std::array<double, 3>> points) {
    BStr k(kind);
    BSTR text = *k.Address();
    control_.AddNewFrame(&text);
    for (const auto& p : points) control_.AddFrmCtrlPointForTIN(p[0], p[1], p[2]);
  }
  CRandomInterpolator& Engine() { return *control_.Engine()->interpolator; }

  MessageRecorder boxes_;
  CZarvoCtrl control_;
  CRandomInterpolator tin_{1, nullptr};
};

TEST(TinSegments, ClassifiesHowTwoSidesMeet) {
  // The first pair crosses at (1, 1), inside both sides: 'J'. In the third, (2, 0) and (3, 0) both
  // lie below the line y = x. The same side with its ends exchanged gives 'T', and a shared end at
  // (2, 2) alone gives 'L'.
  struct Case {
    PointF a, b, c, d;
    char answer;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 'J'}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, 'F'},  // boxes apart
      {{0, 0}, {2, 2}, {2, 0}, {3, 0}, 'F'},                                         // both ends on one side
      {{0, 0}, {2, 2}, {2, 2}, {0, 0}, 'T'}, {{0, 0}, {2, 2}, {2, 2}, {3, 0}, 'L'},
  };
  for (const Case& c : cases) {
    // Starts away from the expected 1, so a 'J' answer that leaves the crossing point unwritten
    // fails.
    PointF x{-1, -1};
    EXPECT_EQ(ClassifySegments(c.a, c.b, c.c, c.d, &x), c.answer);
    if (c.answer == 'J') EXPECT_FLOAT_EQ(x.x, 1);
  }
}

TEST_F(TinObject, ASideCrossingOneEdgeSwapsTheDiagonal) {
  AddHandMade({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  Triangle(0, 1, 2);
  Triangle(0, 2, 3);
  tin_.RebuildTINEdges();
  ASSERT_TRUE(HasEdge(0, 2));
  CFrameConstrainedTin frames(control_.Display(), false);
  // The side 1–3 crosses the diagonal 0–2 of the square, so both triangles must be replaced by the
  // two on either side of 1–3. The count stays at 2, which is why the edges and the overlap are
  // checked as well.
  frames.InsertFrameEdge(tin_, S(1), S(3));
  EXPECT_TRUE(HasEdge(1, 3));
  EXPECT_FALSE(HasEdge(0, 2));
  ASSERT_EQ(tin_.tinTriangles.size(), 2u);
  EXPECT_EQ(CheckTin(tin_, 1e-9).overlapping, 0);
  const size_t edges = tin_.tinEdges.size();
  // The ends are given in reverse, so the existing edge must be recognised whichever end comes
  // first.
  frames.InsertFrameEdge(tin_, S(3), S(1));  // already an edge
  EXPECT_EQ(tin_.tinTriangles.size(), 2u);
  EXPECT_EQ(tin_.tinEdges.size(), edges);
}

TEST_F(TinObject, ASideThatMakesNoTriangleKeepsTheTrianglesItCrosses) {
  // The side from 4 to 5 runs along the edge 0–1: it crosses it without a
  // crossing point that either chain can take, so neither side gets a
  // triangle, and the two triangles of 0–1 must stay.
  AddHandMade({{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {0, 0}, {0, 0.5}});
  Triangle(0, 1, 2);
  Triangle(0, 1, 3);
  tin_.RebuildTINEdges();
  CFrameConstrainedTin frames(control_.Display(), false);
  frames.InsertFrameEdge(tin_, S(4), S(5));
  EXPECT_EQ(tin_.tinTriangles.size(), 2u);
  // Counting is not enough here: a triangle could stay in the list and still carry a removal mark
  // from the abandoned insertion.
  for (const auto& t : tin_.tinTriangles) EXPECT_EQ(t->removalMark, 0);
  EXPECT_TRUE(HasEdge(0, 1));
}

TEST_F(TinObject, RunsFollowTheFramesAndItsLastFrameToo) {
  AddHandMade({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  // Samples 0 and 1 form the first run, 2 to 4 the second, with last inclusive. No change of group
  // follows sample 4, so the second run has to be closed by the end of the list.
  const int groups[] = {0, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) S(i)->group = groups[i];
  const auto runs = CFrameConstrainedTin::FrameRuns(tin_.samples);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].first, 2);
  EXPECT_EQ(runs[1].last, 4);
}

TEST_F(TinObject, SelectorsSetTheMethodAndTheFrameSwitchKeepsEverySampleWhenOff) {
  control_.InitialRandomTIN(0.5f);
  const CRandomInterpolator& s = Engine();
  EXPECT_EQ(s.methodCode, CRandomInterpolator::kTIN);
  EXPECT_EQ(s.insertLineCount, 200);
  EXPECT_EQ(s.nearPointCount, 8);
  EXPECT_EQ(s.step, 0.5f);
  EXPECT_EQ(s.para1, -1.0f);
  EXPECT_EQ(s.Smooth, 2);

  control_.InitialRandomTINconstrain(0);
  // With the switch at 0 nothing is dropped for its position: (-5, 1) lies outside the border and
  // stays. Only (0, 0) coincides with a border vertex, so 5 samples leave 4 inner ones.
  for (const auto& p : std::vector<std::array<double, 2>>{{0, 0}, {3, 4}, {6, 2}, {-5, 1}, {2, 8}})
    control_.AddPointRandom(p[0], p[1], 1);
  control_.InitializeForMask();
  Frame("border", {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}});
  control_.CalculateRandom();
  int frame = 0, inner = 0;
  control_.GetRandomPointCountInFrm(&frame, &inner);
  EXPECT_EQ(frame, 4);
  EXPECT_EQ(inner, 4) << "the sample on a frame vertex is not added again; the one outside stays";
  EXPECT_EQ(Engine().samples[0]->group, 0);
  int32_t frames = -1;
  ASSERT_EQ(control_.Display()->GetFrameCount(&frames), S_OK);
  EXPECT_EQ(frames, 0) << "every frame serves one calculation";
  EXPECT_GT(Engine().tinTriangles.size(), 3u);
}

TEST_F(TinObject, ABuildWithoutTheRingTableIsRefused) {
  control_.InitialRandomTIN(1);
  for (const auto& p : std::vector<std::array<double, 2>>{{0, 0}, {3, 4}, {6, 2}})
    control_.AddPointRandom(p[0], p[1], 1);
  // The table is reached through a free function rather than through the control, so the test
  // loads it again below instead of leaving it empty.
  CircleCellTable().Clear();
  boxes_.Clear();
  control_.CalculateRandom();
  EXPECT_EQ(boxes_.Texts(),
            std::vector<std::string>{
                "CalculateRandom: TIN needs the neighbour-ring table calpre.zvx, which is not loaded."});
  EXPECT_TRUE(Engine().tinTriangles.empty());
  control_.LoadCircleCellTable();
  // No sample is added again: the refused build must have kept the three, which now give exactly
  // one triangle.
  control_.CalculateRandom();
  EXPECT_EQ(Engine().tinTriangles.size(), 1u);
}

// A border square with a hole square, samples inside, in the hole and
// outside; with the switch on, the samples outside and in the hole go, the
// triangles in the hole go, and every frame side is an edge.
TEST_F(TinObject, FramesBecomeEdgesAndTheHoleStaysEmpty) {
  // The second round shifts the same layout far east. Near 5e5 neighbouring floats are 0.03125
  // apart, so a position that passed through float would no longer match the exact doubles in
  // added.
  for (const double x0 : {0.0, 5e5}) {
    boxes_.Clear();
    control_.InitialRandomTINconstrain(7);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-10, 110);
    std::set<std::pair<double, double>> added;
    for (int i = 0; i < 600; ++i) {
      const double x = u(rng), y = u(rng);
      control_.AddPointRandom(x0 + x, y, std::sin(x / 9) * 10 + y / 10);
      added.insert({x0 + x, y});
    }
    control_.InitializeForMask();
    Frame("border", {{x0 + 0, 0, 1}, {x0 + 100, 0, 2}, {x0 + 100, 100, 3}, {x0 + 0, 100, 4}});
    Frame("hole", {{x0 + 40, 40, 5}, {x0 + 60, 40, 5}, {x0 + 60, 60, 5}, {x0 + 40, 60, 5}});
    control_.CalculateRandom();
    CRandomInterpolator& s = Engine();
    int frame = 0, inner = 0;
    control_.GetRandomPointCountInFrm(&frame, &inner);
    EXPECT_EQ(frame, 8);
    // The samples are drawn from a square of area 14400, of which border minus hole covers 10000 -
    // 400 = 9600. About 400 of the 600 should therefore remain.
    EXPECT_GT(inner, 300);
    for (const auto& p : s.samples) {
      // Frame points carry the number of their frame as group, and a negative group marks an
      // ordinary sample. Only the latter can be found in added.
      if (p->group >= 0) continue;
      EXPECT_TRUE(added.count({p->x, p->y})) << "a kept sample keeps its own position";
      const double x = p->x - x0, y = p->y;
      EXPECT_TRUE(x >= 0 && x <= 100 && y >= 0 && y <= 100 && !(x > 40 && x < 60 && y > 40 && y < 60))
          << x << " " << y;
    }
    // Frame points come first in the list, in the order given: border 0 to 3, hole 4 to 7. The
    // modulus closes each ring, so k = 3 checks 3–0 and 7–4.
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(s.edgeIndex.Find(s.samples[k].get(), s.samples[(k + 1) % 4].get())) << "border side " << k;
      EXPECT_TRUE(s.edgeIndex.Find(s.samples[4 + k].get(), s.samples[4 + (k + 1) % 4].get()))
          << "hole side " << k;
    }
    for (const auto& t : s.tinTriangles) {
      double cx = 0, cy = 0;
      // Once the frame sides are edges no triangle straddles them, so its centroid tells which
      // side it is on. The shift is taken off before dividing, so the sum stays small.
      for (const CRandomPoint* c : t->corners) cx += (c->x - x0) / 3, cy += c->y / 3;
      EXPECT_FALSE(cx > 40 && cx < 60 && cy > 40 && cy < 60) << "a triangle in the hole";
      EXPECT_TRUE(cx > 0 && cx < 100 && cy > 0 && cy < 100) << "a triangle outside the border";
    }
    const TinQuality q = CheckTin(s, 1e-7);
    EXPECT_EQ(q.degenerate, 0);
    EXPECT_EQ(q.overlapping, 0);
    EXPECT_EQ(q.unusedSamples, 0);
    // The stored index must equal the place in the list even after triangles have been taken out.
    for (size_t i = 0; i < s.tinTriangles.size(); ++i)
      EXPECT_EQ(s.tinTriangles[i]->index, static_cast<int>(i));
    EXPECT_FALSE(control_.Engine()->HasNodeGrid());
  }
}

}  // namespace
