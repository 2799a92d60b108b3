/*
 * Holds a vector field on a grid and traces stream lines through it. The components u and v are
 * either loaded from node grids or derived as the downhill gradient of a surface that an auxiliary
 * control computes. Initialize must come first, since it sets the sizes and clears lines, cells
 * and components; TraceAll then starts from the seeds. The lines share one grid of cells, where
 * steps leave their line's number, so that later lines stay out of cells already taken.
 */
#include "analysis/stream_line_field.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "analysis/method_by_name.h"
#include "contour/grid_contour.h"
#include "core/line_point.h"
#include "core/numeric_helpers.h"
#include "interpolation/lagrange_2d.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;
constexpr float kTwoPi = 6.283185307f;
constexpr int kVisitLimit = 127;

// The pair of the last two accepted points of a pass: a new point that
// turns by more than 60° at the previous one ends the pass.
class TurnTest {
 public:
  bool TurnTooSharp(const LinePoint& p) {
    // The angle lies between the two arms at the previous point: going straight on gives cosine
    // -1, while a turn of 60° leaves 120° and gives -0.5.
    const bool sharp = count_ == 2 && CosAngleAtVertex(older_, previous_, p) > -0.5f;
    older_ = previous_;
    previous_ = p;
    if (count_ < 2) ++count_;
    return sharp;
  }

 private:
  LinePoint older_, previous_;
  int count_ = 0;
};

}  // namespace

void StreamLine::DropStraightPoints(float tolerance) {
  if (points.size() < 3) return;
  std::vector<StreamPoint> kept{points.front()};
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    // Directions are taken from the last kept point, not from a dropped one, so a slow bend adds
    // up until a point is kept.
    const StreamPoint& p = kept.back();
    const StreamPoint& s = points[i];
    const StreamPoint& t = points[i + 1];
    const float a1 = DirectionAngle(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(s.x),
                                    static_cast<float>(s.y));
    const float a2 = DirectionAngle(static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(t.x),
                                    static_cast<float>(t.y));
    const float turn = std::fabs(a1 - a2);
    // Directions on either side of zero differ by almost a full turn: 0.005 and 6.28 give 6.275,
    // which a tolerance of 0.0175 treats as straight because it lies above 6.2657.
    if (tolerance <= turn && turn <= kTwoPi - tolerance) kept.push_back(s);
  }
  kept.push_back(points.back());
  points = std::move(kept);
}

CStreamLineField::CStreamLineField() = default;

CStreamLineField::~CStreamLineField() = default;

void CStreamLineField::FreeArrays() {
  rows = cols = 0;
  xAxis.clear();
  yAxis.clear();
  u.clear();
  v.clear();
  cells_ = Grid<StreamCell>();
}

void CStreamLineField::ResetSpeedRange() {
  // The range starts inverted, so the first speed compared replaces both ends.
  speedMin = kFloatMax;
  speedMax = -kFloatMax;
}

std::vector<int> CStreamLineField::BuildSeedIndices(int n, float spacing) {
  std::vector<int> list;
  // A spacing below one node gives every node; an endless or undefined one
  // (a density of 1 or less) gives only the last.
  if (std::isfinite(spacing) && spacing > 0) {
    const float gap = std::max(spacing, 1.0f);
    for (int k = 0;; ++k) {
      // Multiplied out rather than summed, so rounding does not pile up; a gap of at least 1 keeps
      // the indices from repeating. For 10 nodes and a spacing of 2.5 the loop gives 0, 2, 5, 7,
      // and the last node, 9, is added below.
      const int idx = static_cast<int>(std::floor(static_cast<float>(k) * gap));
      if (static_cast<float>(n - idx) < gap) break;
      list.push_back(idx);
    }
  }
  if (list.empty() || list.back() != n - 1) list.push_back(n - 1);
  return list;
}

void CStreamLineField::Initialize(int rowCount, int colCount, float x0, float x1, float y0, float y1,
                                  float stepLength, int density) {
  lines.clear();
  componentIndex = 0;
  FreeArrays();
  if (rowCount < 2 || colCount < 2) {
    seedRows.clear();
    seedCols.clear();
    return;
  }
  cells_ = Grid<StreamCell>(rowCount, colCount);
  rows = rowCount;
  cols = colCount;
  const size_t nodes = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  u.assign(nodes, 0.0);
  v.assign(nodes, 0.0);
  xAxis.assign(static_cast<size_t>(cols), 0.0);
  yAxis.assign(static_cast<size_t>(rows), 0.0);
  // Extents set earlier win over the arguments; equal xmin and xmax count as not set.
  if (xmin == xmax) SetExtents(x0, x1, y0, y1);
  step = stepLength;
  // The longer side sets the spacing for both axes: 100 columns by 50 rows at density 11 give a
  // seed at every tenth node.
  const float spacing = density > 1
                            ? static_cast<float>(std::max(rows, cols)) / static_cast<float>(density - 1)
                            : std::numeric_limits<float>::infinity();
  seedCols = BuildSeedIndices(cols, spacing);
  seedRows = BuildSeedIndices(rows, spacing);
  ResetSpeedRange();
}

void CStreamLineField::SetExtents(float x0, float x1, float y0, float y1) {
  xmin = x0;
  xmax = x1;
  ymin = y0;
  ymax = y1;
}

void CStreamLineField::LoadCoordinates(const PointGrid& nodes) {
  if (!HasGrid() || nodes.Rows() != rows || nodes.Cols() != cols) return;
  // The first row and the first column stand for the whole grid, so the nodes must form a
  // rectangle.
  for (int c = 0; c < cols; ++c) xAxis[static_cast<size_t>(c)] = nodes(0, c).x;
  for (int r = 0; r < rows; ++r) yAxis[static_cast<size_t>(r)] = nodes(r, 0).y;
}

bool CStreamLineField::LoadComponent(const PointGrid& nodes, std::vector<double>& target, const char* name) {
  if (gradientMode || !HasGrid()) return false;
  if (nodes.Rows() != rows || nodes.Cols() != cols) {
    AfxMessageBox(
        FormatC("The %s grid has %d x %d nodes where the field has %d x %d; the stream-line field "
                "is left without a grid.",
                name, nodes.Rows(), nodes.Cols(), rows, cols));
    // Both components and the cells share one size, so a component of another size costs the field
    // its whole grid.
    FreeArrays();
    return false;
  }
  ExportNodeValues(nodes, target);
  return true;
}

void CStreamLineField::LoadU(const PointGrid& nodes) { LoadComponent(nodes, u, "u"); }

void CStreamLineField::LoadV(const PointGrid& nodes) { LoadComponent(nodes, v, "v"); }

// Expects two calls: with componentIndex 0 it sets up the grid and loads u, with 1 it loads v into
// that same grid. The index is not advanced here, so the caller has to do it in between.
void CStreamLineField::PrepareFromNodes(const PointGrid& nodes) {
  if (componentIndex == 1) {
    LoadV(nodes);
    return;
  }
  if (componentIndex != 0) return;
  const int r = nodes.Rows(), c = nodes.Cols();
  if (r < 2 || c < 2) {
    Initialize(r, c, 0, 0, 0, 0, 0, SpeadLineDensity);
    return;
  }
  const CGridNode& first = nodes(0, 0);
  const CGridNode& last = nodes(r - 1, c - 1);
  // The step is DeltaH column widths long: x from 0 to 100 over 11 columns with DeltaH 0.5 gives
  // 5.
  const double length = std::fabs(last.x - first.x) / (c - 1) * DeltaH;
  Initialize(r, c, static_cast<float>(first.x), static_cast<float>(last.x), static_cast<float>(first.y),
             static_cast<float>(last.y), static_cast<float>(length), SpeadLineDensity);
  LoadCoordinates(nodes);
  LoadU(nodes);
}

bool CStreamLineField::SetUpAuxiliaryControl(std::unique_ptr<IAuxiliaryControl> control, int insertLineCount,
                                             int nearPointCount) {
  ReleaseAuxiliaryControl();
  auxiliaryControl = std::move(control);
  if (!auxiliaryControl) return false;
  // Registered after the first control of the process was made, so it runs
  // before the objects that a control's destruction touches are destroyed.
  static const bool releaseAtExit =
      std::atexit([] { GlobalStreamLineField().ReleaseAuxiliaryControl(); }) == 0;
  (void)releaseAtExit;
  return InitialRandomByName(insertLineCount, nearPointCount, IDW2Dist, InterpolateMethod, *auxiliaryControl);
}

void CStreamLineField::ReleaseAuxiliaryControl() {
  if (auxiliaryControl) auxiliaryControl->FreeData();
  auxiliaryControl.reset();
}

namespace {

// One pass of the 3 × 3 smoothing over values laid out column after column
// (node (r, c) at r + c × rows): the neighbours in the node's column weigh
// 1/8, all others 1/16, the node itself 1/4; nodes outside the grid drop out.
void SmoothPass(std::vector<double>& values, int rows, int cols) {
  static constexpr double kWeight[3][3] = {
      {1.0 / 16, 1.0 / 8, 1.0 / 16}, {1.0 / 16, 1.0 / 4, 1.0 / 16}, {1.0 / 16, 1.0 / 8, 1.0 / 16}};
  // The neighbours must be read as they were before the pass, or the result would depend on the
  // order of the nodes.
  const std::vector<double> source = values;
  const auto at = [&](int r, int c) { return static_cast<size_t>(r) + static_cast<size_t>(c) * rows; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double sum = 0, weights = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!InGrid(r + dy, c + dx, rows, cols)) continue;
          const double w = kWeight[dy + 1][dx + 1];
          sum += w * source[at(r + dy, c + dx)];
          weights += w;
        }
      // The weights sum to 7/8 inside the grid and to 1/2 at a corner, so without the division
      // even a constant surface would shrink.
      values[at(r, c)] = sum / weights;
    }
}

}  // namespace

void CStreamLineField::MakeGradientField(int iterationCount) {
  if (!auxiliaryControl || !auxiliaryControl->Engine()) return;
  CGridContour* engine = auxiliaryControl->Engine();
  engine->dataFile.streamLine = 1;
  auxiliaryControl->SetAuxiliary(true);
  // With -1, PrepareFromNodes ignores any nodes it is handed during the calculation; Initialize
  // puts the index back to 0.
  componentIndex = -1;
  gradientMode = 1;
  auxiliaryControl->CalculateRandom();
  int rowCount = 0, colCount = 0;
  auxiliaryControl->GetRowCol(&rowCount, &colCount);
  engine = auxiliaryControl->Engine();
  const bool hasGrid = engine && rowCount >= 2 && colCount >= 2 && engine->DataRows() == rowCount &&
                       engine->DataCols() == colCount &&
                       engine->Zs().size() == static_cast<size_t>(rowCount) * static_cast<size_t>(colCount);
  if (!hasGrid) {
    Initialize(0, 0, 0, 0, 0, 0, 0, SpeadLineDensity);
    ReleaseAuxiliaryControl();
    return;
  }
  std::vector<double> values(engine->Zs().begin(), engine->Zs().end());
  // Counting starts at 1: an iterationCount of 3 smooths twice, 1 or less not at all.
  for (int pass = 1; pass < iterationCount; ++pass) SmoothPass(values, rowCount, colCount);
  // These refer to the engine's own arrays, so the control may be released only after the last use
  // of f.
  const std::vector<double>& xs = engine->Xs();
  const std::vector<double>& ys = engine->Ys();
  const double x0 = xs.front(), xN = xs.back(), y0 = ys.front(), yN = ys.back();
  const double dx = (xN - x0) / (colCount - 1), dy = (yN - y0) / (rowCount - 1);
  Initialize(rowCount, colCount, static_cast<float>(x0), static_cast<float>(xN), static_cast<float>(y0),
             static_cast<float>(yN), static_cast<float>(std::fabs(xN - x0) / (colCount - 1) * DeltaH),
             SpeadLineDensity);
  const auto f = [&](double x, double y) {
    return static_cast<double>(static_cast<float>(Lagrange2D(xs, ys, values, x, y)));
  };
  for (int i = 0; i < rows; ++i) yAxis[static_cast<size_t>(i)] = y0 + i * dy;
  for (int j = 0; j < cols; ++j) xAxis[static_cast<size_t>(j)] = x0 + j * dx;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const double xj = xAxis[static_cast<size_t>(j)], yi = yAxis[static_cast<size_t>(i)];
      const size_t at = static_cast<size_t>(i) + static_cast<size_t>(j) * rows;
      // A central difference with its sign turned round, so that the vectors point to lower
      // values: a surface rising by 4 per unit of x gives u = -4. At border nodes one of the two
      // samples lies a spacing outside the grid.
      u[at] = (f(xj - dx, yi) - f(xj + dx, yi)) / (2 * dx);
      v[at] = (f(xj, yi - dy) - f(xj, yi + dy)) / (2 * dy);
    }
  ReleaseAuxiliaryControl();
}

float CStreamLineField::SlopeAt(float x, float y, float& uAt, float& vAt) const {
  if (!HasGrid() || std::isnan(x) || std::isnan(y)) {
    uAt = static_cast<float>(Lagrange2D(xAxis, yAxis, u, x, y));
    vAt = static_cast<float>(Lagrange2D(xAxis, yAxis, v, x, y));
  } else {
    // Both components share the windows of the position.
    const LagrangeWindow wx = LagrangeWindowAt(xAxis, x), wy = LagrangeWindowAt(yAxis, y);
    uAt = static_cast<float>(LagrangeEvaluate(wx, wy, u, rows));
    vAt = static_cast<float>(LagrangeEvaluate(wx, wy, v, rows));
  }
  return SlopeOf(uAt, vAt);
}

float CStreamLineField::SlopeOf(float uAt, float vAt) {
  // 0 thus stands for a nearly vertical vector as well as for a level one; RungeKuttaStep tells
  // them apart by testing the components first.
  if (NearlyEqual(uAt, 0.0f, 0.001f)) return 0.0f;
  return vAt / uAt;
}

bool CStreamLineField::HasTraceableExtent() const {
  return std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymin) && std::isfinite(ymax) &&
         xmax > xmin && ymax > ymin;
}

void CStreamLineField::NodePosition(int row, int col, float& x, float& y) const {
  x = xmin + (xmax - xmin) / static_cast<float>(cols - 1) * static_cast<float>(col);
  y = ymin + (ymax - ymin) / static_cast<float>(rows - 1) * static_cast<float>(row);
}

StreamCell& CStreamLineField::CellAt(double x, double y) {
  const auto nearest = [](double p, float low, float high, int n) {
    const int64_t i = RoundAwayFromZero((p - low) / (high - low) * (n - 1));
    return static_cast<int>(std::clamp<int64_t>(i, 0, n - 1));
  };
  return cells_(nearest(y, ymin, ymax, rows), nearest(x, xmin, xmax, cols));
}

bool CStreamLineField::IsNearVisitedCell(int row, int col, int radius) const {
  // A negative radius switches the test off; 0 looks at the cell itself alone.
  if (radius < 0) return false;
  const int r0 = std::max(0, row - radius), r1 = std::min(rows - 1, row + radius);
  const int c0 = std::max(0, col - radius), c1 = std::min(cols - 1, col + radius);
  for (int i = r0; i <= r1; ++i)
    for (int j = c0; j <= c1; ++j)
      if (cells_(i, j).visits > 0) return true;
  return false;
}

// Takes one step from (x, y). On entry uAt and vAt hold the vector there, on return the one at
// (nx, ny), ready for the next step. A negative step runs against the flow. The axis along which
// the vector is longer takes the full step, which keeps the starting quotient at or below 1 in
// size. False means that the point left the extents or met a cell it may not enter.
bool CStreamLineField::RungeKuttaStep(float x, float y, double& nx, double& ny, float& uAt, float& vAt,
                                      int32_t lineNumber) {
  const float s = step;
  const float slope = SlopeOf(uAt, vAt);
  const auto S = [&](float p, float q) {
    float su = 0, sv = 0;
    return SlopeAt(p, q, su, sv);
  };
  // d is accepted when it keeps k1's sign and stays within half and twice it.
  const auto accepted = [](float d, float k1, float h) {
    // With k1 = 2 and h = 5, a d from 1 to 4 passes. Otherwise the step shrinks to a tenth of the
    // first-order one.
    return std::fabs(d) <= std::fabs(h) && d * k1 >= 0 && k1 != 0 && 0.5f <= d / k1 && d / k1 <= 2.0f;
  };
  // Too small a component to divide by: the point moves along the other axis alone, by a tenth of
  // the step.
  if (std::fabs(uAt) < 0.001f) {
    nx = x;
    ny = static_cast<double>(y) + 0.1 * static_cast<double>(vAt > 0 ? s : -s);
  } else if (std::fabs(vAt) < 0.001f) {
    ny = y;
    nx = static_cast<double>(x) + 0.1 * static_cast<double>(uAt > 0 ? s : -s);
  } else if (std::fabs(slope) < 1) {
    const float h = uAt > 0 ? s : -s;
    const float k1 = slope * h;
    const float k2 = S(x + h / 2, y + k1 / 2) * h;
    const float k3 = S(x + h / 2, y + k2 / 2) * h;
    const float k4 = S(x + h, y + k3) * h;
    const float d = (k1 + 2 * k2 + 2 * k3 + k4) / 6;
    if (accepted(d, k1, h)) {
      nx = static_cast<double>(x) + h;
      ny = static_cast<double>(y) + d;
    } else {
      nx = static_cast<double>(x) + 0.1 * h;
      ny = static_cast<double>(y) + 0.1 * k1;
    }
  } else {
    const float h = vAt > 0 ? s : -s;
    const float k1 = h / slope;
    // Stays the first-order step when a sampled slope is too small to divide by, which includes
    // the 0 that SlopeOf gives for a nearly vertical sample.
    float d = k1;
    const float s2 = S(x + k1 / 2, y + h / 2);
    if (std::fabs(s2) >= 0.0001f) {
      const float k2 = h / s2;
      const float s3 = S(x + k2 / 2, y + h / 2);
      if (std::fabs(s3) >= 0.0001f) {
        const float k3 = h / s3;
        const float s4 = S(x + k3, y + h);
        if (std::fabs(s4) >= 0.0001f) d = (k1 + 2 * k2 + 2 * k3 + h / s4) / 6;
      }
    }
    if (accepted(d, k1, h)) {
      nx = static_cast<double>(x) + d;
      ny = static_cast<double>(y) + h;
    } else {
      nx = static_cast<double>(x) + 0.1 * k1;
      ny = static_cast<double>(y) + 0.1 * h;
    }
  }
  SlopeAt(static_cast<float>(nx), static_cast<float>(ny), uAt, vAt);
  // Written as a negation so that a NaN position ends the pass too.
  if (!(nx >= xmin && nx <= xmax && ny >= ymin && ny <= ymax)) return false;
  StreamCell& cell = CellAt(nx, ny);
  // Decided before this visit is counted. Owner 0 means free, and a line may return to its own
  // cell up to the limit: with maxWhirlIndex 3 a fresh cell takes three points and refuses the
  // fourth. A refused point still counts and still takes over the cell.
  const bool mayEnter =
      cell.owner == 0 || (cell.owner == lineNumber && cell.visits < std::min(maxWhirlIndex, kVisitLimit));
  if (cell.visits < kVisitLimit) ++cell.visits;
  cell.owner = lineNumber;
  return mayEnter;
}

void CStreamLineField::TraceStreamLine(float x0, float y0, bool simplify, float tolerance) {
  StreamLine line;
  std::vector<StreamPoint> backward;
  // Numbers start at 1 because owner 0 means free. A seed that yields no line leaves its number to
  // the next.
  const int32_t lineNumber = static_cast<int32_t>(std::min<size_t>(lines.size() + 1, INT32_MAX));
  for (int pass = 0; pass < 2; ++pass) {
    step = pass == 0 ? std::fabs(step) : -std::fabs(step);
    float x = x0, y = y0;
    float su = 0, sv = 0;
    SlopeAt(x, y, su, sv);
    if (pass == 0)
      line.points.push_back({x, y, su, sv, TruncateToInt32(x), TruncateToInt32(y), 0,
                             std::sqrt(static_cast<double>(su) * su + static_cast<double>(sv) * sv)});
    // The start point is not given to the test, so the first turn judged is the one at the second
    // point stepped to.
    TurnTest turns;
    for (;;) {
      double nx = 0, ny = 0;
      // A line may land in one cell only a limited number of times, so the loop ends even in a
      // closed whirl.
      if (!RungeKuttaStep(x, y, nx, ny, su, sv, lineNumber)) break;
      if (turns.TurnTooSharp({nx, ny})) break;
      const double speed = std::sqrt(static_cast<double>(su) * su + static_cast<double>(sv) * sv);
      (pass == 0 ? line.points : backward)
          .push_back({nx, ny, su, sv, TruncateToInt32(nx), TruncateToInt32(ny), 0, speed});
      speedMin = MinDouble(speedMin, speed);
      speedMax = MaxDouble(speedMax, speed);
      x = static_cast<float>(nx);
      y = static_cast<float>(ny);
    }
  }
  // The backward points were collected going away from the seed; reversed and put in front, they
  // make the line run with the flow from end to end.
  line.points.insert(line.points.begin(), backward.rbegin(), backward.rend());
  if (simplify) line.DropStraightPoints(tolerance);
  if (line.Count() > 1) lines.push_back(std::move(line));
}

void CStreamLineField::TraceAll(bool simplify, float tolerance) {
  if (!HasGrid() || !HasTraceableExtent()) return;
  // Custom seeds replace the seed grid and skip the distance test, so their lines may start close
  // together.
  if (!customSeeds.empty()) {
    for (const StreamSeed& seed : customSeeds)
      TraceStreamLine(static_cast<float>(seed.x), static_cast<float>(seed.y), simplify, tolerance);
    return;
  }
  for (int r : seedRows)
    for (int c : seedCols) {
      // Tested just before tracing, because the lines of earlier seeds have marked cells by then;
      // the seed order therefore decides which lines are drawn.
      if (IsNearVisitedCell(r, c, DistBetweenLines)) continue;
      float x = 0, y = 0;
      NodePosition(r, c, x, y);
      TraceStreamLine(x, y, simplify, tolerance);
    }
}

CStreamLineField& GlobalStreamLineField() {
  // Made on first use and never destroyed: its auxiliary control is a control
  // whose destruction needs the runtime, which may already be gone at exit.
  // That control is released at exit (SetUpAuxiliaryControl).
  static CStreamLineField* field = new CStreamLineField();
  return *field;
}
