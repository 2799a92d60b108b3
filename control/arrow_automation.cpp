// Arrows drawn by model: the process's arrow models, the control's arrows
// (by value, by length, by vector components or sampled from the vector
// field), their polygons placed on the view, and their drawing.
#include <cmath>

#include "analysis/arrow_set.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/framework/message_box.h"

void CZarvoCtrl::ClearArrowModel() { ArrowModelList().clear(); }

void CZarvoCtrl::AddArrowModelVertex(float x, float y) { AddVertexToLastArrowModel(x, y); }

void CZarvoCtrl::SetArrowModelColor(int fillColor, int OutlineColor) {
  SetLastArrowModelColors(static_cast<uint32_t>(fillColor), static_cast<uint32_t>(OutlineColor));
}

void CZarvoCtrl::NewArrowModel(float startValue, float endValue, float minArrowLength, float maxArrowLength) {
  ::NewArrowModel(startValue, endValue, minArrowLength, maxArrowLength);
}

// Shares one range with SetArrowLenRangeForSHP: both end in arrowSet_.SetSizeRange, so there is no
// separate range for shapefile arrows.
void CZarvoCtrl::SetArrowSizeRange(float minSize, float maxSize) { arrowSet_.SetSizeRange(minSize, maxSize); }

void CZarvoCtrl::SetArrowLenRangeForSHP(float minLen, float maxLen) {
  arrowSet_.SetSizeRange(minLen, maxLen);
}

void CZarvoCtrl::AddNewArrowProperties(float value, float angle, float x, float y) {
  arrowSet_.AddArrow(value, angle, x, y);
}

void CZarvoCtrl::AddNewDirectArrow1(float length, float radians, float x, float y) {
  AddNewArrowProperties(length, radians, x, y);
}

// The components become a length and a direction seen from the origin: u = 3 and v = 4 give length
// 5. That length then goes in as the arrow's value.
void CZarvoCtrl::AddNewDirectArrow2(float u, float v, float x, float y) {
  AddNewDirectArrow1(std::sqrt(u * u + v * v), DirectionAngle(0, 0, u, v), x, y);
}

void CZarvoCtrl::AddNewArrowForSHP(float x, float y) {
  float speed = 0, direction = 0;
  // Where the field gives no arrow for the point, nothing is added and the host is not told.
  if (FieldArrowAt(x, y, &speed, &direction)) AddNewArrowProperties(speed, direction, x, y);
}

// Only 1 passes true; other values, -1 included, pass false.
void CZarvoCtrl::ClearArrows(int IncludeModel) { arrowSet_.Clear(IncludeModel == 1); }

void CZarvoCtrl::InitializeDrawDirectArrows() { arrowSet_.Clear(false); }

void CZarvoCtrl::CreateAllArrows() {
  if (!arrowSet_.CreateArrows()) {
    AfxMessageBox("CreateAllArrows: there is no arrow model, so no arrow was built.");
    return;
  }
  // Without a display component there is no view to place them on.
  if (!display_) return;
  // The pixels are worked out and stored here, and DrawArrowsByModel only reads them, so arrows
  // follow a change of view only after their screen points are built again.
  for (CArrowModel& polygon : arrowSet_.polygons)
    for (const ArrowVertex& v : polygon.vertices) {
      ArrowScreenPoint p;
      GetScrPosFromRealPos(static_cast<float>(v.x), static_cast<float>(v.y), &p.x, &p.y);
      polygon.screenPoints.push_back(p);
    }
}

void CZarvoCtrl::DrawArrowsByModel(int hdc) {
  for (const CArrowModel& polygon : arrowSet_.polygons) {
    // Polygons built while there was no display component have no screen points and are passed
    // over.
    if (polygon.screenPoints.empty()) continue;
    std::vector<POINT> points;
    for (const ArrowScreenPoint& p : polygon.screenPoints) points.push_back({p.x, p.y});
    const int n = static_cast<int>(points.size());
    const HBRUSH brush = CreateSolidBrush(polygon.fillColor);
    const HRGN region = CreatePolygonRgn(points.data(), n, ALTERNATE);
    FillRgn(hdc, region, brush);
    const HPEN pen = CreatePen(PS_SOLID, 1, polygon.outlineColor);
    const HGDIOBJ old = SelectObject(hdc, pen);
    // The region closes its shape by itself, but Polyline does not join the last point to the
    // first: the outline is closed only when the last vertex repeats the first.
    Polyline(hdc, points.data(), n);
    // A pen must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(hdc, old);
    DeleteObject(pen);
    DeleteObject(region);
    DeleteObject(brush);
  }
}

void CZarvoCtrl::testx(BSTR* Path) {
  InitializeDrawDirectArrows();
  SetDefaultPositionValus(100, 100, 0, 100, 0, 100);
  AddNewDirectArrow1(19, 0, 10, 20);
  AddNewDirectArrow2(28, 2.1f, 30, 15);
  CreateAllArrows();
  AfxMessageBox("Zarvo");
}
