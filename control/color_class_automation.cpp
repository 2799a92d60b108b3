// The colour class through automation, and the colouring of lines and
// polygons by it.
#include "contour/grid_contour.h"
#include "control/color_class.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"

void CZarvoCtrl::SetDefaultZValueRange(float MinValue, float MaxValue) {
  colorClass_->SetRange(MinValue, MaxValue);
}

void CZarvoCtrl::ClearAllDefaultColorElements() {}

// A ramp that is already built does not take up the new colour: GetColor builds only while there
// are no breaks, so the colour shows after the next SetRange or Build.
void CZarvoCtrl::AddNewElementToColorClass(int ColorElement) { colorClass_->AddColor(ColorElement); }

int CZarvoCtrl::GetValueColorInColorClass(float value) { return colorClass_->GetColor(value); }

void CZarvoCtrl::ClearColorClass() {
  // A low end above the high end makes HasRange false, so the next colouring of lines or polygons
  // takes its range from the data.
  SetDefaultZValueRange(0, -1);
  colorClass_->Clear(true, true, true);
}

void CZarvoCtrl::ApplyColorClassToLines(bool afterCut) {
  int n = 0;
  if (afterCut)
    GetLineCountAfterCut(&n);
  else
    GetLineCount(&n);
  auto valueOf = [&](int i) {
    float value = 0;
    if (afterCut) {
      int points = 0;
      GetCtrlPntCountAndValueAfterCut(i, &points, &value);
    } else {
      GetLineValue(i, &value);
    }
    return value;
  };
  if (!colorClass_->HasRange()) {
    // The start values lie the wrong way round on purpose: with no lines lo stays above hi and the
    // class still has no range. Lines that all share one level give lo equal to hi, which is no
    // range either, and GetColor then answers 0 for them.
    double lo = 2147483648.0, hi = -2147483648.0;
    for (int i = 0; i < n; ++i) {
      lo = MinDouble(lo, valueOf(i));
      hi = MaxDouble(hi, valueOf(i));
    }
    // The range found stays in the class, so later colourings, of polygons too, use it until it is
    // set anew or cleared.
    SetDefaultZValueRange(static_cast<float>(lo), static_cast<float>(hi));
  }
  colorClass_->Build();
  for (int i = 0; i < n; ++i) {
    const int colour = colorClass_->GetColor(valueOf(i));
    if (afterCut)
      SetLineColorAfterCut(i, colour);
    else
      SetLineColor(i, colour);
  }
}

void CZarvoCtrl::ApplyColorClassToPolygons(int borderColor, bool afterCut) {
  int n = 0;
  if (afterCut)
    GetPolygonCountAfterCut(&n);
  else
    GetPolygonCount(&n);
  auto bandOf = [&](int i, float* low, float* high) {
    int points = 0;
    float without = 0, with = 0;
    if (afterCut)
      GetPolygonPntCountValueAfterCut(i, &points, low, high);
    else
      GetPolygonPointCountValueArea(i, &points, low, high, &without, &with);
  };
  if (!colorClass_->HasRange()) {
    double lo = 2147483648.0, hi = -2147483648.0;
    for (int i = 0; i < n; ++i) {
      float low = 0, high = 0;
      bandOf(i, &low, &high);
      lo = MinDouble(lo, low);
      hi = MaxDouble(hi, high);
    }
    SetDefaultZValueRange(static_cast<float>(lo), static_cast<float>(hi));
  }
  colorClass_->Build();
  for (int i = 0; i < n; ++i) {
    float low = 0, high = 0;
    bandOf(i, &low, &high);
    // The lower bound alone picks the fill. With white and black over 0 to 20, the band 10 to 20
    // gets 127 in each channel, halfway down the ramp.
    const int fill = colorClass_->GetColor(low);
    // A negative border colour means the border takes the fill; 0 is a real colour, black.
    const int border = borderColor >= 0 ? borderColor : fill;
    if (afterCut)
      ResetOnePolygonColorAfterCut(i, fill, border);
    else
      ResetOnePolygonColor(i, fill, border);
  }
}

void CZarvoCtrl::ResetContoursColor() { ApplyColorClassToLines(false); }

void CZarvoCtrl::ResetContoursColorAfterCut() { ApplyColorClassToLines(true); }

void CZarvoCtrl::ResetPolygonsColor(int borderColor) { ApplyColorClassToPolygons(borderColor, false); }

void CZarvoCtrl::ResetPolygonsColorAfterCut(int borderColor) { ApplyColorClassToPolygons(borderColor, true); }
