// Tracing set items into lines and writing them as records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/skeleton_tracer.h"
#include "morphology_fixture.h"

namespace {

struct Field {
  std::string name;
  std::string type;
  int width;
  int decimals;
  // Lets whole field lists be compared with EXPECT_EQ; name, type, width and decimals must all
  // match.
  bool operator==(const Field&) const = default;
};

struct Record {
  std::vector<ChainPoint> points;
  std::string attributes;
};

class RecordingOutput : public SkeletonLineOutput {
 public:
  void AddField(std::string_view name, std::string_view typeText, int width, int decimals) override {
    fields.push_back({std::string(name), std::string(typeText), width, decimals});
  }
  // Points and attributes arrive as views, so they are copied; the tests read them after the
  // tracer has returned.
  void WriteLine(std::span<const ChainPoint> points, char delimiter, std::string_view attributes) override {
    EXPECT_EQ(delimiter, ',');
    records.push_back({{points.begin(), points.end()}, std::string(attributes)});
  }
  std::vector<Field> fields;
  std::vector<Record> records;
};

// A tracer over the drawn grid whose cell (r, c) lies at x = c, y = r.
struct Traced {
  explicit Traced(const Picture& picture)
      : tracer(static_cast<int>(picture.size()), static_cast<int>(picture[0].size())) {
    tracer.matrix = Draw(picture);
    tracer.x2 = static_cast<float>(tracer.matrix.Cols() - 1);
    tracer.y2 = static_cast<float>(tracer.matrix.Rows() - 1);
  }
  // Output is kept between calls: a second Run on the same object adds to the fields and records
  // of the first.
  RecordingOutput& Run(bool withValue, bool simplify) {
    tracer.SkeletonToShpLines(output, withValue, simplify);
    return output;
  }
  CSkeletonTracer tracer;
  RecordingOutput output;
};

std::vector<float> Xs(const std::vector<ChainPoint>& points) {
  std::vector<float> xs;
  for (const ChainPoint& p : points) xs.push_back(p.x);
  return xs;
}

bool At(const ChainPoint& p, float x, float y) { return p.x == x && p.y == y; }

const Field kCountField{"value", "integer", 15, 5};
const Field kValueField{"value", "float", 15, 5};
const Field kIdField{"ID", "integer", 10, 0};

const Picture kLine{".......", ".......", ".#####.", ".......", "......."};

}  // namespace

TEST(SkeletonTracer, ALineBecomesOneChainSmoothedTwiceAndSimplifiedToItsEnds) {
  Traced simplified(kLine);
  const RecordingOutput& out = simplified.Run(false, true);
  EXPECT_EQ(out.fields, (std::vector<Field>{kCountField, kIdField}));
  ASSERT_EQ(out.records.size(), 1u);
  // The attributes are the number of points and the ID, counted from 0.
  EXPECT_EQ(out.records[0].attributes, "2,0");
  EXPECT_EQ(Xs(out.records[0].points), (std::vector<float>{1, 5}));
  EXPECT_EQ(Items(simplified.tracer.matrix), Picture(5, "......."));
  // Tracing has cleared the items; thinning rebuilds them from the workspace, and a line one cell
  // wide comes back unchanged.
  simplified.tracer.matrix.CalSkeleton(false);
  EXPECT_EQ(Items(simplified.tracer.matrix), kLine) << "the workspace stays";

  Traced full(kLine);
  const RecordingOutput& unsimplified = full.Run(false, false);
  ASSERT_EQ(unsimplified.records.size(), 1u);
  EXPECT_EQ(unsimplified.records[0].attributes, "7,0");
  // These are the values that result when each of two passes keeps the ends and puts the midpoints
  // between them: 1, 2, 3, 4, 5 gives 1, 1.5, 2.5, 3.5, 4.5, 5 and then this list. Each pass adds
  // one point, hence 7 for five cells.
  EXPECT_EQ(Xs(unsimplified.records[0].points), (std::vector<float>{1, 1.25f, 2, 3, 4, 4.75f, 5}));
  for (const ChainPoint& p : unsimplified.records[0].points) EXPECT_EQ(p.y, 2);
}

TEST(SkeletonTracer, LoopsAreTracedFromTheirFirstCellAndSingleCellsAreDropped) {
  Traced traced({".....", ".###.", ".#.#.", ".###.", ".....", "...#."});
  const RecordingOutput& out = traced.Run(false, false);
  ASSERT_EQ(out.records.size(), 1u) << "the isolated cell gives no chain";
  // Eight cells lie on the loop, and the two smoothing passes add a point each.
  EXPECT_EQ(out.records[0].attributes, "10,0");
  const std::vector<ChainPoint>& p = out.records[0].points;
  EXPECT_TRUE(At(p.front(), 1, 1));
  EXPECT_TRUE(At(p[1], 1.25f, 1)) << "right first";
  EXPECT_TRUE(At(p.back(), 1, 2)) << "the loop stays open below its start";
  EXPECT_EQ(Items(traced.tracer.matrix), Picture(6, ".....")) << "the isolated cell is cleared too";
}

TEST(SkeletonTracer, ABranchAtAJunctionBecomesAChainStartingNextToIt) {
  Traced traced({".......", ".#####.", "...#...", "...#...", "...#...", "......."});
  traced.Run(false, false);
  const std::vector<SkeletonChain>& chains = traced.tracer.chains;
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_TRUE(At(chains[0].front(), 1, 1) && At(chains[0].back(), 5, 1));
  // The stem starts at row 2, below the junction cell (1, 3), which belongs to the bar.
  EXPECT_TRUE(At(chains[1].front(), 3, 2) && At(chains[1].back(), 3, 4));
}

TEST(SkeletonTracer, SegmentsCarryTheValuesOfTheirNearestCells) {
  // Smoothed twice, the chain's x are 0, 0.25, 1, 2, 2.75 and 3: their
  // nearest cells hold -1, -1, -2, 2, 4 and 4.
  Traced traced({".....", "####.", "....."});
  CMorphologyMatrix& m = traced.tracer.matrix;
  m.Value(1, 0) = -1;
  m.Value(1, 1) = -2;
  m.Value(1, 2) = 2;
  m.Value(1, 3) = 4;
  const RecordingOutput& out = traced.Run(true, false);
  EXPECT_EQ(out.fields, (std::vector<Field>{kValueField, kIdField}));
  ASSERT_EQ(out.records.size(), 3u) << "segments without a value are not written";
  // Negative cells do not enter a segment's value: from x = 1 to 2 the cells hold -2 and 2 and the
  // value is 2, not 0. From 2 to 2.75 it is (2 + 4) / 2 = 3. The two segments before have only
  // negative cells, and the IDs count written segments only.
  const char* attributes[] = {"2.000000,0", "3.000000,1", "4.000000,2"};
  const std::vector<float> starts{1, 2, 2.75f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.records[i].attributes, attributes[i]);
    ASSERT_EQ(out.records[i].points.size(), 2u);
    EXPECT_EQ(out.records[i].points[0].x, starts[i]);
  }
}

TEST(SkeletonTracer, NearestCellsStayInsideTheGridWhenTheFrameOverflows) {
  // The extent of this frame is infinite in 4-byte reals: positions and
  // their cells are meaningless, but no cell outside the grid is read.
  Traced traced({"...", "###", "..."});
  // The width would be 6e38, and the largest 4-byte real is about 3.4e38.
  traced.tracer.x1 = -3e38f;
  traced.tracer.x2 = 3e38f;
  traced.tracer.matrix.Value(1, 2) = 7;
  // The added fields show that the trace was not refused; what it writes for such a frame is left
  // open.
  EXPECT_FALSE(traced.Run(true, false).fields.empty());
}

TEST(SkeletonTracer, GridsAndFramesWithoutPositionsAreNotTraced) {
  Traced oneRow({"#####"});
  EXPECT_TRUE(oneRow.Run(false, true).fields.empty());
  EXPECT_EQ(Items(oneRow.tracer.matrix), (Picture{"#####"}));

  Traced flat(kLine);
  flat.tracer.x2 = flat.tracer.x1;
  EXPECT_TRUE(flat.Run(true, true).fields.empty()) << "no nearest cells";
  // The refused run must leave the items in place, because the next check traces the same grid.
  EXPECT_EQ(Items(flat.tracer.matrix), kLine);
  EXPECT_EQ(flat.Run(false, true).records.size(), 1u) << "positions without values need no extent";
}
