// Natural neighbour's labels and values: the searches that list sample
// nodes and read the labels from a widened grid must give, bit for bit,
// what the walk of the rings offset by offset gives, on random samples and
// random ring tables full of ties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "interpolation/circle_cell_table.h"
#include "interpolation/nearest_sample_labels.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_search.h"
#include "platform/framework/control_module.h"
#include "ring_table_fixture.h"
#include "sample_grid_fixture.h"

namespace {

// The unlabelled cells as the walk labels them: ring by ring, offset by
// offset, until a sample node.
void StatedLabelTheRest(LabelGrid& labels, const NodeCellGrid& cells, const CCircleCellTable& table) {
  for (int r = 0; r < labels.Rows(); ++r)
    for (int c = 0; c < labels.Cols(); ++c) {
      if (labels(r, c).distance >= 0) continue;
      float radius = table.Ring(0).Radius();
      WalkRings(
          table, r, c, labels.Rows(), labels.Cols(),
          [&](int i, int j) {
            const CRandomPoint* s = SampleOnNode(cells, i, j);
            if (s) labels(r, c) = {radius, s->index};
            return s == nullptr;
          },
          [&](int k) {
            if (k + 1 < table.RingCount()) radius = table.Ring(k + 1).Radius();
            return true;
          });
    }
}

// A node's value as the walk gives it: every cell of a ring whose label's
// circle reaches the ring adds its value, until a ring adds none.
float StatedValue(const LabelGrid& labels, const SampleList& samples, const CCircleCellTable& table, int row,
                  int col) {
  float weighted = 0.0f, weights = 0.0f;
  bool contributed = false;
  float radius = table.Ring(0).Radius();
  WalkRings(
      table, row, col, labels.Rows(), labels.Cols(),
      [&](int i, int j) {
        const NearestLabel& l = labels(i, j);
        if (l.distance >= 0 && l.distance + 0.001f >= radius) {
          const float w = 1.0f / (radius + 1.0f);
          weighted += static_cast<float>(samples[static_cast<size_t>(l.sample)]->z) * w;
          weights += w;
          contributed = true;
        }
        return true;
      },
      [&](int k) {
        if (!contributed) return false;
        contributed = false;
        if (k + 1 < table.RingCount()) radius = table.Ring(k + 1).Radius();
        return true;
      });
  return weights > 0.0f ? weighted / weights : std::nanf("");
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class NaturalNeighbour : public testing::Test {
 protected:
  void TearDown() override { CircleCellTable().Clear(); }
  static std::string BuiltTable() { return zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx"; }
};

}  // namespace

TEST_F(NaturalNeighbour, LabelsAreTheFirstSampleNodesOfTheWalk) {
  // Small grids against tables that reach beyond their diagonals, where the
  // walk stops at the first ring past the diagonal, and some cells already
  // labelled, as the rings around the samples leave them.
  std::mt19937 random(21);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    CCircleCellTable table;
    ASSERT_TRUE(table.LoadImage(RandomRings(random, static_cast<float>(2 + random() % 30))));
    const SampleGrid g = RandomSampleGrid(random, 24, trial % 2 ? 3 : 30);
    LabelGrid fast(g.nodes.Rows(), g.nodes.Cols());
    for (NearestLabel& l : fast.Cells())
      if (random() % 6 == 0 && !g.samples.empty())
        l = {static_cast<float>(random() % 9), static_cast<int32_t>(random() % g.samples.size())};
    LabelGrid stated = fast;
    LabelTheRest(fast, g.cells, table);
    StatedLabelTheRest(stated, g.cells, table);
    for (int r = 0; r < fast.Rows(); ++r)
      for (int c = 0; c < fast.Cols(); ++c) {
        ASSERT_TRUE(SameBits(fast(r, c).distance, stated(r, c).distance)) << r << ", " << c;
        ASSERT_EQ(fast(r, c).sample, stated(r, c).sample) << r << ", " << c;
      }
  }
}

TEST_F(NaturalNeighbour, NodeValuesAreTheWalksValues) {
  struct Case {
    const char* what;
    float reach;  // of a random table; 0 for the built one
    int samples;
    bool outlier;  // one sample far off squeezes the rest into a corner
    bool thin;     // the samples on one line: a grid of few rows
  } cases[] = {{"built table", 0, 30, false, false},
               {"random table", 14, 80, false, false},
               {"random table, outlier", 18, 40, true, false},
               {"random table beyond the diagonal of a thin grid", 80, 2, false, true}};
  std::mt19937 random(7);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.reach > 0)
      ASSERT_TRUE(CircleCellTable().LoadImage(RandomRings(random, k.reach)));
    else
      ASSERT_TRUE(CircleCellTable().LoadFile(BuiltTable()));
    CRandomInterpolator s(0.37f, nullptr);
    s.methodCode = CRandomInterpolator::kNaturalNeighbour;
    // Whole coordinates on a small square: many samples share bins and
    // many cells lie equally far from two.
    for (int i = 0; i < k.samples; ++i) {
      const double x = k.thin ? i : static_cast<double>(random() % 12);
      const double y = k.thin ? 0.0 : static_cast<double>(random() % 12);
      s.AddSample(CRandomPoint(x, y, static_cast<double>(random() % 100) / 8.0, i));
    }
    if (k.outlier) s.AddSample(CRandomPoint(60, 45, 3.0, k.samples));
    const size_t n = s.samples.size();
    ASSERT_TRUE(s.GridByNaturalNeighbour());

    const CCircleCellTable& table = CircleCellTable();
    LabelGrid labels(s.rowCount, s.colCount);
    const uint64_t cells = static_cast<uint64_t>(s.rowCount) * static_cast<uint64_t>(s.colCount);
    LabelByRings(labels, s.samples, table, std::trunc(2.0f * std::sqrt(static_cast<float>(cells / n))));
    StatedLabelTheRest(labels, s.nodeCells, table);
    int compared = 0;
    for (int r = 0; r < s.rowCount; ++r)
      for (int c = 0; c < s.colCount; ++c) {
        const float stated = StatedValue(labels, s.samples, table, r, c);
        if (std::isnan(stated)) continue;  // the node takes the nearest sample's value
        ASSERT_TRUE(SameBits(static_cast<float>(s.nodeRows(r, c).z), stated)) << r << ", " << c;
        ++compared;
      }
    EXPECT_GT(compared, 50);
    CircleCellTable().Clear();
  }
}
