// The scattered road of the control: the selectors that make an engine for
// scattered samples and choose its gridding method, the samples one by one,
// and the gridding run that the contouring of Calculate3 continues.
#include <cfloat>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

#include "analysis/stream_line_field.h"
#include "contour/grid_contour.h"
#include "control/component_creation.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/circle_cell_table.h"
#include "interpolation/least_squares_fits.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// Used for line counts below 2 and for InitialRandomNN, which takes no count.
constexpr int kDefaultGridLines = 100;
constexpr int kDefaultNearPoints = 8;
// More lines would need gigabytes for the bin tables and the node grid.
constexpr int kMaxGridLines = 4096;
// Scattered coordinates are gridded on ranges of at most this many units.
constexpr double kNormalRange = 200.0;

// The most grid lines on a side whose square grid's diagonal, in cells,
// a neighbour-ring table of this reach spans.
int LinesWithinReach(float reach) { return static_cast<int>(std::floor(reach / std::sqrt(2.0))) + 1; }

// Sets a flag for its lifetime.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  // A copy would clear the flag when the first of the two ended, while the other still needed it
  // set.
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// A value that the 4-byte arithmetic of the gridding keeps finite.
bool IsFinite4(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// The scale that maps a range onto the normal range; 1 for a range that
// has no length, or when no range exceeds the normal range.
float ScaleOf(double range, bool scaled) {
  // 0.005 is 1 / kNormalRange, so a range of 1000 gives scale 5. A shorter axis is stretched when
  // scaled is set: a range of 50 gives 0.25. The two constants must change together.
  const float scale = static_cast<float>(range * 0.005);
  return scaled && scale > 0.0f ? scale : 1.0f;
}

// Applies map to the position of every sample, to the corners of the
// extents and to every node of grid, in 4-byte reals.
template <class Map>
void MapPositions(CRandomInterpolator& s, PointGrid& grid, Map map) {
  // Both coordinates are converted before either is written back, so the map sees the old pair.
  const auto apply = [&map](double& x, double& y) {
    const auto [mx, my] = map(static_cast<float>(x), static_cast<float>(y));
    x = mx;
    y = my;
  };
  for (const std::unique_ptr<CRandomPoint>& sample : s.samples) apply(sample->x, sample->y);
  // The corners can be mapped like samples because the scales are positive: the lower corner stays
  // the lower one.
  apply(s.xMin, s.yMin);
  apply(s.xMax, s.yMax);
  for (CGridNode& node : grid.Cells()) apply(node.x, node.y);
}

}  // namespace

// ---- Selectors

bool CZarvoCtrl::RefusedWhileGridding(const char* method) const {
  // Gridding can fire the spline distance event into the host, which may then call the control
  // again. Methods that would replace the engine or change its samples ask here first, and the
  // host sees which call was refused.
  if (gridding_) AfxMessageBox(FormatC("%s: refused while the scattered samples are being gridded.", method));
  return gridding_;
}

// The common part of all the InitialRandom selectors. On success it returns the interpolator,
// which engine_ owns, so that the selector can add its own settings; the pointer is valid until
// the engine is replaced. On any failure it returns null after a message.
CRandomInterpolator* CZarvoCtrl::NewScatteredEngine(int32_t method, int insertLineCount, int nearPointCount,
                                                    float step, float para1) {
  if (RefusedWhileGridding("InitialRandom")) return nullptr;
  // The old engine and its samples go before the checks, so a refused selector leaves the control
  // without an engine.
  engine_.reset();
  if (!std::isfinite(step) || step <= 0) {
    AfxMessageBox(FormatC("InitialRandom: the contour step must be a positive number, not %g.",
                          static_cast<double>(step)));
    return nullptr;
  }
  // A count of 0, 1 or less asks for the default of 100 lines.
  const int lines = insertLineCount < 2 ? kDefaultGridLines : insertLineCount;
  if (lines > kMaxGridLines) {
    AfxMessageBox(FormatC("InitialRandom: %d grid lines are too many; at most %d can be gridded.", lines,
                          kMaxGridLines));
    return nullptr;
  }
  if (const std::string why = CGridContour::GridSizeError("InitialRandom: a grid", lines, lines);
      !why.empty()) {
    AfxMessageBox(why);
    return nullptr;
  }
  // Methods that walk neighbour rings depend on a loaded table whose reach limits the grid.
  // Checking this now keeps the failure out of the gridding run.
  if (CRandomInterpolator::WalksRings(method)) {
    if (CircleCellTable().Empty()) {
      AfxMessageBox(FormatC("InitialRandom: %s needs the neighbour-ring table %s, which is not loaded.",
                            CRandomInterpolator::MethodName(method), kCircleCellFileName));
      return nullptr;
    }
    const float reach = CircleCellTable().Reach();
    // A reach of 141.5 cells divided by the square root of 2 is about 100.05, so 100 cells or 101
    // lines on a side are the most it allows.
    if (const int limit = LinesWithinReach(reach); lines > limit) {
      AfxMessageBox(
          FormatC("InitialRandom: %s cannot grid %d lines: the neighbour-ring table reaches %g cells, "
                  "the diagonal of at most %d lines.",
                  CRandomInterpolator::MethodName(method), lines, static_cast<double>(reach), limit));
      return nullptr;
    }
  }
  try {
    // Rows and columns of -1 stand for a grid that is not known yet; CalculateRandom installs the
    // nodes later. The code below relies on such an engine having an interpolator.
    engine_ = std::make_unique<CGridContour>(-1, -1, step, this, CreateGridFileComponent);
  } catch (const std::bad_alloc&) {
    AfxMessageBox("InitialRandom: there is not enough memory for a new engine.");
    return nullptr;
  }
  CRandomInterpolator& s = *engine_->interpolator;
  // The handler keeps a bare pointer to this control, which owns the engine and through it the
  // interpolator that holds the handler.
  s.splineDistanceEvent = [this](float r, float* result, int* customed) {
    FireTPSplineDistFun(r, result, customed);
  };
  // Only a negative neighbour count is replaced, by 8; a count of 0 is passed on as it is.
  s.SetGridParameters(lines, nearPointCount < 0 ? kDefaultNearPoints : nearPointCount, para1);
  s.methodCode = method;
  return &s;
}

// The only selector that passes on the caller's para1 unchanged without naming it; Smooth keeps
// the interpolator's own default.
void CZarvoCtrl::InitialRandom(int insertLineCount, int nearPointCount, float step, float para1) {
  NewScatteredEngine(CRandomInterpolator::kIIDW, insertLineCount, nearPointCount, step, para1);
}

void CZarvoCtrl::InitialRandomIIDW(int insertLineCount, int nearPointCount, float step, int Smooth) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kIIDW, insertLineCount, nearPointCount, step, -1.0f))
    s->Smooth = Smooth;
}

// The method takes no neighbour count, so -1 is passed and becomes the default of 8.
void CZarvoCtrl::InitialRandomCFWAI(int insertLineCount, float step, int Smooth) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kCFWAI, insertLineCount, -1, step, -1.0f))
    s->Smooth = Smooth;
}

// The last argument is accepted for the sake of the signature and ignored.
void CZarvoCtrl::InitialRandomKrigingOK(int insertLineCount, int nearPointCount, float step, int Smooth,
                                        int) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kKrigingOK, insertLineCount, nearPointCount, step, -1.0f))
    s->Smooth = Smooth;
}

// distance reaches the interpolator as para1, where the other named selectors pass -1.
void CZarvoCtrl::InitialRandomIDW2(int insertLineCount, float distance, float DistPowerExponent, float step,
                                   int Smooth, int AtLeastOnePointFound, float ValueWhenNoFound) {
  CRandomInterpolator* s =
      NewScatteredEngine(CRandomInterpolator::kIDW2, insertLineCount, -1, step, distance);
  if (!s) return;
  s->Smooth = Smooth;
  s->DistPowerExponent = DistPowerExponent;
  // Any nonzero flag from the host is stored as 1.
  s->AtLeastOnePointFound = AtLeastOnePointFound != 0 ? 1 : 0;
  s->ValueWhenNoFound = ValueWhenNoFound;
}

void CZarvoCtrl::InitialRandomCFPAI(int insertLineCount, int nearPointCount, float step, int Smooth,
                                    float Power) {
  CRandomInterpolator* s =
      NewScatteredEngine(CRandomInterpolator::kCFPAI, insertLineCount, nearPointCount, step, -1.0f);
  if (!s) return;
  s->Smooth = Smooth;
  // A negative power falls back to 1, while 0 is kept.
  s->Power = Power < 0 ? 1.0f : Power;
}

void CZarvoCtrl::InitialRandomNN(float step, int Smooth, int) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kNaturalNeighbour, kDefaultGridLines, 1, step, -1.0f))
    s->Smooth = Smooth;
}

void CZarvoCtrl::InitialRandomCressman(int insertLineCount, int nearPointCount, float step, float Esp,
                                       int Smooth) {
  CRandomInterpolator* s =
      NewScatteredEngine(CRandomInterpolator::kCressman, insertLineCount, nearPointCount, step, -1.0f);
  if (!s) return;
  s->Smooth = Smooth;
  s->Esp = Esp;
}

void CZarvoCtrl::InitialRandomTPSpline(int insertLineCount, float step, int Smooth) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kTPSpline, insertLineCount, -1, step, -1.0f))
    s->Smooth = Smooth;
}

// This method has its own default of 12 neighbours, put in here before the common default of 8
// could apply. A SplineFai that is zero, negative or NaN becomes 0.2.
void CZarvoCtrl::InitialRandomLocalTPSpline(int insertLineCount, int nearPointCount, float step,
                                            float SplineFai, int Smooth) {
  CRandomInterpolator* s = NewScatteredEngine(CRandomInterpolator::kLocalTPSpline, insertLineCount,
                                              nearPointCount < 0 ? 12 : nearPointCount, step, -1.0f);
  if (!s) return;
  s->Smooth = Smooth;
  s->SplineFai = SplineFai > 0 ? SplineFai : 0.2f;
}

void CZarvoCtrl::InitialRandomMShepard(int insertLineCount, int nearPointCount, float step, int Smooth) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kMShepard, insertLineCount, nearPointCount, step, -1.0f))
    s->Smooth = Smooth;
}

// There is no Smooth argument: the fixed 2 later becomes the refinement detail in Calculate3.
void CZarvoCtrl::InitialRandomDQR(int insertLineCount, float step) {
  if (CRandomInterpolator* s =
          NewScatteredEngine(CRandomInterpolator::kDQR, insertLineCount, -1, step, -1.0f))
    s->Smooth = 2;
}

// Works on a local fit only and neither reads nor changes the control. The sums need all points
// set, the equations need the sums, and Evaluate needs the solution, so the order of the calls is
// fixed.
float CZarvoCtrl::GetTestV() {
  CQuadSurfaceFit fit(6, 3);
  fit.SetPoint(0, 1, 2, 5);
  fit.SetPoint(1, 3, 3, 7);
  fit.SetPoint(2, 2, 1, 4);
  fit.AccumulateSums();
  fit.BuildNormalEquations();
  fit.Solve();
  return fit.Evaluate(2, 1);
}

// ---- Samples

CRandomInterpolator* CZarvoCtrl::SampleTarget() const {
  // The control's own engine comes first, and the shared auxiliary control is asked only when
  // there is none. An own engine without an interpolator therefore gives null and does not fall
  // through to the auxiliary one.
  const CGridContour* engine = engine_.get();
  if (!engine)
    if (const IAuxiliaryControl* auxiliary = GlobalStreamLineField().auxiliaryControl.get())
      engine = auxiliary->Engine();
  return engine ? engine->interpolator.get() : nullptr;
}

// Returns false and adds nothing when a number does not fit a 4-byte real, for example 1e39. It
// shows no message, so that a file import can count its refusals and report them once.
bool CZarvoCtrl::AddRandomSample(CRandomInterpolator& target, double x, double y, double value) {
  if (!IsFinite4(x) || !IsFinite4(y) || !IsFinite4(value)) return false;
  // The sample's number is the count before it is added, so numbering starts at 0.
  CRandomPoint sample(x, y, value, static_cast<int32_t>(target.samples.size()));
  target.AddSample(sample);
  return true;
}

void CZarvoCtrl::AddPointRandom(double x, double y, double value) {
  if (RefusedWhileGridding("AddPointRandom")) return;
  CRandomInterpolator* target = SampleTarget();
  if (!target) {
    AfxMessageBox(kNotScatteredMessage);
    return;
  }
  if (!AddRandomSample(*target, x, y, value))
    AfxMessageBox(
        FormatC("AddPointRandom: the sample (%g, %g, %g) is refused: its coordinates and value "
                "must be finite 4-byte real numbers.",
                x, y, value));
}

// ---- The gridding run

void CZarvoCtrl::NormalizeSampleCoordinates(CRandomInterpolator& s) {
  // The offsets and scales stay in the control because RestoreSampleCoordinates needs exactly the
  // same ones to undo the mapping.
  CoordinateNormalization& n = normalization_;
  const double xRange = s.xMax - s.xMin, yRange = s.yMax - s.yMin;
  // One long axis is enough to scale both: ranges of 1000 and 50 both become 200. If neither
  // exceeds 200, the samples are only shifted.
  const bool scaled = xRange > kNormalRange || yRange > kNormalRange;
  n.xOffset = static_cast<float>(s.xMin);
  n.yOffset = static_cast<float>(s.yMin);
  n.xScale = ScaleOf(xRange, scaled);
  n.yScale = ScaleOf(yRange, scaled);
  // No nodes exist before gridding, so an empty grid is passed and only samples and extents are
  // mapped.
  PointGrid noGrid;
  MapPositions(s, noGrid, [&n](float x, float y) { return std::pair{NormalizeX(n, x), NormalizeY(n, y)}; });
}

// Besides the samples and extents this maps the nodes just made, which were computed in normalised
// coordinates. An empty grid is allowed after a failed run.
void CZarvoCtrl::RestoreSampleCoordinates(CRandomInterpolator& s, PointGrid& grid) {
  const CoordinateNormalization& n = normalization_;
  MapPositions(s, grid, [&n](float x, float y) { return std::pair{DenormalizeX(n, x), DenormalizeY(n, y)}; });
}

void CZarvoCtrl::CalculateRandom() {
  if (RefusedWhileGridding("CalculateRandom")) return;
  CRandomInterpolator* s = engine_ ? engine_->interpolator.get() : nullptr;
  if (!s) {
    AfxMessageBox(kNotScatteredMessage);
    return;
  }
  // The control's value range follows the samples even when the run stops at one of the checks
  // below.
  zMin_ = s->zMin;
  zMax_ = s->zMax;
  // Samples whose extents span no area cannot be gridded; the run ends without a message.
  if (!s->HasArea()) return;
  const int32_t code = s->methodCode;
  const char* method = CRandomInterpolator::MethodName(code);
  // A null name marks a code that the interpolator does not know, while CanGrid below rejects
  // codes that have a name but cannot be gridded.
  if (!method) {
    AfxMessageBox("there is no such method to insert values!exit.");
    return;
  }
  // This method leaves before normalisation, so CalculateTIN works on the samples' original
  // coordinates.
  if (code == CRandomInterpolator::kTIN) {
    CalculateTIN();
    return;
  }
  if (!CRandomInterpolator::CanGrid(code)) {
    AfxMessageBox(
        FormatC("The interpolation method %s (code %d) is not available in this build.", method, code));
    return;
  }

  // From here until RestoreSampleCoordinates the samples hold normalised positions. An early
  // return in between would leave them so, which is why the failures below are caught and reported
  // instead of leaving the method.
  NormalizeSampleCoordinates(*s);
  // Declared outside the try block, so that after an exception it is still there, and empty, for
  // the restoring and the test below.
  PointGrid grid;
  try {
    // Positions that differ by less than a 4-byte real's precision become
    // one position when normalised.
    if (s->HasArea()) {
      // Duplicates are removed after normalising because the narrowing can itself make two
      // positions equal.
      s->RemoveDuplicateSamples();
      // The flag covers GridSamples alone. It is cleared on an exception as well, and before
      // Calculate3 runs.
      const FlagScope gridding(gridding_);
      grid = s->GridSamples();
    }
  } catch (const std::bad_alloc&) {
    AfxMessageBox(FormatC("CalculateRandom: there is not enough memory to grid %zu samples on %d lines.",
                          s->samples.size(), s->insertLineCount));
  } catch (const std::length_error&) {
    AfxMessageBox(FormatC("CalculateRandom: a grid of %d lines is too large.", s->insertLineCount));
  }
  RestoreSampleCoordinates(*s, grid);
  // The grid is empty when memory ran out, when it was too large or when the normalised samples
  // lost their area. The samples are already restored, so the host may try again.
  if (grid.Empty()) return;
  // The nodes must be in the engine before Calculate3, which refuses to run without a node grid.
  engine_->InstallNodeGrid(std::move(grid));
  // Compensation is off for scattered samples. Smooth serves as the refinement detail: a negative
  // value gives 2, and 0 is passed on as 0.
  Calculate3(0, 0, s->Smooth < 0 ? 2 : s->Smooth);
}
