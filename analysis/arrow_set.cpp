/*
 * Turns arrows into world polygons by scaling, turning and moving the outline of a model chosen by
 * value. The models live in one list shared by all sets, and constructing a set empties it, so the
 * host creates the set first, then each model with its vertices and colours, then the arrows, and
 * calls CreateArrows last. Later changes to arrows or models reach the polygons only through
 * another CreateArrows.
 */
#include "analysis/arrow_set.h"

#include <cmath>

#include "core/numeric_helpers.h"

float CArrowModel::LengthFor(float value) const {
  if (startValue == endValue) return minArrowLength;
  // Not clamped: with range 0 to 10 and lengths 1 to 3, value 5 gives 2 and value 15 gives 4.
  return minArrowLength + (maxArrowLength - minArrowLength) / (endValue - startValue) * (value - startValue);
}

std::vector<CArrowModel>& ArrowModelList() {
  static std::vector<CArrowModel> models;
  return models;
}

int FindArrowModel(float value) {
  const std::vector<CArrowModel>& models = ArrowModelList();
  if (models.empty()) return -1;
  // Both ends are inclusive, so with ranges 0 to 10 and 10 to 20 the value 10 picks index 0.
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i].startValue <= value && value <= models[i].endValue) return static_cast<int>(i);
  return 0;
}

void NewArrowModel(float startValue, float endValue, float minArrowLength, float maxArrowLength) {
  // Growing the list may move the models, so references to its elements must not be kept across
  // this call.
  ArrowModelList().emplace_back(startValue, endValue, minArrowLength, maxArrowLength);
}

void AddVertexToLastArrowModel(float x, float y) {
  if (!ArrowModelList().empty()) ArrowModelList().back().vertices.push_back({x, y});
}

void SetLastArrowModelColors(uint32_t fillColor, uint32_t outlineColor) {
  if (ArrowModelList().empty()) return;
  ArrowModelList().back().fillColor = fillColor;
  ArrowModelList().back().outlineColor = outlineColor;
}

CArrowSet::CArrowSet() { Clear(true); }

void CArrowSet::Clear(bool includeModels) {
  sizeMin = 3.4028235e38f;
  sizeMax = 1.1754944e-38f;
  items.clear();
  polygons.clear();
  if (includeModels) ArrowModelList().clear();
}

int CArrowSet::AddArrow(float value, float angle, float x, float y) {
  items.emplace_back(x, y, angle, value);
  return static_cast<int>(items.size());
}

void CArrowSet::SetSizeRange(float min, float max) {
  sizeMin = min;
  sizeMax = max;
}

bool CArrowSet::CreateArrows() {
  polygons.clear();
  if (ArrowModelList().empty()) return items.empty();
  for (const CArrowItem& arrow : items) {
    // The index cannot be -1 here, since an empty list has already returned.
    const CArrowModel& model = ArrowModelList()[static_cast<size_t>(FindArrowModel(arrow.value))];
    const double length = model.LengthFor(arrow.value);
    CArrowModel polygon;
    polygon.fillColor = model.fillColor;
    polygon.outlineColor = model.outlineColor;
    for (const ArrowVertex& v : model.vertices) {
      const float vx = static_cast<float>(v.x), vy = static_cast<float>(v.y);
      const double r = PointDistance(0, 0, vx, vy, true);
      const double a = static_cast<double>(DirectionAngle(0, 0, vx, vy)) + arrow.angle;
      // With r 1, length 2 and a 0, an arrow at (5, 5) gets the vertex (7, 5).
      polygon.vertices.push_back({r * length * std::cos(a) + arrow.x, r * length * std::sin(a) + arrow.y});
    }
    polygons.push_back(std::move(polygon));
  }
  return true;
}

void CArrowSet::GetPolygonInfo(int i, int* vertexCount, float* value, float* angle) const {
  // Value and angle come from the arrow, not the polygon, so the index must also lie within items,
  // which may have changed since the build.
  if (i < 0 || i >= GetPolygonCount() || static_cast<size_t>(i) >= items.size()) return;
  *vertexCount = static_cast<int>(polygons[static_cast<size_t>(i)].vertices.size());
  *value = items[static_cast<size_t>(i)].value;
  *angle = items[static_cast<size_t>(i)].angle;
}

void CArrowSet::GetPolygonVertex(int i, int j, float* x, float* y) const {
  if (i < 0 || i >= GetPolygonCount()) return;
  const std::vector<ArrowVertex>& vertices = polygons[static_cast<size_t>(i)].vertices;
  if (j < 0 || static_cast<size_t>(j) >= vertices.size()) return;
  *x = static_cast<float>(vertices[static_cast<size_t>(j)].x);
  *y = static_cast<float>(vertices[static_cast<size_t>(j)].y);
}
