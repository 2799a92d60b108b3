// The host's view, drawing and colour calls, forwarded to every live group
// instance, and the shapefile output of the master's merged lines. The view
// and colour settings are also kept: a calculation brings the instances it
// makes up to them, so a host may set them before or after calculating.
#include "platform/com/bstr.h"
#include "plus/zarvoplus_ctrl.h"

void CZarvoPlusCtrl::SetDefaultPositionValus(int Width, int Height, float xMin, float xMax, float yMin,
                                             float yMax) {
  settings_.view = {Width, Height, xMin, xMax, yMin, yMax};
  InstanceCall call(*this);
  ForEachInstance([&](CDZarvo& g) { g.SetDefaultPositionValus(Width, Height, xMin, xMax, yMin, yMax); });
}

void CZarvoPlusCtrl::DrawContours(int dc) {
  InstanceCall call(*this);
  ForEachInstance([&](CDZarvo& g) {
    g.ResetContourPosition();
    g.DrawContours(dc);
  });
}

void CZarvoPlusCtrl::ClearColorClass() {
  settings_.colorClassCleared = true;
  settings_.colorElements.clear();
  InstanceCall call(*this);
  ForEachInstance([](CDZarvo& g) { g.ClearColorClass(); });
}

void CZarvoPlusCtrl::AddNewElementToColorClass(int RGB) {
  settings_.colorElements.push_back(RGB);
  InstanceCall call(*this);
  ForEachInstance([&](CDZarvo& g) { g.AddNewElementToColorClass(RGB); });
}

void CZarvoPlusCtrl::ResetContoursColor() {
  settings_.contoursColored = true;
  InstanceCall call(*this);
  ForEachInstance([](CDZarvo& g) { g.ResetContoursColor(); });
}

// A new instance gets the host's view mapping (zeros until the host sets
// one) and the colour class as the host left it.
void CZarvoPlusCtrl::BringUpToSettings(CDZarvo& instance) {
  const ForwardedSettings& s = settings_;
  instance.SetDefaultPositionValus(s.view.width, s.view.height, s.view.x1, s.view.x2, s.view.y1, s.view.y2);
  if (s.colorClassCleared) instance.ClearColorClass();
  for (int colour : s.colorElements) instance.AddNewElementToColorClass(colour);
}

// Lines of a new calculation are coloured when the host asked for colours.
void CZarvoPlusCtrl::ColorNewContours(CDZarvo& instance) {
  if (settings_.contoursColored) instance.ResetContoursColor();
}

void CZarvoPlusCtrl::LineToSHP(const BSTR& SHPPath) {
  if (!master_) return;
  struct OwnedBstr {
    BSTR text;
    ~OwnedBstr() { SysFreeString(text); }
  } path{SysAllocString(BstrView(SHPPath))}, type{SysAllocString("line")};
  InstanceCall call(*this);
  master_->InitializeSHPFile(&path.text, &type.text);
  master_->CreateShapeFile();
}
