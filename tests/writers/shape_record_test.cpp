/*
 * Fills a record vertex by vertex and compares the SHPObject it gives with one that shapelib
 * builds from rings written out by hand. A table of cases supplies both sides: the vertices as a
 * caller adds them and the parts expected in the shape. Input that yields nothing to write is
 * expected as a null shape. A second check reuses one record after Clear, where leftovers of a
 * larger shape would show as extra parts or vertices.
 */
#include "writers/shape_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Vertex {
  double x;
  double y;
};

struct Part {
  bool hole;
  std::vector<Vertex> vertices;
};

// A null array reads as an empty vector, so two absent arrays compare equal, while an absent one
// against a filled one fails the check instead of crashing it.
std::vector<double> Values(const double* values, int count) {
  return values == nullptr ? std::vector<double>() : std::vector<double>(values, values + count);
}

std::vector<int> Values(const int* values, int count) {
  return values == nullptr ? std::vector<int>() : std::vector<int>(values, values + count);
}

// Every field shapelib reads from a shape, SHPCreateObject's copy against
// the record's view.
void ExpectSameShape(const SHPObject& expected, const SHPObject& view) {
  EXPECT_EQ(view.nSHPType, expected.nSHPType);
  EXPECT_EQ(view.nShapeId, expected.nShapeId);
  // The counts are asserted first because the array lengths below come from them. A mismatch
  // leaves this helper only, so the caller still goes on to destroy its copy.
  ASSERT_EQ(view.nParts, expected.nParts);
  ASSERT_EQ(view.nVertices, expected.nVertices);
  if (expected.nVertices == 0) return;
  EXPECT_EQ(Values(view.panPartStart, view.nParts), Values(expected.panPartStart, expected.nParts));
  EXPECT_EQ(Values(view.panPartType, view.nParts), Values(expected.panPartType, expected.nParts));
  EXPECT_EQ(Values(view.padfX, view.nVertices), Values(expected.padfX, expected.nVertices));
  EXPECT_EQ(Values(view.padfY, view.nVertices), Values(expected.padfY, expected.nVertices));
  EXPECT_EQ(Values(view.padfZ, view.nVertices), Values(expected.padfZ, expected.nVertices));
  EXPECT_EQ(Values(view.padfM, view.nVertices), Values(expected.padfM, expected.nVertices));
  const double viewBounds[] = {view.dfXMin, view.dfYMin, view.dfZMin, view.dfMMin,
                               view.dfXMax, view.dfYMax, view.dfZMax, view.dfMMax};
  const double expectedBounds[] = {expected.dfXMin, expected.dfYMin, expected.dfZMin, expected.dfMMin,
                                   expected.dfXMax, expected.dfYMax, expected.dfZMax, expected.dfMMax};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(viewBounds[i], expectedBounds[i]) << "bound " << i;
  EXPECT_EQ(view.bMeasureIsUsed, expected.bMeasureIsUsed);
  EXPECT_EQ(view.bFastModeReadObject, expected.bFastModeReadObject);
}

}  // namespace

// The record hands shapelib its own arrays, closed and turned in place; the
// shape must read as the copy SHPCreateObject makes of rings closed and
// turned beforehand.
TEST(ShapeRecordTest, ViewHoldsWhatShapeCreateObjectCopiesFromTheFinishedRings) {
  struct Case {
    const char* name;
    int shapeType;
    std::vector<Part> given;  // in the order the vertices are added
    std::vector<std::vector<Vertex>> written;  // the parts as they must be written, empty for none
  };
  const std::vector<Vertex> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // counter-clockwise, open
  // The first vertex stays in front when a ring is turned: 0,0 10,0 10,10 0,10 is read backwards
  // from 0,0 and then closed, which makes five vertices out of four.
  const std::vector<Vertex> squareWritten = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const std::vector<Vertex> hole = {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};  // clockwise, closed
  const std::vector<Vertex> holeWritten = {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  // An empty written list means a null shape: a line needs two vertices, and holes need an outer
  // ring. A polygon's outer ring has no such minimum; one vertex stays one, with no closing copy
  // added.
  const std::vector<Case> cases = {
      {"a line as given", SHPT_ARC, {{false, {{3, 1}, {-2, 5}, {7, -4}}}}, {{{3, 1}, {-2, 5}, {7, -4}}}},
      {"a line of one vertex", SHPT_ARC, {{false, {{3, 1}}}}, {}},
      {"a line's holes are left out", SHPT_ARC, {{false, {{0, 0}, {1, 1}}}, {true, hole}}, {{{0, 0}, {1, 1}}}},
      {"outer ring closed and turned, a hole turned", SHPT_POLYGON, {{false, square}, {true, hole}},
       {squareWritten, holeWritten}},
      {"outer vertices after the hole", SHPT_POLYGON,
       {{false, {square[0], square[1]}}, {true, hole}, {false, {square[2], square[3]}}},
       {squareWritten, holeWritten}},
      {"a last vertex equal to the first becomes it", SHPT_POLYGON, {{false, {{0, 0}, {0, 1}, {1, 1}, {-0.0, 0}}}},
       {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}},
      {"a ring of one vertex", SHPT_POLYGON, {{false, {{5, 5}}}}, {{{5, 5}}}},
      {"holes without an outer ring", SHPT_POLYGON, {{true, hole}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CShapeRecord record(c.shapeType);
    for (const Part& part : c.given) {
      for (const Vertex& v : part.vertices) {
        if (part.hole) {
          record.AddHoleVertex(v.x, v.y);
        } else {
          record.AddOuterVertex(v.x, v.y);
        }
      }
      // Outer vertices need no closing call, so two outer parts with a hole between them run on as
      // one ring.
      if (part.hole) record.CloseHole();
    }
    std::vector<double> xs, ys;
    std::vector<int> starts, types;
    for (const std::vector<Vertex>& part : c.written) {
      types.push_back(starts.empty() ? SHPP_RING : SHPP_INNERRING);
      starts.push_back(static_cast<int>(xs.size()));
      for (const Vertex& v : part) xs.push_back(v.x), ys.push_back(v.y);
    }
    SHPObject* expected =
        SHPCreateObject(xs.empty() ? SHPT_NULL : c.shapeType, -1, static_cast<int>(starts.size()),
                        starts.data(), types.data(), static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr,
                        nullptr);
    const SHPObject view = record.Shape();
    ExpectSameShape(*expected, view);
    if (view.nVertices > 0 && c.shapeType == SHPT_POLYGON) {
      // The comparison above takes -0.0 and 0.0 as equal, so the sign is looked at separately: the
      // ring given with -0.0 at its end must finish on the 0.0 it began with.
      EXPECT_FALSE(std::signbit(view.padfX[view.nVertices - 1])) << "closed with the first vertex's own bits";
    }
    SHPDestroyObject(expected);
  }
}

// Records follow one another in the same arrays: a small record after a
// large one holds only its own vertices.
TEST(ShapeRecordTest, RecordAfterALargerOneHoldsOnlyItsOwnVertices) {
  CShapeRecord record(SHPT_POLYGON);
  record.Reserve(100000);
  for (int i = 0; i < 100000; ++i) record.AddOuterVertex(std::cos(i * 1e-4), std::sin(i * 1e-4));
  // No CloseHole follows, so Clear meets a hole still being filled along with 100000 outer
  // vertices and must drop both.
  record.AddHoleVertex(0.1, 0.1);
  record.Clear();
  record.AddOuterVertex(1, 1);
  record.AddOuterVertex(1, 2);
  record.AddOuterVertex(2, 1);
  const SHPObject view = record.Shape();
  ASSERT_EQ(view.nParts, 1);
  // The triangle is already clockwise, so its order stays and closing it adds the fourth vertex.
  ASSERT_EQ(view.nVertices, 4);
  EXPECT_EQ(Values(view.padfX, 4), (std::vector<double>{1, 1, 2, 1}));
  EXPECT_EQ(Values(view.padfY, 4), (std::vector<double>{1, 2, 1, 1}));
}
