// Spot removal: small spots without a high value go, everything else stays.
#include <gtest/gtest.h>

#include "analysis/spot_removal.h"
#include "morphology_fixture.h"

namespace {

void Value(CMorphologyMatrix& m, int r, int c, float v) { m.Value(r, c) = v; }

}  // namespace

TEST(SpotRemoval, ClearsSmallSpotsWhoseValuesAllLieAtOrBelowTheThreshold) {
  CMorphologyMatrix m = Draw({
      "##......##",  // a pair with 500 and 2000; a pair with 500 and 900
      "..........",
      "#.........",  // a single cell at exactly the threshold
      "..........",
      ".####.....",  // four cells: more than the limit
      "..........",
      "......#...",  // three cells touching only at corners: one spot
      ".......#..",
      "......#...",
  });
  Value(m, 0, 0, 500);
  Value(m, 0, 1, 2000);
  Value(m, 0, 8, 500);
  Value(m, 0, 9, 900);
  Value(m, 2, 0, 1000);
  Value(m, 6, 6, 1001);
  DeleteSpots(m, 3, 1000.0f);
  EXPECT_EQ(Items(m), (Picture{"##........", "..........", "..........", "..........", ".####.....",
                               "..........", "......#...", ".......#..", "......#..."}));
  EXPECT_EQ(m.Value(0, 8), 500) << "values stay";
  EXPECT_EQ(m.Workspace()(0, 8).set, 1) << "the workspace stays";

  CMorphologyMatrix diagonal = Draw({"#.", ".#"});
  DeleteSpots(diagonal, 1, 1000.0f);
  EXPECT_EQ(Items(diagonal), (Picture{"#.", ".#"})) << "corner neighbours join one spot of two cells";
  DeleteSpots(diagonal, -5, 1000.0f);
  EXPECT_EQ(Items(diagonal), (Picture{"#.", ".#"}));
  DeleteSpots(diagonal, 2, 1000.0f);
  EXPECT_EQ(Items(diagonal), (Picture{"..", ".."}));
}
