// Frames: building them point by point or from a text file, cutting and
// masking lines and polygons by them, and testing points against them.
#include <cstdlib>

#include "control/offscreen_copy.h"
#include "control/text_lines.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// Takes white space off both ends, so " hole " becomes "hole"; text of nothing but white space
// gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace

void CZarvoCtrl::InitializeForCut() {
  if (display_) ThrowIfFailed(display_->InitializeFrames());
}

// Makes the same call as InitializeForCut, but tells the user when there is no display component,
// where that method stays silent.
void CZarvoCtrl::InitializeForMask() {
  if (!display_) {
    AfxMessageBox("no initial yet");
    return;
  }
  ThrowIfFailed(display_->InitializeFrames());
}

void CZarvoCtrl::AddNewFrame(BSTR* BorderOrHole) {
  if (!display_) return;
  const std::string_view kind = BstrView(*BorderOrHole);
  // Only "border", in upper or lower case, opens a border; any other word, a misspelt one
  // included, opens a hole.
  ThrowIfFailed(display_->AddNewFrame(EqualsIgnoringCase(kind, "border") ? 1 : 0));
}

void CZarvoCtrl::AddFrmCtrlPoint(double x, double y) {
  if (!display_) return;
  const HRESULT result = display_->AddFrameControlPoint(x, y);
  // These two failures come from the host's own calls or numbers, so they are shown as messages;
  // any other failure goes on to ThrowIfFailed.
  if (result == E_UNEXPECTED) {
    AfxMessageBox("AddFrmCtrlPoint: no frame is open; AddNewFrame starts one.");
    return;
  }
  if (result == E_INVALIDARG) {
    AfxMessageBox("AddFrmCtrlPoint: a frame point must be given as finite numbers.");
    return;
  }
  ThrowIfFailed(result);
}

void CZarvoCtrl::CutLinesAlongFrame() {
  if (display_) ThrowIfFailed(display_->CutLinesAlongFrame());
}

void CZarvoCtrl::GetLineCountAfterCut(int* LineCount) {
  if (display_) ThrowIfFailed(display_->GetCutLineCount(LineCount));
}

void CZarvoCtrl::GetCtrlPntCountAndValueAfterCut(int LineIndex, int* PointCount, float* value) {
  if (!display_) return;
  // The component works in doubles and the host in floats. Starting from the host's own value
  // means that, if the call writes nothing, the host gets the same number back.
  double level = *value;
  ThrowIfFailed(display_->GetCutLineInfo(LineIndex, &level, PointCount));
  *value = static_cast<float>(level);
}

void CZarvoCtrl::GetCtrlPointAfterCut(int LineIndex, int PointIndex, double* x, double* y) {
  if (display_) ThrowIfFailed(display_->GetCutLinePoint(LineIndex, PointIndex, x, y));
}

void CZarvoCtrl::GetPolygonCountAfterCut(int* PolygonCount) {
  if (display_) ThrowIfFailed(display_->GetCutPolygonCount(PolygonCount));
}

void CZarvoCtrl::GetPolygonPointXYAfterCut(int polygonIndex, int PointIndex, float* x, float* y) {
  if (!display_) return;
  // Starts from the host's values for the same reason as the level in
  // GetCtrlPntCountAndValueAfterCut.
  double px = *x, py = *y;
  ThrowIfFailed(display_->GetCutPolygonPoint(polygonIndex, PointIndex, &px, &py));
  *x = static_cast<float>(px);
  *y = static_cast<float>(py);
}

void CZarvoCtrl::GetPolygonPntCountValueAfterCut(int polyIndex, int* PointCount, float* MinValue,
                                                 float* MaxValue) {
  if (!display_) return;
  double low = *MinValue, high = *MaxValue;
  int holes = 0;
  ThrowIfFailed(display_->GetCutPolygonInfo(polyIndex, PointCount, &low, &high, &holes));
  *MinValue = static_cast<float>(low);
  *MaxValue = static_cast<float>(high);
}

void CZarvoCtrl::GetPolygonHoleCountAfterCut(int polygonIndex, int* holeCount) {
  // The component hands out all facts of a polygon in one call; these locals take the ones the
  // host did not ask for.
  if (!display_) return;
  int points = 0;
  double low = 0, high = 0;
  ThrowIfFailed(display_->GetCutPolygonInfo(polygonIndex, &points, &low, &high, holeCount));
}

void CZarvoCtrl::ResetOnePolygonColorAfterCut(int polygonIndex, int fillColor, int borderColor) {
  if (display_) ThrowIfFailed(display_->SetCutPolygonColor(polygonIndex, fillColor, borderColor));
}

void CZarvoCtrl::SetLineColorAfterCut(int LineIndex, int LineColor) {
  if (display_) ThrowIfFailed(display_->SetCutLineColor(LineIndex, LineColor));
}

void CZarvoCtrl::ResetPolyPositionAfterCut() {
  if (display_) ThrowIfFailed(display_->ResetPolygonPositions(2, viewMapping_));
}

void CZarvoCtrl::ResetContourPositionAfterCut() {
  if (display_) ThrowIfFailed(display_->ResetLinePositions(1, viewMapping_));
}

void CZarvoCtrl::DrawContoursAfterCut(int dc) {
  if (display_) ThrowIfFailed(display_->DrawContoursAfterCut(dc));
}

void CZarvoCtrl::DrawMaskedLinesOrPolygons(int dc) {
  if (display_) ThrowIfFailed(display_->DrawMasked(dc));
}

void CZarvoCtrl::CutPolygonsAlongFrame() {
  if (!display_) return;
  int count = 0;
  GetPolygonCount(&count);
  // With no polygons yet, the contour lines are handed to the display component and turned into
  // polygons first, so a host may ask for the cut straight after tracing. Existing polygons are
  // cut as they are.
  if (count <= 0) {
    TransferLinesToDisplay(true, false);
    int succeed = 0;
    ConvertToPolygon(&succeed);
  }
  ThrowIfFailed(display_->CutPolygonsAlongFrame());
}

void CZarvoCtrl::DrawAllPolygonsAfterCut(int dc) {
  if (!display_) return;
  // The copy is made before the drawing and blended back after it, with the current transparency;
  // keep the three steps in this order.
  OffscreenCopy copy(dc, viewMapping_, IsTransparent());
  ThrowIfFailed(display_->DrawAllCutPolygons(dc));
  copy.BlendBack(transparency_);
}

void CZarvoCtrl::MaskPolygonsByFrame(int dc) {
  if (!display_) return;
  // The mode is set first, then the stored positions are brought to the current view, and only
  // then is anything drawn, so the mask and the polygons agree on one mapping.
  ThrowIfFailed(display_->SetMaskMode("maskpolygon"));
  ThrowIfFailed(display_->ResetPolygonPositions(0, viewMapping_));
  ThrowIfFailed(display_->ResetPolygonPositions(1, viewMapping_));
  ThrowIfFailed(display_->MaskPolygons(dc, viewMapping_));
}

void CZarvoCtrl::MaskLinesByFrame(int dc) {
  if (!display_) return;
  ThrowIfFailed(display_->SetMaskMode("maskline"));
  ThrowIfFailed(display_->ResetPolygonPositions(1, viewMapping_));
  ThrowIfFailed(display_->ResetLinePositions(0, viewMapping_));
  ThrowIfFailed(display_->MaskLines(dc, viewMapping_));
}

// Unlike MaskLinesByFrame, this resets no positions and passes no view mapping; after a change of
// view, call that method instead.
void CZarvoCtrl::DrawMaskedLines(int dc) {
  if (!display_) return;
  ThrowIfFailed(display_->SetMaskMode("maskline"));
  ThrowIfFailed(display_->DrawMasked(dc));
}

void CZarvoCtrl::DrawMaskedPolygons(int dc) {
  if (!display_) return;
  // DrawMasked is not told what to draw, and DrawMaskedLines calls it too, so the mode has to be
  // set anew before each call.
  ThrowIfFailed(display_->SetMaskMode("maskpolygon"));
  OffscreenCopy copy(dc, viewMapping_, IsTransparent());
  ThrowIfFailed(display_->DrawMasked(dc));
  copy.BlendBack(transparency_);
}

// Only the sign carries the answer: positive inside, negative outside, never 0. The size is
// random, from 1 to 32768, so a random 5 gives 6 inside and -6 outside. Callers must not compare
// with 1 or -1; without a display component the result is -1, which reads as outside.
int CZarvoCtrl::pip(float a, float b) {
  if (!display_) return -1;
  int inside = 0;
  ThrowIfFailed(display_->PointInFrames(a, b, -1, &inside));
  const int random = std::rand() % 32768;
  return inside == 1 ? 1 + random : -1 - random;
}

// Reads frames from text: a line with "border" or "hole" opens a frame, and the number lines below
// it are its points, as x y or x y value. Returns 1 when the whole file was read, else -1. Frames
// set up before the call are initialized anew, even if the file then cannot be opened.
int CZarvoCtrl::AddFrmCtrlPointFromTXTFile(const BSTR& Path) {
  InitializeForMask();
  if (!display_) return -1;
  TextLineReader file;
  if (!file.Open(BstrToString(Path))) {
    AfxMessageBox("The frame point file is unavailable");
    return -1;
  }
  bool frameOpen = false;
  std::string line;
  while (file.Next(&line)) {
    if (line.empty()) continue;
    // The words are looked for in lower case only, though AddNewFrame itself ignores case.
    if (line.find("hole") != std::string::npos || line.find("border") != std::string::npos) {
      // AddNewFrame compares the whole name, so a blank left after "border" would turn the frame
      // into a hole.
      BStr kind(Trimmed(line));
      AddNewFrame(kind.Address());
      frameOpen = true;
      continue;
    }
    // Points need a frame to belong to: numbers before the first heading end the reading with -1
    // and no message.
    if (!frameOpen) return -1;
    BlankNonNumericChars(line);
    // A line that yields neither two nor three numbers adds no point, and reading goes on with the
    // next line.
    const std::vector<double> xyz = ScanNumbers(line, 3);
    // A vertex without a value takes the component's value for such points.
    if (xyz.size() == 2) ThrowIfFailed(display_->AddFrameControlPoint(xyz[0], xyz[1]));
    if (xyz.size() == 3)
      ThrowIfFailed(display_->AddFrameControlPointForTIN(
          static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])));
  }
  // Next ends the loop both at the end of the file and on a read error, so only this test tells a
  // complete file from a broken one.
  if (!file.Failure().empty()) {
    AfxMessageBox("The frame point file could not be read to its end: " + file.Failure() +
                  "; the frames read before it are kept.");
    return -1;
  }
  return 1;
}
