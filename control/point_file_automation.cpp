// Scattered samples from text files, and the extents of the samples, which
// decide the area that the gridding covers.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/stream_line_field.h"
#include "contour/grid_contour.h"
#include "control/text_lines.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// The first count numbers of a line: every character that cannot belong to
// a number separates numbers.
std::vector<double> LineNumbers(std::string line, size_t count) {
  // The line is taken by value, so blanking it in place leaves the caller's string alone. The
  // result may hold fewer than count numbers, which is why both callers test its size.
  BlankNonNumericChars(line);
  return ScanNumbers(line, count);
}

// A null control, a control without an engine and an engine without an interpolator all end as
// null, so callers test one pointer only.
CRandomInterpolator* InterpolatorOf(const CZarvoCtrl* control) {
  const CGridContour* engine = control ? control->Engine() : nullptr;
  return engine ? engine->interpolator.get() : nullptr;
}

// Converting a double beyond the range of float is undefined, so the value is clamped first: 1e300
// becomes FLT_MAX.
float Narrow(double v) {
  return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

// Returns the number of samples added, 0 when the call is refused or there is no scattered engine,
// and -1 when the file cannot be opened or reading breaks off. sampleOf turns a line into x, y and
// value; an empty result drops the line without counting it as refused.
int CZarvoCtrl::AddSamplesFromFile(const char* method, const BSTR* path, const SampleOfLine& sampleOf) {
  if (RefusedWhileGridding(method)) return 0;
  TextLineReader reader;
  if (!path || !reader.Open(BstrToString(*path))) return -1;
  // The target is looked up only after the file has opened, so a bad path gives -1 even when there
  // is no engine.
  CRandomInterpolator* target = SampleTarget();
  if (!target) {
    AfxMessageBox(kNotScatteredMessage);
    return 0;
  }
  int added = 0, refused = 0;
  std::string line;
  // number starts at 0 and counts each line read, including those that give no sample, so a start
  // row refers to the position in the file.
  for (int64_t number = 0; reader.Next(&line); ++number)
    if (const std::optional<std::array<double, 3>> sample = sampleOf(line, number))
      ++(AddRandomSample(*target, (*sample)[0], (*sample)[1], (*sample)[2]) ? added : refused);
  if (refused > 0)
    AfxMessageBox(FormatC("%s: %d lines were skipped: their numbers are not finite 4-byte real numbers.",
                          method, refused));
  // The loop ends both at the end of the file and on a read error, so the reader is asked
  // afterwards which it was. Samples stored before an error stay in the target although the result
  // is -1.
  if (!reader.Failure().empty()) {
    AfxMessageBox(
        FormatC("%s: %s; the %d samples read before it are kept.", method, reader.Failure().c_str(), added));
    return -1;
  }
  return added;
}

int CZarvoCtrl::AddRandomPointsFromFile(BSTR* Path) {
  return AddSamplesFromFile("AddRandomPointsFromFile", Path,
                            [](const std::string& line, int64_t) -> std::optional<std::array<double, 3>> {
                              const std::vector<double> v = LineNumbers(line, 3);
                              // A line such as "12.5, 7; 3.1" gives one sample; a heading or an
                              // empty line has too few numbers and is passed over.
                              if (v.size() < 3) return std::nullopt;
                              return std::array{v[0], v[1], v[2]};
                            });
}

// Columns and the start row count from 0. The columns may come in any order and may repeat.
int CZarvoCtrl::AddRandomPntFromFileWithColN(int XColNum, int YColNum, int ZColNum, int StartRowNum,
                                             BSTR* Path) {
  const int last = std::max({XColNum, YColNum, ZColNum});
  // A negative column makes the callback drop every line before the index is cast to size_t, where
  // it would become a huge number. The file is still read through and the result is 0.
  const bool columnsExist = std::min({XColNum, YColNum, ZColNum}) >= 0;
  return AddSamplesFromFile(
      "AddRandomPntFromFileWithColN", Path,
      [&](const std::string& line, int64_t number) -> std::optional<std::array<double, 3>> {
        if (number < StartRowNum || !columnsExist) return std::nullopt;
        // Only the numbers up to the highest column are scanned: columns 0, 1 and 4 need five
        // numbers, and a line with four is skipped.
        const std::vector<double> v = LineNumbers(line, static_cast<size_t>(last) + 1);
        if (v.size() <= static_cast<size_t>(last)) return std::nullopt;
        return std::array{v[static_cast<size_t>(XColNum)], v[static_cast<size_t>(YColNum)],
                          v[static_cast<size_t>(ZColNum)]};
      });
}

void CZarvoCtrl::ExtendScaleForRandomPoints(float x1, float x2, float y1, float y2) {
  // All four numbers are checked before anything is written, so a refused call leaves the field
  // and the extents as they were.
  if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) {
    AfxMessageBox("ExtendScaleForRandomPoints: the window must be given as finite numbers.");
    return;
  }
  CStreamLineField& field = GlobalStreamLineField();
  field.xmin = x1;
  field.xmax = x2;
  field.ymin = y1;
  field.ymax = y2;
  // The shared field's window is replaced outright, while the interpolators of the pair and of
  // this control have their extents extended. Members without an interpolator are passed over.
  for (const std::unique_ptr<CZarvoCtrl>& member : vectorPair_)
    if (CRandomInterpolator* s = InterpolatorOf(member.get())) s->ExtendExtents(x1, x2, y1, y2);
  if (CRandomInterpolator* s = InterpolatorOf(this)) s->ExtendExtents(x1, x2, y1, y2);
}

void CZarvoCtrl::GetMinMaxXYFromRandomPoints(float* MinX, float* MaxX, float* MinY, float* MaxY) {
  const CRandomInterpolator* s = InterpolatorOf(this);
  // The first member of the pair answers when this control has no interpolator of its own. If
  // neither has one, the four outputs are left untouched.
  if (!s) s = InterpolatorOf(vectorPair_[0].get());
  if (!s) return;
  *MinX = Narrow(s->xMin);
  *MaxX = Narrow(s->xMax);
  *MinY = Narrow(s->yMin);
  *MaxY = Narrow(s->yMax);
}
