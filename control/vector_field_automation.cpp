// Vector fields: set-up of the vector pair or of the gradient of a surface,
// tracing of stream lines in the process-wide field, their screen positions
// and colours, drawing with heads, masking by frames through the display
// component, read-back, and single arrows of the field.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/method_by_name.h"
#include "analysis/stream_line_field.h"
#include "contour/grid_contour.h"
#include "control/color_class.h"
#include "control/text_lines.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "interpolation/lagrange_2d.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kDegree = 0.017453292519444445;
// The probe of a screen direction stops growing here: a mapping that moves
// no pixel so far out has no direction to give.
constexpr double kLargestProbe = 1e12;
// A line longer than this ends the reading of a sample file altogether; it is not skipped or cut.
constexpr size_t kLongestSampleLine = 254;
// Serves twice in the file reader: as the starting value of the largest speed, and as the mark of
// a blank value that makes a sample line be skipped.
constexpr float kNoSpeed = -1.7014117e38f;

// One field serves all controls of the process, so a setter or a calculation called on one control
// changes what the others trace, draw and read back.
CStreamLineField& Field() { return GlobalStreamLineField(); }

// Null when the control, its engine or the interpolator is absent. The pointer is borrowed from
// the engine and must not be kept past a call that frees or replaces it.
CRandomInterpolator* SamplesOf(const CZarvoCtrl* control) {
  const CGridContour* engine = control ? control->Engine() : nullptr;
  return engine ? engine->interpolator.get() : nullptr;
}

}  // namespace

// ---- Screen segments, heads and arrows

bool CZarvoCtrl::ScreenSegment(float x, float y, double theta, double length, POINT& origin, POINT& end) {
  // Both ends are set before anything can fail, because the drawing callers ignore the result.
  // Without a display they are (0, 0); after any later failure the end equals the origin, so the
  // segment has no length.
  origin = end = {0, 0};
  if (!display_) return false;
  GetScrPosFromRealPos(x, y, &origin.x, &origin.y);
  end = origin;
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(theta)) return false;
  POINT far = origin;
  // The length has two roles: here it scales the probe in real units, while the finished segment
  // is that many pixels long. The probe starts at 1000 lengths and grows tenfold, since a
  // direction taken between whole pixels is too coarse when the two are close together.
  double k = 1000;
  for (;; k *= 10) {
    if (k > kLargestProbe) return false;
    GetScrPosFromRealPos(static_cast<float>(x + length * k * std::cos(theta)),
                         static_cast<float>(y + length * k * std::sin(theta)), &far.x, &far.y);
    // Ten pixels of difference on either axis are enough. The subtraction is done in 64 bits
    // because a far probe can lie near the limits of a 32-bit coordinate, where the difference
    // would overflow.
    if (std::abs(int64_t{far.x} - origin.x) > 9 || std::abs(int64_t{far.y} - origin.y) > 9) break;
  }
  // The angle is measured again between pixels, so a flipped axis or unequal scales of the view
  // are already contained in it.
  const double phi = DirectionAngle(static_cast<float>(origin.x), static_cast<float>(origin.y),
                                    static_cast<float>(far.x), static_cast<float>(far.y));
  // Cuts the pixel offset towards the origin on both sides: with k = 1000, length 15 and a cosine
  // of 0.9, 13500 / 1000 = 13.5 gives 13, and a cosine of -0.9 gives -13.
  const auto offset = [&](double c) { return std::trunc(std::trunc(k * length * c) / k); };
  end = {TruncateToInt32(origin.x + offset(std::cos(phi))),
         TruncateToInt32(origin.y + offset(std::sin(phi)))};
  return true;
}

// Finds the outer ends of the two strokes of a head whose tip is p. They run from p back towards
// the preceding point q, turned by the line head angle to either side. That angle is opened in
// real coordinates and mapped afterwards, so unequal axis scales change how wide the head looks.
void CZarvoCtrl::LineHeadStrokes(const StreamPoint& p, const StreamPoint& q, POINT& first, POINT& second) {
  const double back = DirectionAngle(static_cast<float>(p.x), static_cast<float>(p.y),
                                     static_cast<float>(q.x), static_cast<float>(q.y));
  const double a = Field().lineHeadAngle * kDegree;
  POINT origin;
  ScreenSegment(static_cast<float>(p.x), static_cast<float>(p.y), back - a, Field().arrowHeadLength, origin,
                first);
  ScreenSegment(static_cast<float>(p.x), static_cast<float>(p.y), back + a, Field().arrowHeadLength, origin,
                second);
}

// Draws a segment of the given pixel length and hands back its end and direction as drawn: the
// whole-pixel ends are mapped back to real coordinates, so the results differ slightly from what
// x, y, theta would give exactly.
void CZarvoCtrl::DrawSegment(HDC dc, float x, float y, double theta, double length, float* endX, float* endY,
                             double* endTheta) {
  POINT origin, end;
  ScreenSegment(x, y, theta, length, origin, end);
  MoveToEx(dc, origin.x, origin.y, nullptr);
  LineTo(dc, end.x, end.y);
  float ox = x, oy = y;
  *endX = x, *endY = y;
  GetRealPosFromScrPos(origin.x, origin.y, &ox, &oy);
  GetRealPosFromScrPos(end.x, end.y, endX, endY);
  *endTheta = DirectionAngle(ox, oy, *endX, *endY);
}

// The head is attached to the end and direction that DrawSegment reports, not to theta, so it fits
// the shaft after pixel rounding. Its strokes start at the shaft's end and run backwards, half a
// turn plus or minus the head angle.
void CZarvoCtrl::DrawArrow(HDC dc, float x, float y, double theta, int length) {
  float ex = x, ey = y;
  double shaft = theta;
  DrawSegment(dc, x, y, theta, length, &ex, &ey, &shaft);
  const double b = Field().arrowHeadAngle * kDegree;
  float hx, hy;
  double ht;
  DrawSegment(dc, ex, ey, shaft + kPi + b, Field().arrowHeadLength, &hx, &hy, &ht);
  DrawSegment(dc, ex, ey, shaft + kPi - b, Field().arrowHeadLength, &hx, &hy, &ht);
}

int CZarvoCtrl::ArrowLengthFromSpeed(double speed) const {
  const CStreamLineField& f = Field();
  double length;
  // Equal limits would make the interpolation below divide by zero.
  if (f.speedMax == f.speedMin) {
    length = f.speedMax;
  } else {
    // Linear between the two lengths: with speeds 0 to 10 and lengths 5 to 25, a speed of 5 gives
    // 5 + 5 * 20 / 10 = 15 pixels.
    length = f.arrowMinLength +
             (speed - f.speedMin) * (f.arrowMaxLength - f.arrowMinLength) / (f.speedMax - f.speedMin);
    // A host may give the range reversed: the upper end then wins.
    length = std::min(std::max(length, static_cast<double>(f.arrowMinLength)),
                      static_cast<double>(f.arrowMaxLength));
  }
  return TruncateToInt32(length);
}

bool CZarvoCtrl::HasVectorEngines() const {
  return vectorPair_[0] && vectorPair_[1] && vectorPair_[0]->Engine() && vectorPair_[1]->Engine();
}

// Reads the arrow from the gridded field, not from the samples. On false the outputs are left
// untouched, so callers must set them beforehand or test the result.
bool CZarvoCtrl::FieldArrowAt(float x, float y, float* speed, float* direction) {
  const CStreamLineField& f = Field();
  if (!vectorPair_[0] || !vectorPair_[0]->Engine() || !f.HasGrid()) return false;
  float u = 0, v = 0;
  f.SlopeAt(x, y, u, v);
  *speed = ClampLength(u, v, static_cast<float>(f.speedMin), static_cast<float>(f.speedMax));
  *direction = DirectionAngle(0, 0, u, v);
  return true;
}

// ---- Set-up and calculation

void CZarvoCtrl::InitialVector2D(int insertLineCount, int nearPointCount, float IDW2Dist, float DeltaH,
                                 int RKType, int SpeadLineDensity, int DistBetweenLines,
                                 int DistBetweenArrows, const BSTR& InterpolateMethod) {
  CStreamLineField& f = Field();
  // Makes CalculateVector grid the pair again after an earlier gradient set-up.
  f.gradientMode = 0;
  // Only values strictly between 0 and 1 are taken; everything else, NaN included, becomes 0.3.
  f.DeltaH = DeltaH > 0 && DeltaH < 1 ? DeltaH : 0.3f;
  f.IDW2Dist = IDW2Dist;
  f.RKType = RKType;
  f.SpeadLineDensity = SpeadLineDensity > 0 ? SpeadLineDensity : 30;
  // Zero is a valid distance here, unlike the density above, so only negative values fall back to
  // the default.
  f.DistBetweenLines = DistBetweenLines >= 0 ? DistBetweenLines : 2;
  // Stored unchecked: HasHeadAt reads zero or less as no heads at all.
  f.DistBetweenArrows = DistBetweenArrows;
  std::string name = BstrToString(InterpolateMethod);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  f.InterpolateMethod = name.empty() ? "NN" : name;
  // Seeds of the host must therefore be added after this call, or they are lost.
  f.customSeeds.clear();
  for (auto& member : vectorPair_)
    if (!member) member = std::make_unique<CZarvoCtrl>();
  // Members are reused between set-ups, so their old samples have to go before new engines are
  // made.
  for (auto& member : vectorPair_) member->FreeData();
  for (auto& member : vectorPair_) {
    // An unknown name is told once; the pair and the field stay without engines.
    if (!InitialRandomByName(insertLineCount, nearPointCount, f.IDW2Dist, f.InterpolateMethod, *member)) {
      for (auto& m : vectorPair_) m->FreeData();
      f.ReleaseAuxiliaryControl();
      return;
    }
    if (CGridContour* engine = member->Engine()) engine->dataFile.streamLine = 1;
    member->SetAuxiliary(true);
  }
  f.SetUpAuxiliaryControl(std::make_unique<CZarvoCtrl>(), insertLineCount, nearPointCount);
}

// Each position goes to both members in the same call, which keeps sample i of one at the same
// place as sample i of the other; DrawOrigionalVectors relies on that pairing.
void CZarvoCtrl::AddVectorPointRandom(double x, double y, double uValue, double vValue) {
  if (!HasVectorEngines()) return;
  vectorPair_[0]->AddPointRandom(x, y, uValue);
  vectorPair_[1]->AddPointRandom(x, y, vValue);
}

void CZarvoCtrl::CalculateVector() {
  CStreamLineField& f = Field();
  if (!f.gradientMode) {
    if (!HasVectorEngines()) return;
    // The index lives in the shared field and must be set before each member is calculated: 0 for
    // the member holding u, 1 for the one holding v. Tracing comes last because it needs both
    // components.
    f.componentIndex = 0;
    vectorPair_[0]->CalculateRandom();
    f.componentIndex = 1;
    vectorPair_[1]->CalculateRandom();
  }
  f.TraceAll(simplify_, simplifyAngle_);
}

void CZarvoCtrl::toGradMatrix(int iterationCount, const BSTR& method) {
  Field().MakeGradientField(iterationCount);
}

// Returns -1 when the path is null or the file cannot be opened, otherwise the number of lines
// accepted, which may be 0. The samples are added to those already held, while the speed range
// starts afresh.
int CZarvoCtrl::AddRandomVectorPointsFromFile(BSTR* Path) {
  TextLineReader reader;
  if (!Path || !reader.Open(BstrToString(*Path))) return -1;
  CStreamLineField& f = Field();
  // The limits start reversed so that the first accepted sample sets both of them.
  f.speedMax = kNoSpeed;
  f.speedMin = 3.4028235e38f;
  int count = 0;
  std::string line;
  while (reader.Next(&line) && line.size() <= kLongestSampleLine) {
    BlankNonNumericChars(line);
    const std::vector<double> n = ScanNumbers(line, 4);
    if (n.size() < 4) continue;
    float value[4];
    for (int i = 0; i < 4; ++i) value[i] = static_cast<float>(n[static_cast<size_t>(i)]);
    // One blank among x, y, u and v discards the whole sample, so it affects neither the members
    // nor the speed range.
    if (std::any_of(value, value + 4, [](float a) { return NearlyEqual(a, kNoSpeed, 0.0001f); })) continue;
    AddVectorPointRandom(value[0], value[1], value[2], value[3]);
    // Squared as doubles, since the square of a large float would overflow; u = 3 and v = 4 give a
    // speed of 5.
    const double speed =
        std::sqrt(static_cast<double>(value[2]) * value[2] + static_cast<double>(value[3]) * value[3]);
    if (speed >= f.speedMax) f.speedMax = speed;
    if (speed <= f.speedMin) f.speedMin = speed;
    ++count;
  }
  return count;
}

void CZarvoCtrl::AddCustomedVectorLnSeed(float x, float y) { Field().customSeeds.push_back({x, y, 0}); }

// ---- Screen positions, colours and drawing

void CZarvoCtrl::ResetVector2DLinePosition() {
  // Drawing and masking use these stored pixels, but LineHeadStrokes maps real positions anew.
  // After tracing or a change of view this must run first, or the heads no longer meet the lines.
  for (StreamLine& line : Field().lines)
    for (StreamPoint& p : line.points)
      GetScrPosFromRealPos(static_cast<float>(p.x), static_cast<float>(p.y), &p.screenX, &p.screenY);
}

void CZarvoCtrl::ResetVectorLinesColor() {
  CStreamLineField& f = Field();
  // A range already set in the colour class is kept; the field's speeds serve only when there is
  // none.
  if (!colorClass_->HasRange())
    SetDefaultZValueRange(static_cast<float>(f.speedMin), static_cast<float>(f.speedMax));
  // The classes must be built with the final range before any colour is looked up.
  colorClass_->Build();
  for (StreamLine& line : f.lines)
    for (StreamPoint& p : line.points)
      p.colour = static_cast<uint32_t>(GetValueColorInColorClass(static_cast<float>(p.speed)));
}

bool CZarvoCtrl::HasHeadAt(int point) const {
  // With a spacing of 5, heads fall on points 5, 10, 15 and so on. Point 0 never has one, because
  // a head needs the preceding point for its direction.
  const int every = Field().DistBetweenArrows;
  return point > 0 && every > 0 && point % every == 0;
}

void CZarvoCtrl::DrawVectorLines(int dc) {
  const CStreamLineField& f = Field();
  for (size_t i = 0; i < f.lines.size(); ++i) {
    const std::vector<StreamPoint>& points = f.lines[i].points;
    for (size_t j = 0; j < points.size(); ++j) {
      const StreamPoint& p = points[j];
      if (j == 0) {
        MoveToEx(dc, p.screenX, p.screenY, nullptr);
        continue;
      }
      // Colour changes from point to point, so each segment gets its own pen, in the colour of the
      // point where it ends.
      const HPEN pen = CreatePen(PS_SOLID, 1, p.colour);
      const HGDIOBJ old = SelectObject(dc, pen);
      const bool drawn = LineTo(dc, p.screenX, p.screenY) != 0;
      if (drawn && HasHeadAt(static_cast<int>(j))) {
        POINT first, second;
        LineHeadStrokes(p, points[j - 1], first, second);
        MoveToEx(dc, p.screenX, p.screenY, nullptr);
        LineTo(dc, first.x, first.y);
        MoveToEx(dc, p.screenX, p.screenY, nullptr);
        LineTo(dc, second.x, second.y);
        // The head strokes have moved the pen position; without this the next segment would start
        // at a stroke's end.
        MoveToEx(dc, p.screenX, p.screenY, nullptr);
      }
      // The pen must be out of the device context before it is deleted, also when the drawing
      // stops just below.
      SelectObject(dc, old);
      DeleteObject(pen);
      if (!drawn) {
        AfxMessageBox(FormatC("vector excetion: %d  %d", static_cast<int>(i), static_cast<int>(j)));
        return;
      }
    }
  }
}

void CZarvoCtrl::DrawOrigionalVectors(int hdc) {
  const CRandomInterpolator* us = SamplesOf(vectorPair_[0].get());
  const CRandomInterpolator* vs = SamplesOf(vectorPair_[1].get());
  if (!us) return;
  const CStreamLineField& f = Field();
  const HPEN pen = CreatePen(PS_SOLID, f.arrowPenWidth, static_cast<COLORREF>(f.arrowColor));
  const HGDIOBJ old = SelectObject(hdc, pen);
  // Samples are paired by index, so only as many as both members hold are drawn, and none without
  // the second member.
  const size_t count = vs ? std::min(us->samples.size(), vs->samples.size()) : 0;
  for (size_t i = 0; i < count; ++i) {
    const CRandomPoint& s = *us->samples[i];
    const float u = static_cast<float>(s.z), v = static_cast<float>(vs->samples[i]->z);
    // The limited speed only decides the arrow's length; its direction comes from the raw
    // components.
    const float speed = ClampLength(u, v, static_cast<float>(f.speedMin), static_cast<float>(f.speedMax));
    DrawArrow(hdc, static_cast<float>(s.x), static_cast<float>(s.y), DirectionAngle(0, 0, u, v),
              ArrowLengthFromSpeed(speed));
  }
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// A negative colour, size or length selects the field's own setting, while zero is used as given.
// Nothing is drawn where the field yields no arrow.
void CZarvoCtrl::DrawOneArrow(int hdc, float x, float y, int color, int size, int length) {
  float speed = 0, direction = 0;
  if (!FieldArrowAt(x, y, &speed, &direction)) return;
  const CStreamLineField& f = Field();
  const HPEN pen = CreatePen(PS_SOLID, size >= 0 ? size : f.arrowPenWidth,
                             static_cast<COLORREF>(color >= 0 ? color : f.arrowColor));
  const HGDIOBJ old = SelectObject(hdc, pen);
  DrawArrow(hdc, x, y, direction, length >= 0 ? length : ArrowLengthFromSpeed(speed));
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void CZarvoCtrl::SetArrowLengthRange(int minLength, int maxLength) {
  Field().arrowMinLength = minLength;
  Field().arrowMaxLength = maxLength;
}

void CZarvoCtrl::SetArrowSize(int size) {
  if (size > 0) Field().arrowPenWidth = size;
}

void CZarvoCtrl::SetArrowColor(int color) { Field().arrowColor = color; }

// In degrees, for the heads on stream lines; zero or less selects 20.
void CZarvoCtrl::SetArrowAngle(float angle) { Field().lineHeadAngle = angle > 0 ? angle : 20.0f; }

void CZarvoCtrl::SetStrmLnMaxWhirlIndex(int index) { Field().maxWhirlIndex = index; }

void CZarvoCtrl::SetStrmLnArrowHeadLenAndAngle(float ArrowHeadLenth, float ArrowHeadAngle) {
  Field().shpHeadLength = ArrowHeadLenth;
  Field().lineHeadAngle = ArrowHeadAngle;
}

// ---- Masking by frames

void CZarvoCtrl::InitializeForMaskVectorLines() {
  if (!display_) return;
  InitializeForMask();
  // Lines of an earlier masking are dropped before the current ones are sent.
  ThrowIfFailed(display_->ClearVectorLines());
  for (const StreamLine& line : Field().lines) {
    // The point count is announced first, then the points are filled in by index.
    ThrowIfFailed(display_->BeginVectorLine(line.Count()));
    for (int j = 0; j < line.Count(); ++j) {
      const StreamPoint& p = line.points[static_cast<size_t>(j)];
      ThrowIfFailed(
          display_->SetVectorLinePoint(j, VectorLinePoint{p.x, p.y, p.screenX, p.screenY, p.colour}));
      if (!HasHeadAt(j)) continue;
      POINT first, second;
      LineHeadStrokes(p, line.points[static_cast<size_t>(j - 1)], first, second);
      // The three positions run from stroke end through the tip to the other stroke end, in the
      // line point's colour.
      ThrowIfFailed(display_->AddArrowHead(ArrowHeadRecord{first.x, first.y, p.screenX, p.screenY, second.x,
                                                           second.y, static_cast<int32_t>(p.colour)}));
    }
  }
}

void CZarvoCtrl::MaskVectorLinesByFrame(int dc) {
  if (!display_) return;
  int32_t frames = 0;
  ThrowIfFailed(display_->GetFrameCount(&frames));
  // The mode is state held by the display, so it is set before the masking and again before
  // DrawMaskedVectorLines draws.
  ThrowIfFailed(display_->SetMaskMode("maskvector"));
  ThrowIfFailed(display_->ResetPolygonPositions(1, viewMapping_));
  ThrowIfFailed(display_->MaskVectorLines(dc, viewMapping_));
}

void CZarvoCtrl::DrawMaskedVectorLines(int dc) {
  if (!display_) return;
  ThrowIfFailed(display_->SetMaskMode("maskvector"));
  ThrowIfFailed(display_->DrawMasked(dc));
}

// ---- Read-back

void CZarvoCtrl::GetVectorLineCount(int* LineCount) {
  *LineCount = vectorPair_[0] ? static_cast<int>(Field().lines.size()) : -1;
}

void CZarvoCtrl::GetVectorLinePointCount(int LineIndex, int* PointCount) {
  const std::vector<StreamLine>& lines = Field().lines;
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. A bad index yields -1, distinct from a line without points.
  const bool held = vectorPair_[0] && LineIndex >= 0 && static_cast<size_t>(LineIndex) < lines.size();
  *PointCount = held ? lines[static_cast<size_t>(LineIndex)].Count() : -1;
}

void CZarvoCtrl::GetVectorLinePointPosAndValue(int LineIndex, int PointIndex, float* x, float* y, float* u,
                                               float* v) {
  const CStreamLineField& f = Field();
  // A bad line or point index leaves all four outputs as the caller set them.
  if (!vectorPair_[0] || !f.HasGrid() || LineIndex < 0 || static_cast<size_t>(LineIndex) >= f.lines.size())
    return;
  const StreamLine& line = f.lines[static_cast<size_t>(LineIndex)];
  if (PointIndex < 0 || PointIndex >= line.Count()) return;
  const StreamPoint& p = line.points[static_cast<size_t>(PointIndex)];
  *x = static_cast<float>(p.x);
  *y = static_cast<float>(p.y);
  *u = static_cast<float>(Lagrange2D(f.xAxis, f.yAxis, f.u, p.x, p.y));
  *v = static_cast<float>(Lagrange2D(f.xAxis, f.yAxis, f.v, p.x, p.y));
}

// Interpolates both components at any position, not just at line points, and derives the angle
// from them; without a grid the outputs stay untouched.
void CZarvoCtrl::GetVectorPointValues(float x, float y, float* u, float* v, float* angle) {
  const CStreamLineField& f = Field();
  if (!vectorPair_[0] || !f.HasGrid()) return;
  *u = static_cast<float>(Lagrange2D(f.xAxis, f.yAxis, f.u, x, y));
  *v = static_cast<float>(Lagrange2D(f.xAxis, f.yAxis, f.v, x, y));
  *angle = DirectionAngle(0, 0, *u, *v);
}

void CZarvoCtrl::GetSpeedMinMax(float* minSpeed, float* maxSpeed) {
  *minSpeed = static_cast<float>(Field().speedMin);
  *maxSpeed = static_cast<float>(Field().speedMax);
}
