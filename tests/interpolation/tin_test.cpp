// The triangulated network: its records, ear clipping, the construction
// from the nearest-sample labelling, the boundary closing and the edge
// rebuild, and the geometry of the result on clouds of several kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "interpolation/circle_cell_table.h"
#include "interpolation/ear_clipping.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/tin_boundary.h"
#include "platform/framework/control_module.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tin_quality.h"

namespace {

// Tests the triangulation from its smallest records up to whole networks. The early cases build
// rings, triangles and edges by hand and call the clipping, boundary and edge functions directly;
// the later ones add samples to an interpolator, call BuildTIN and inspect its triangles and
// edges. The fixture keeps the ring table loaded for the whole suite, while the message recorder
// and frame are new for each test. Samples are owned by their list, and triangles and edges point
// to them, so the list has to outlive what is built on it.
void Add(CRandomInterpolator& s, double x, double y, double z = 0) {
  s.AddSample(CRandomPoint(x, y, z, static_cast<int>(s.samples.size())));
}

SampleList Samples(std::initializer_list<std::array<double, 2>> positions) {
  SampleList list;
  for (const auto& p : positions)
    list.push_back(std::make_unique<CRandomPoint>(p[0], p[1], 0.0, static_cast<int>(list.size())));
  return list;
}

// The candidate pointers start null; BuildEarCandidates sets them.
std::vector<RingEntry> Ring(std::initializer_list<int> samples) {
  std::vector<RingEntry> ring;
  for (const int s : samples) ring.push_back({s, nullptr});
  return ring;
}

std::array<int, 3> CornerIndices(const CTinTriangle& t) {
  return {t.corners[0]->index, t.corners[1]->index, t.corners[2]->index};
}

class Tin : public testing::Test {
 protected:
  // The table is shared by the process, so it is loaded once for the suite, and only if it is
  // still empty. TearDownTestSuite clears it again, so suites that run later do not find it
  // filled.
  static void SetUpTestSuite() {
    if (CircleCellTable().Empty())
      ASSERT_TRUE(CircleCellTable().LoadFile(zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx"));
  }
  static void TearDownTestSuite() { CircleCellTable().Clear(); }
  MessageRecorder messages_;
  TinFrame frame_;
};

TEST_F(Tin, RecordsKeepCornersAscendingAndEdgesOnce) {
  SampleList s = Samples({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
  CTinTriangle unregistered(s[7].get(), s[2].get(), s[5].get(), false);
  EXPECT_EQ(CornerIndices(unregistered), (std::array<int, 3>{2, 5, 7}));
  EXPECT_TRUE(s[2]->triangles.empty());
  // The last argument decides whether the triangle enters itself into the lists of its three
  // corners. The one above passed false and left them empty.
  CTinTriangle registered(s[7].get(), s[2].get(), s[5].get(), true);
  for (int i : {2, 5, 7}) EXPECT_EQ(s[i]->triangles, std::vector<CTinTriangle*>{&registered});

  // An edge stores the lower index as a, whatever the order of the arguments, and links both
  // samples as neighbours.
  CTinEdge edge(s[7].get(), s[3].get());
  EXPECT_EQ(edge.a, s[3].get());
  EXPECT_TRUE(ContainsVertex(*s[3], s[7].get()) && ContainsVertex(*s[7], s[3].get()));
  edge.AddTriangle(&registered);
  // Adding the same triangle twice must leave one entry, because the number of triangles on an
  // edge tells a shared side from an outer one.
  edge.AddTriangle(&registered);
  EXPECT_EQ(edge.triangles.size(), 1u);
  TinEdgeIndex index;
  index.Add(&edge);
  EXPECT_EQ(index.Find(s[7].get(), s[3].get()), &edge);
  EXPECT_EQ(index.Find(s[3].get(), s[4].get()), nullptr);
}

TEST_F(Tin, CircleTestIsStrictAndCollinearPointsHaveNoCircle) {
  // The right angle is at (2, 0), so the centre is the middle of the long side, (1, 1), with
  // squared radius 2. The point (0, 2) is at exactly that distance.
  const CircleF c = CircumCentre({0, 0}, {2, 0}, {2, 2});
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_TRUE(InCircle(c, {1, 1.5f}));
  EXPECT_FALSE(InCircle(c, {0, 2})) << "on the circle is not inside";
  EXPECT_FALSE(InCircle(CircumCentre({0, 0}, {1, 1}, {2, 2}), {1, 1}));
}

TEST_F(Tin, EarCandidatesFollowTheRingAndEqualRadiiGoNewestFirst) {
  SampleList s = Samples({{0, 0}, {0, 1}, {1, 1}, {1, 0}});  // a square: four equal circles
  std::vector<RingEntry> ring = Ring({0, 1, 2, 3});
  EarList list;
  BuildEarCandidates(frame_, s, ring, list);
  ASSERT_EQ(list.order.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The candidates form a closed chain in ring order: the first one's predecessor is the last.
    EXPECT_EQ(ring[i].candidate->prev, ring[RingPrev(i, 4)].candidate);
    EXPECT_EQ(ring[i].candidate->next, ring[RingNext(i, 4)].candidate);
  }
  EXPECT_EQ(list.order.front()->position, 3) << "the last inserted of equal radii stands first";
}

TEST_F(Tin, ClippingARingOfThreeMakesOneTriangleAndThenStops) {
  SampleList s = Samples({{0, 0}, {0, 1}, {1, 0}});  // clockwise: area > 0
  std::vector<RingEntry> ring = Ring({0, 1, 2});
  TinTriangleList triangles;
  EarList list;
  BuildEarCandidates(frame_, s, ring, list);
  EXPECT_FALSE(ClipEar(frame_, list, triangles, 0)) << "no corner turns the other way";
  EXPECT_TRUE(ClipEar(frame_, list, triangles, 1));
  ASSERT_EQ(triangles.size(), 1u);
  // With two corners left, the predecessor and successor of each are the same sample, so no area
  // remains and the next call finds nothing to clip.
  EXPECT_EQ(list.order.size(), 2u);
  for (const EarCandidate* c : list.order) EXPECT_EQ(c->area, 0.0f) << "a degenerate corner is left";
  EXPECT_FALSE(ClipEar(frame_, list, triangles, 1));
  // The same corners again are refused as a repeat of their first vertex's.
  std::vector<RingEntry> again = Ring({0, 1, 2});
  ClipRing(frame_, s, again, triangles, 1);
  EXPECT_EQ(triangles.size(), 1u);
}

TEST_F(Tin, CollinearCornersAreNeverClipped) {
  // Samples 0, 1 and 2 lie on one line and sample 3 below it, so a triangle with area has to use
  // sample 3.
  SampleList s = Samples({{0, 0}, {1, 0}, {2, 0}, {1, -1}});
  std::vector<RingEntry> ring = Ring({0, 1, 2, 3});
  TinTriangleList triangles;
  ClipRing(frame_, s, ring, triangles, 0);
  // The assignment inside the call hands over a fresh ring, since the first pass has already
  // worked on the old one. The last argument now selects the other turning direction.
  ClipRing(frame_, s, ring = Ring({0, 1, 2, 3}), triangles, 1);
  for (const auto& t : triangles) EXPECT_NE(CornerIndices(*t), (std::array<int, 3>{0, 1, 2}));
  EXPECT_FALSE(IsNewTriangle(frame_, s[0].get(), s[1].get(), s[2].get()));
  EXPECT_FALSE(IsNewTriangle(frame_, s[0].get(), s[0].get(), s[3].get()));
}

TEST_F(Tin, BoundaryRingRunsClockwiseWithoutRepeats) {
  // Each label stands in two of the lists but once in the ring. Reading the third list forward,
  // the second and first backward and the fourth forward gives 4 3 3 2 2 1 1 4, and without the
  // repeats 4 3 2 1.
  BorderLists borders{{{1, 2}, {2, 3}, {4, 3}, {1, 4}}};
  std::vector<int> labels;
  for (const RingEntry& e : BuildBoundaryRing(borders)) labels.push_back(e.sample);
  EXPECT_EQ(labels, (std::vector<int>{4, 3, 2, 1}));
  BorderLists single{{{5}, {5}, {5}, {5}}};
  EXPECT_EQ(BuildBoundaryRing(single).size(), 1u);
}

TEST_F(Tin, SizesTheBinGridByTheSampleCount) {
  EXPECT_EQ(SearchRadiusFromCount(100), 129);
  EXPECT_EQ(SearchRadiusFromCount(1000), 193);
  EXPECT_EQ(SearchRadiusFromCount(2), 20);
}

TEST_F(Tin, ThreeSamplesMakeOneTriangleAtEveryScale) {
  for (const double scale : {1e-4, 1.0, 1e3}) {
    // Near 6e6 neighbouring 4-byte reals are 0.5 apart, so at scale 1e-4 the three corners would
    // merge into one point if the coordinates were narrowed before an origin is subtracted.
    for (const double origin : {0.0, 5e5, 6e6}) {
      CRandomInterpolator s(1, nullptr);
      Add(s, origin, origin, 1);
      Add(s, origin + 3 * scale, origin + 0.5 * scale, 2);
      Add(s, origin + 1 * scale, origin + 2 * scale, 3);
      s.BuildTIN();
      ASSERT_EQ(s.tinTriangles.size(), 1u) << scale << " at " << origin;
      EXPECT_EQ(CornerIndices(*s.tinTriangles[0]), (std::array<int, 3>{0, 1, 2}));
      EXPECT_EQ(s.tinEdges.size(), 3u);
    }
  }
}

TEST_F(Tin, SamplesOnOneBinNodeKeepTheFirst) {
  CRandomInterpolator s(1, nullptr);
  Add(s, 0, 0, 1);
  Add(s, 10, 0, 2);
  Add(s, 0, 10, 3);
  Add(s, 10.001, 0, 4);  // the node of the second sample
  s.BuildTIN();
  ASSERT_EQ(s.samples.size(), 3u);
  // The first sample of a node stays here, whereas RemoveDuplicateSamples leaves the last added.
  EXPECT_EQ(s.samples[1]->z, 2);
  EXPECT_EQ(s.tinTriangles.size(), 1u);
}

TEST_F(Tin, EdgeRebuildJoinsSharedSidesAndDropsMarkedTriangles) {
  CRandomInterpolator s(1, nullptr);
  for (const auto& p : std::vector<std::array<double, 2>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}) Add(s, p[0], p[1]);
  // The triangles are placed by hand, without BuildTIN, so the edge rebuild is tested alone. They
  // are the halves of a unit square and share side 1-2: 3 + 3 - 1 = 5 edges.
  auto& t = s.tinTriangles;
  t.push_back(
      std::make_unique<CTinTriangle>(s.samples[0].get(), s.samples[1].get(), s.samples[2].get(), true));
  t.push_back(
      std::make_unique<CTinTriangle>(s.samples[1].get(), s.samples[2].get(), s.samples[3].get(), true));
  s.RebuildTINEdges();
  ASSERT_EQ(s.tinEdges.size(), 5u);
  const CTinEdge* shared = s.edgeIndex.Find(s.samples[2].get(), s.samples[1].get());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->triangles.size(), 2u);
  for (const auto& e : s.tinEdges)
    if (e.get() != shared) EXPECT_EQ(e->triangles.size(), 1u);
  EXPECT_EQ(t[0]->edges[0]->a, s.samples[0].get());
  EXPECT_EQ(t[0]->edges[2]->b, s.samples[2].get()) << "slot 2 joins corner2 and corner0";
  // Sample 1 is joined to 0, 2 and 3. The rebuild fills these neighbour lists and empties the
  // triangle lists of the samples.
  EXPECT_EQ(s.samples[1]->neighbours.size(), 3u);
  for (const auto& p : s.samples) EXPECT_TRUE(p->triangles.empty());
  // The walk runs from the last triangle: its edges come first.
  EXPECT_EQ(s.tinEdges[0]->a, s.samples[1].get());
  EXPECT_EQ(s.tinEdges[0]->b, s.samples[2].get());

  // A marked triangle is dropped by the next rebuild, which also starts the edges and neighbours
  // afresh: sample 3 belonged to that triangle alone and ends without neighbours.
  t[1]->removalMark = 1;
  s.RebuildTINEdges();
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(s.tinEdges.size(), 3u);
  EXPECT_TRUE(s.samples[3]->neighbours.empty());
}

TEST_F(Tin, ReferencesSurviveSamplesAddedAfterABuild) {
  CRandomInterpolator s(1, nullptr);
  Add(s, 0, 0, 1);
  Add(s, 4, 1, 2);
  Add(s, 1, 3, 3);
  s.BuildTIN();
  ASSERT_EQ(s.tinTriangles.size(), 1u);
  // The list holds owning pointers, so when it grows the pointers move and the samples stay where
  // they are. The corners and edge ends of the network therefore remain valid.
  for (int i = 0; i < 1000; ++i) Add(s, 10 + i, 10, 0);  // the list grows many times
  const CTinTriangle& t = *s.tinTriangles[0];
  EXPECT_EQ(t.corners[2]->z, 3);
  EXPECT_EQ(t.edges[0]->a->z, 1);
  s.RemoveDuplicateSamples();  // removes samples: the network goes with it
  EXPECT_TRUE(s.tinTriangles.empty());
  EXPECT_TRUE(s.tinEdges.empty());
}

TEST_F(Tin, DegenerateCloudsBuildWhatTheyCanAndNeverFail) {
  // Two samples, or samples on one line, enclose no area. The wide cloud spans 6e38, beyond the
  // 4-byte limit of about 3.4e38.
  struct Case {
    const char* name;
    std::vector<std::array<double, 2>> positions;
    size_t triangles;
  } cases[] = {
      {"two samples", {{0, 0}, {5, 5}}, 0},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}}, 0},
      {"wider than 4-byte reals", {{-3e38, -3e38}, {3e38, -3e38}, {0, 3e38}}, 0},
      {"a tight pair and a far sample", {{0, 0}, {1e-9, 0}, {1e6, 1e6}}, 0},
  };
  for (const Case& c : cases) {
    CRandomInterpolator s(1, nullptr);
    for (const auto& p : c.positions) Add(s, p[0], p[1], 1);
    s.BuildTIN();
    EXPECT_EQ(s.tinTriangles.size(), c.triangles) << c.name;
    EXPECT_EQ(CheckTin(s, 0).degenerate, 0) << c.name;
  }
  // One recorder covers the four cases, so this also shows that the other three stay silent.
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{
                "BuildTIN: the samples spread wider than 4-byte reals reach; no triangle is made."});
}

// Clouds of samples of several kinds, each checked for triangles of no area,
// overlapping triangles and samples that no triangle uses.
struct Cloud {
  const char* name;
  int count;
  // The lower left corner and the side length of the square that holds the cloud.
  double x0, y0, extent;
  enum Kind { kRandom, kClustered, kLattice } kind;
};

void FillCloud(CRandomInterpolator& s, const Cloud& c) {
  // The fixed seed gives the same cloud on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> g(0, 0.03);
  // For 900 samples the lattice is 30 x 30 with steps of 1 / 29 of the extent. A lattice needs at
  // least two samples, or side - 1 would be 0.
  const int side = static_cast<int>(std::ceil(std::sqrt(c.count)));
  for (int i = 0; i < c.count; ++i) {
    double x = u(rng), y = u(rng);
    if (c.kind == Cloud::kClustered) {
      const int cluster = i % 5;
      // The clamp pulls strays of the normal distribution back to the border, so the extent stays
      // true.
      x = std::clamp(0.2 + 0.15 * cluster + g(rng), 0.0, 1.0);
      y = std::clamp(0.5 + 0.3 * std::sin(cluster * 1.3) + g(rng), 0.0, 1.0);
    } else if (c.kind == Cloud::kLattice) {
      x = (i % side) / double(side - 1);
      y = (i / side) / double(side - 1);
    }
    Add(s, c.x0 + x * c.extent, c.y0 + y * c.extent, std::sin(7 * x) + y);
  }
}

TEST_F(Tin, TrianglesHaveAreaDoNotOverlapAndUseEverySample) {
  const Cloud clouds[] = {
      {"random", 2000, 0, 0, 100, Cloud::kRandom},      {"clustered", 2000, 0, 0, 100, Cloud::kClustered},
      {"lattice", 900, 0, 0, 100, Cloud::kLattice},     {"degrees", 2000, 116.3, 39.9, 0.05, Cloud::kRandom},
      {"UTM", 2000, 4.5e5, 4.4e6, 2e4, Cloud::kRandom},
  };
  for (const Cloud& c : clouds) {
    CRandomInterpolator s(1, nullptr);
    FillCloud(s, c);
    s.BuildTIN();
    // The tolerance grows with the cloud: 1e-7 for an extent of 100, 2e-5 for 2e4.
    const TinQuality q = CheckTin(s, c.extent * 1e-9);
    // A full triangulation of n points with h on the outline has 2n - 2 - h triangles; the 30 x 30
    // lattice has 1800 - 2 - 116 = 1682. A count no larger than n would mean large holes.
    EXPECT_GT(s.tinTriangles.size(), s.samples.size()) << c.name;
    EXPECT_EQ(q.degenerate, 0) << c.name;
    EXPECT_EQ(q.overlapping, 0) << c.name;
    EXPECT_EQ(q.unusedSamples, 0) << c.name << " of " << s.samples.size();
    // A side can border one triangle on each hand; a third would have to lie over one of them.
    for (const auto& e : s.tinEdges) EXPECT_LE(e->triangles.size(), 2u) << c.name;
  }
}

}  // namespace
