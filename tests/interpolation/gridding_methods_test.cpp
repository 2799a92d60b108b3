// The gridding methods that fit, weigh or solve per node, on data whose
// answer is known: constant data, planes, samples on nodes, and the cases
// where a method has to repair or fall back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "interpolation/circle_cell_table.h"
#include "interpolation/lu_solver.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_search.h"
#include "interpolation/thin_plate_spline.h"
#include "message_recorder.h"
#include "platform/framework/control_module.h"

namespace {

class Gridding : public testing::Test {
 protected:
  void SetUp() override {
    if (CircleCellTable().Empty())
      ASSERT_TRUE(CircleCellTable().LoadFile(zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx"));
  }
  void TearDown() override { CircleCellTable().Clear(); }

  // A fresh interpolator of method code with the given lines and
  // neighbours; its step keeps the test values off the levels.
  CRandomInterpolator& Select(int code, int lines, int nearCount, float para1 = -1) {
    s_ = std::make_unique<CRandomInterpolator>(0.37f, nullptr);
    s_->methodCode = code;
    s_->SetGridParameters(lines, nearCount, para1);
    return *s_;
  }
  void Add(double x, double y, double z) {
    s_->AddSample(CRandomPoint(x, y, z, static_cast<int>(s_->samples.size())));
  }
  // Samples on a jittered lattice over 0..40 with values f(x, y).
  void Scatter(const std::function<double(double, double)>& f) {
    for (int r = 0; r <= 8; ++r)
      for (int c = 0; c <= 8; ++c) {
        const double x = 5 * c + ((r * 7 + c * 3) % 5) * 0.3, y = 5 * r + ((r * 3 + c * 5) % 5) * 0.3;
        Add(x, y, f(x, y));
      }
  }
  PointGrid Run() {
    s_->RemoveDuplicateSamples();
    return s_->GridSamples();
  }

  MessageRecorder boxes_;
  std::unique_ptr<CRandomInterpolator> s_;
};

// The largest |node − f(node)| of a grid, over the nodes that stand on
// no sample when cells are given (a sample node of a bin grid keeps its
// sample's value at the bin's position).
double LargestError(const PointGrid& grid, const std::function<double(double, double)>& f,
                    const NodeCellGrid* cells = nullptr) {
  double worst = 0;
  for (int i = 0; i < grid.Rows(); ++i)
    for (int j = 0; j < grid.Cols(); ++j)
      if (!cells || (*cells)(i, j).kind != NodeCell::kSample)
        worst = std::max(worst, std::fabs(grid(i, j).z - f(grid(i, j).x, grid(i, j).y)));
  return worst;
}

}  // namespace

TEST_F(Gridding, ConstantDataGivesTheConstantEverywhere) {
  const struct {
    int code;
    int nearCount;
    float para1;
  } cases[] = {
      {CRandomInterpolator::kMShepard, 12, -1},
      {CRandomInterpolator::kDQR, 8, -1},
      {CRandomInterpolator::kIDW2, 8, 9},
      {CRandomInterpolator::kNaturalNeighbour, 1, -1},
      {CRandomInterpolator::kKrigingOK, 12, -1},
      {CRandomInterpolator::kTPSpline, 8, -1},
      {CRandomInterpolator::kLocalTPSpline, 12, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CRandomInterpolator::MethodName(c.code));
    Select(c.code, 30, c.nearCount, c.para1).SplineFai = 0.2f;
    Scatter([](double, double) { return 7.25; });
    const PointGrid grid = Run();
    ASSERT_FALSE(grid.Empty());
    EXPECT_LT(LargestError(grid, [](double, double) { return 7.25; }), 1e-4);
  }
}

TEST_F(Gridding, QuadraticTrendSurfaceReproducesAQuadraticAndRefusesTooFewSamples) {
  const auto f = [](double x, double y) { return 0.01 * x * x - 0.02 * x * y + 0.5 * y + 3; };
  Select(CRandomInterpolator::kDQR, 30, 8);
  Scatter(f);
  const PointGrid grid = Run();
  ASSERT_EQ(grid.Rows(), 30);
  EXPECT_LT(LargestError(grid, f), 2e-3);

  Select(CRandomInterpolator::kDQR, 30, 8);
  for (int i = 0; i < 5; ++i) Add(i, i * i % 3, i);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Run().Empty());
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_NE(boxes_.Texts()[0].find("do not determine a quadratic surface"), std::string::npos);
}

TEST_F(Gridding, ModifiedShepardKeepsSamplesAndDefinesEveryNode) {
  // Four samples on a square's corners: with four neighbours every
  // weight of the centre is 0 and too few points for a quadratic.
  for (const int nearCount : {0, 4, 12}) {
    SCOPED_TRACE(nearCount);
    boxes_.Clear();
    // Bins of half a unit; the compact choice keeps bin lines 0, 2 and 4.
    Select(CRandomInterpolator::kMShepard, 4, nearCount);
    Add(0, 0, 1);
    Add(2, 0, 3);
    Add(0, 2, 5);
    Add(2, 2, 7);
    testing::internal::CaptureStdout();
    const PointGrid grid = Run();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_DOUBLE_EQ(grid(0, 0).z, 1);
    EXPECT_DOUBLE_EQ(grid(2, 2).z, 7);
    for (const CGridNode& n : grid.Cells()) {
      EXPECT_TRUE(std::isfinite(n.z));
      EXPECT_GE(n.z, 1);
      EXPECT_LE(n.z, 7);
    }
    if (nearCount == 4) EXPECT_DOUBLE_EQ(grid(1, 1).z, 4) << "the mean of the four";
    ASSERT_FALSE(boxes_.Texts().empty());
    EXPECT_NE(boxes_.Texts().back().find("  jjjj "), std::string::npos);
  }
}

TEST_F(Gridding, IDW2WeighsWithinItsDistanceAndFallsBack) {
  const auto run = [&](float distance, float power, uint8_t nearest, float none) {
    Select(CRandomInterpolator::kIDW2, 4, 8, distance);
    s_->DistPowerExponent = power;
    s_->AtLeastOnePointFound = nearest;
    s_->ValueWhenNoFound = none;
    // Bins one unit wide over 0..4; the compact choice keeps bin lines 0, 2
    // and 4, so the samples stand on nodes (0, 0), (0, 2) and (2, 2).
    Add(0, 0, 10);
    Add(4, 0, 30);
    Add(4, 4, 50);
    return Run();
  };
  // Node (0, 1) lies 2 from two samples and √20 from the third.
  EXPECT_FLOAT_EQ(run(2, 1, 0, -9)(0, 1).z, 20) << "a sample at exactly the distance is used";
  EXPECT_FLOAT_EQ(run(1.5f, 1, 0, -9)(0, 1).z, -9);
  EXPECT_FLOAT_EQ(run(0, 1, 1, -9)(1, 0).z, 10) << "the nearest sample";
  // d^130 overflows 4-byte reals for d ≥ 2, so every weight is 0: the
  // nearest sample's value, the first of the two equally near.
  EXPECT_FLOAT_EQ(run(100, 130, 0, -9)(0, 1).z, 10);
  EXPECT_FLOAT_EQ(run(100, 0, 0, -9)(1, 1).z, 30) << "power 0 is the plain mean";
}

TEST_F(Gridding, NaturalNeighbourBlendsAcrossTheMidLine) {
  Select(CRandomInterpolator::kNaturalNeighbour, 100, 1);
  Add(0, 0, 0);
  Add(10, 0, 10);
  Add(5, 0.01, 5);
  const PointGrid grid = Run();
  ASSERT_FALSE(grid.Empty());
  double previous = -1;
  for (int c = 0; c < grid.Cols(); ++c) {
    EXPECT_GE(grid(0, c).z, previous) << "values grow from the low sample to the high one";
    previous = grid(0, c).z;
  }
  EXPECT_LT(grid(0, 0).z, 2.5);
  EXPECT_GT(grid(0, grid.Cols() - 1).z, 7.5);
}

TEST_F(Gridding, SplinesReproducePlanesAndCFWAIItsSamples) {
  const auto plane = [](double x, double y) { return 3 + 0.5 * x - 0.25 * y; };
  for (const int code : {CRandomInterpolator::kTPSpline, CRandomInterpolator::kLocalTPSpline}) {
    SCOPED_TRACE(CRandomInterpolator::MethodName(code));
    Select(code, 30, 12).SplineFai = 0.3f;
    Scatter(plane);
    const PointGrid grid = Run();
    ASSERT_FALSE(grid.Empty());
    EXPECT_LT(
        LargestError(grid, plane, code == CRandomInterpolator::kLocalTPSpline ? &s_->nodeCells : nullptr),
        2e-3);
    EXPECT_EQ(s_->SplineFai, 0.3f) << "the smoothing is as it was";
  }
  // Samples on the nodes of a 5-line grid over 0..4.
  for (const int code : {CRandomInterpolator::kCFWAI, CRandomInterpolator::kCFPAI}) {
    SCOPED_TRACE(CRandomInterpolator::MethodName(code));
    Select(code, 5, 6).Power = 1;
    for (int r = 0; r <= 4; r += 2)
      for (int c = 0; c <= 4; c += 2) Add(c, r, 1 + r * r + 3 * c);
    const PointGrid grid = Run();
    ASSERT_FALSE(grid.Empty());
    for (const CGridNode& n : grid.Cells()) {
      EXPECT_TRUE(std::isfinite(n.z));
      if (std::fmod(n.x, 2) == 0 && std::fmod(n.y, 2) == 0) EXPECT_NEAR(n.z, 1 + n.y * n.y + 3 * n.x, 1e-3);
    }
  }
}

TEST_F(Gridding, SingularNodeSystemsAreRepaired) {
  // The square's centre sees its four corners at one distance: the
  // semivariogram's slope is 0 and the system singular. CFPAI with power 0
  // has a matrix of ones.
  for (const int code : {CRandomInterpolator::kKrigingOK, CRandomInterpolator::kCFPAI}) {
    SCOPED_TRACE(CRandomInterpolator::MethodName(code));
    Select(code, 4, 4).Power = 0;
    Add(0, 0, 1);
    Add(2, 0, 3);
    Add(0, 2, 5);
    Add(2, 2, 7);
    const PointGrid grid = Run();
    ASSERT_EQ(grid.Rows(), 3);
    for (const CGridNode& n : grid.Cells()) {
      EXPECT_TRUE(std::isfinite(n.z));
      EXPECT_GE(n.z, 1);
      EXPECT_LE(n.z, 7);
    }
  }
}

TEST(RepairFailedCells, AveragesTheNearestNodesThatDidNotFail) {
  PointGrid nodes(3, 4);
  for (CGridNode& n : nodes.Cells()) n.z = 3;
  nodes(0, 0).z = 2;
  nodes(2, 0).z = 4;
  nodes(1, 1).z = nodes(1, 2).z = 100;  // failed, their values stale
  RepairFailedCells(nodes, {{1, 1}, {1, 2}});
  // Node (1, 1): 2, 4 and the six others of its square at 3.
  EXPECT_FLOAT_EQ(nodes(1, 1).z, 3);
  EXPECT_FLOAT_EQ(nodes(1, 2).z, 3) << "a repaired neighbour does not count";

  PointGrid lone(1, 3);
  lone(0, 2).z = 6;
  RepairFailedCells(lone, {{0, 0}, {0, 1}});
  EXPECT_FLOAT_EQ(lone(0, 0).z, 6) << "the square grows until it reaches a node";
}

TEST(DenseSystemFits, RefusesSystemsTooLargeToSolve) {
  MessageRecorder boxes;
  EXPECT_TRUE(DenseSystemFits(1003, "CFWAI"));
  EXPECT_FALSE(DenseSystemFits(20003, "thin-plate spline"));
  EXPECT_FALSE(DenseSystemFits(uint64_t{1} << 40, "CFWAI"));
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0].rfind("thin-plate spline: a system of 20003 equations", 0), 0u);
}

TEST_F(Gridding, TheSplineKernelEventIsPresetAndCanReplaceTheKernel) {
  const auto f = [](double x, double y) { return std::sin(x / 7) * y; };
  Select(CRandomInterpolator::kTPSpline, 20, 8);
  Scatter(f);
  const PointGrid plain = Run();

  int calls = 0;
  bool preset = true;
  for (const bool customise : {false, true}) {
    SCOPED_TRACE(customise);
    Select(CRandomInterpolator::kTPSpline, 20, 8);
    s_->splineDistanceEvent = [&](float r, float* result, int* customed) {
      ++calls;
      preset = preset && *result == TPSKernel(r, 0) && *customed == 0;
      *customed = customise;
      if (customise) *result = r;
    };
    Scatter(f);
    const PointGrid grid = Run();
    ASSERT_EQ(grid.Rows(), plain.Rows());
    double difference = 0;
    for (int i = 0; i < grid.Rows(); ++i)
      for (int j = 0; j < grid.Cols(); ++j)
        difference = std::max(difference, std::fabs(grid(i, j).z - plain(i, j).z));
    if (customise)
      EXPECT_GT(difference, 1e-3) << "kernel r is another spline";
    else
      EXPECT_EQ(difference, 0) << "a handler that does not customise changes nothing";
  }
  EXPECT_GT(calls, 81 * 80);
  EXPECT_TRUE(preset) << "result arrives as the default kernel's value";
}

TEST_F(Gridding, SplineRetriesAreBoundedAndOnlyWhereTheyCanChangeTheSystem) {
  // Samples on one horizontal line: the trend's y column is 0.
  Select(CRandomInterpolator::kTPSpline, 10, 8);
  int calls = 0;
  s_->splineDistanceEvent = [&](float, float*, int*) { ++calls; };
  for (int i = 0; i < 5; ++i) Add(i, 0, i * i);
  EXPECT_TRUE(Run().Empty());
  EXPECT_EQ(calls, 10) << "one system, no retry: the kernel was not customised";
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_NE(boxes_.Texts()[0].find("is singular; nothing is gridded"), std::string::npos);

  // Large values make large local weights, which a literal retry loop
  // would repeat for ever.
  const auto run = [&](bool customise) {
    Select(CRandomInterpolator::kLocalTPSpline, 20, 12).SplineFai = 0.2f;
    calls = 0;
    s_->splineDistanceEvent = [&](float, float*, int* customed) {
      ++calls;
      *customed = customise;  // result keeps the default kernel's value
    };
    Scatter([](double x, double y) { return 1e6 * std::sin(x) * std::cos(y); });
    const PointGrid grid = Run();
    EXPECT_EQ(s_->SplineFai, 0.2f);
    return std::pair{calls, grid};
  };
  const auto [plainCalls, plain] = run(false);
  const auto [retriedCalls, retried] = run(true);
  EXPECT_GT(retriedCalls, plainCalls);
  EXPECT_LE(retriedCalls, (kMaxSplineRetries + 1) * plainCalls);
  ASSERT_EQ(plain.Rows(), retried.Rows());
  for (int i = 0; i < plain.Rows(); ++i)
    for (int j = 0; j < plain.Cols(); ++j) EXPECT_EQ(plain(i, j).z, retried(i, j).z);
}

TEST_F(Gridding, SystemsLargerThanTheyCanSolveAreRefused) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {CRandomInterpolator::kCFWAI, "CFWAI: a system of 4200 equations"},
      {CRandomInterpolator::kKrigingOK, "ordinary kriging: 300 neighbours per node are too many"},
      {CRandomInterpolator::kLocalTPSpline, "local thin-plate spline: 300 neighbours per node are too many"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    boxes_.Clear();
    Select(c.code, 100, 300);
    for (int i = 0; i < 4200; ++i) Add(i % 70, i / 70, i);
    EXPECT_TRUE(Run().Empty());
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_EQ(boxes_.Texts()[0].rfind(c.message, 0), 0u) << boxes_.Texts()[0];
  }
}
