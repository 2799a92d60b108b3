// Contour polygons: building them in the display component, reading them
// back, colouring, hatching, drawing, flashing and transparency.
#include "control/offscreen_copy.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "platform/framework/message_queue.h"

namespace {

// hatch is the number handed to the display component; -1 stands for a solid fill.
struct FillStyleName {
  const char* name;
  int hatch;
};

constexpr FillStyleName kFillStyles[] = {
    {"fpDOWNWARDDIAGONAL", 3}, {"fpCROSS", 4},    {"fpDIAGCROSS", 5}, {"fpUPWARDDIAGONAL", 2},
    {"fpHORIZONTAL", 0},       {"fpVERTICAL", 1}, {"fpSOLID", -1},
};

// Case is ignored. An unknown or empty name gives -1, the same as fpSOLID, so a misspelt style
// fills solid and raises no error.
int FillStyleFromName(std::string_view name) {
  for (const FillStyleName& style : kFillStyles)
    if (EqualsIgnoringCase(name, style.name)) return style.hatch;
  return -1;
}

// Dispatches the thread's messages for ms milliseconds. The wait ends at its
// deadline even when no message comes; a quit message taken here is posted
// again for the host's own loop.
void PumpMessagesFor(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed > ms) return;
    MSG msg;
    // elapsed is at most ms here, so the subtraction cannot underflow, and the added 1 keeps the
    // timeout from being zero. With ms 100 the timeouts run from 101 down to 1.
    const int got = zfw::GetMessageWithin(&msg, ms - elapsed + 1);
    // A quit message ends the wait early and is posted again with its own exit code. A negative
    // result dispatches nothing and goes back to the deadline test.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got > 0) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

}  // namespace

// The contour lines must reach the component before it can build polygons from them. A transfer
// that returns 0 reports failure through Succeed, whereas a failing component call throws and
// leaves Succeed unset.
void CZarvoCtrl::ConvertToPolygon(int* Succeed) {
  if (!display_) {
    AfxMessageBox("The display component (libzdisplay.so) could not be created.");
    *Succeed = 0;
    return;
  }
  if (TransferLinesToDisplay(true, false) != 0) {
    ThrowIfFailed(display_->ConvertToPolygon());
    *Succeed = 1;
  } else {
    *Succeed = 0;
  }
}

// -1 means that there is no display component, which a caller can tell from a count of 0.
void CZarvoCtrl::GetPolygonCount(int* PolygonCount) {
  if (!display_) {
    *PolygonCount = -1;
    return;
  }
  ThrowIfFailed(display_->GetPolygonCount(PolygonCount));
}

// Without a display component this and the other polygon readers below return quietly and leave
// their outputs as the caller set them.
void CZarvoCtrl::GetPolygonPointCountValueArea(int index, int* PointCount, float* MinValue, float* MaxValue,
                                               float* AreaWithoutHoles, float* AreaWithHoles) {
  if (display_)
    ThrowIfFailed(
        display_->GetPolygonInfo(index, PointCount, MinValue, MaxValue, AreaWithoutHoles, AreaWithHoles));
}

void CZarvoCtrl::GetPolygonPointXY(int polygonIndex, int PointIndex, float* x, float* y) {
  if (display_) ThrowIfFailed(display_->GetPolygonPoint(polygonIndex, PointIndex, x, y));
}

void CZarvoCtrl::GetPolygonHoleCount(int polygonIndex, int* holeCount) {
  if (display_) ThrowIfFailed(display_->GetPolygonHoleCount(polygonIndex, holeCount));
}

void CZarvoCtrl::GetPolygonIndexFromHoleIndex(int polygonIndex, int holeIndex, int* PolygonIndexInList) {
  if (display_) ThrowIfFailed(display_->GetHolePolygonIndex(polygonIndex, holeIndex, PolygonIndexInList));
}

void CZarvoCtrl::ResetOnePolygonColor(int polygonIndex, int fillColor, int borderColor) {
  if (display_) ThrowIfFailed(display_->SetPolygonColor(polygonIndex, fillColor, borderColor));
}

void CZarvoCtrl::ResetOnePolygonFillStyle(int polygonIndex, const BSTR& Style) {
  if (display_)
    ThrowIfFailed(display_->SetPolygonFillStyle(polygonIndex, FillStyleFromName(BstrView(Style))));
}

void CZarvoCtrl::DrawPolygon(int dc, int polygonIndex, int drawChildPolygons) {
  if (display_) ThrowIfFailed(display_->DrawPolygon(dc, polygonIndex, drawChildPolygons));
}

// Both ends count as opaque: 0.5 is transparent, while 0, 1 and values outside them are not.
bool CZarvoCtrl::IsTransparent() const { return transparency_ > 0 && transparency_ < 1; }

void CZarvoCtrl::DrawAllPolygons(int dc) {
  if (!display_) return;
  int count = 0;
  GetPolygonCount(&count);
  if (count <= 0) return;
  // The copy is set up before the component draws into dc, and BlendBack follows the drawing.
  // Changing this order would change what the copy is taken from.
  OffscreenCopy copy(dc, viewMapping_, IsTransparent());
  ThrowIfFailed(display_->DrawAllPolygons(dc));
  copy.BlendBack(transparency_);
}

// The polygon's present colours are read from the component first, so the flash gives back colours
// set earlier by ResetOnePolygonColor. Both drawings pass 1 for the child polygons.
void CZarvoCtrl::FlashPolygon(int dc, int polygonIndex, int fillColor, int borderColor) {
  if (!display_) return;
  int oldFill = 0, oldBorder = 0;
  ThrowIfFailed(display_->GetPolygonColor(polygonIndex, &oldFill, &oldBorder));
  ThrowIfFailed(display_->SetPolygonColor(polygonIndex, fillColor, borderColor));
  ThrowIfFailed(display_->DrawPolygon(dc, polygonIndex, 1));
  // Dispatching messages here lets host code run in the middle of this method, including calls
  // back into the control, so no state read earlier can be relied on after it. A quit message only
  // shortens the flash; the old colours are still put back.
  PumpMessagesFor(100);
  // The host may have freed the component or rebuilt its polygons meanwhile.
  if (!display_) return;
  ThrowIfFailed(display_->SetPolygonColor(polygonIndex, oldFill, oldBorder));
  ThrowIfFailed(display_->DrawPolygon(dc, polygonIndex, 1));
}

void CZarvoCtrl::ResetPolyPosition() {
  if (display_) ThrowIfFailed(display_->ResetPolygonPositions(0, viewMapping_));
}

// Only the value is stored and nothing is redrawn; DrawAllPolygons reads it at its next call.
// Out-of-range values are accepted and draw opaque, as IsTransparent shows.
void CZarvoCtrl::SetPolygonsTransparent(float transparent) { transparency_ = transparent; }

void CZarvoCtrl::SortPlaneForJAV() {
  if (display_) ThrowIfFailed(display_->SortPlaneForJAV());
}

void CZarvoCtrl::ShowMaskedPolygon(float value, int Visible) {
  if (display_) ThrowIfFailed(display_->ShowMaskedPolygon(value, Visible));
}
