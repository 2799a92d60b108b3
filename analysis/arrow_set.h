// Arrows drawn as filled model polygons. The host defines arrow models in
// the process-wide ArrowModelList, each an outline in model coordinates with
// the range of values it serves and the scales at the two ends of that
// range; an arrow set turns every arrow (position, direction, value) into a
// world polygon of the model that serves its value, scaled by a length
// interpolated from the value, turned and moved. Invariant: after
// CreateArrows the set holds one polygon per arrow, in the arrows' order,
// or none when there is no model.
#pragma once

#include <cstdint>
#include <vector>

struct ArrowVertex {
  double x = 0, y = 0;
};

struct ArrowScreenPoint {
  int32_t x = 0, y = 0;
};

// A model, or a built polygon (then only the colours, the vertices in world
// coordinates and the screen points mean something).
class CArrowModel {
 public:
  CArrowModel() = default;
  CArrowModel(float start, float end, float minLength, float maxLength)
      : startValue(start), endValue(end), minArrowLength(minLength), maxArrowLength(maxLength) {}
  virtual ~CArrowModel() = default;

  // The scale of an arrow of this value: interpolated over the model's
  // range and extrapolated beyond it; the smaller scale for a range of one
  // value.
  float LengthFor(float value) const;

  float startValue = 0, endValue = 0;
  float minArrowLength = 0, maxArrowLength = 0;
  uint32_t fillColor = 0;  // red in the low byte
  uint32_t outlineColor = 0;
  std::vector<ArrowVertex> vertices;
  std::vector<ArrowScreenPoint> screenPoints;  // empty until placed on a view
};

// The models of the process, in the order of creation.
std::vector<CArrowModel>& ArrowModelList();

// The first model whose range holds the value; 0 when none does, and −1
// when there is no model at all.
int FindArrowModel(float value);
void NewArrowModel(float startValue, float endValue, float minArrowLength, float maxArrowLength);
// These act on the last model and do nothing without one.
void AddVertexToLastArrowModel(float x, float y);
void SetLastArrowModelColors(uint32_t fillColor, uint32_t outlineColor);

class CArrowItem {
 public:
  CArrowItem(float x_, float y_, float angle_, float value_) : x(x_), y(y_), angle(angle_), value(value_) {}
  virtual ~CArrowItem() = default;

  float x, y;
  float angle;  // radians, the direction of the model's x axis
  float value;
};

class CArrowSet {
 public:
  // Empties the arrows and, as every new set does, the process's models.
  CArrowSet();
  virtual ~CArrowSet() = default;
  CArrowSet(const CArrowSet&) = delete;
  CArrowSet& operator=(const CArrowSet&) = delete;

  // Deletes the arrows and polygons, and with includeModels every model.
  void Clear(bool includeModels);
  // The new number of arrows.
  int AddArrow(float value, float angle, float x, float y);
  void SetSizeRange(float min, float max);
  // Rebuilds the polygons from the arrows; false, building none, when
  // there are arrows but no model.
  bool CreateArrows();

  int GetPolygonCount() const { return static_cast<int>(polygons.size()); }
  // Both leave the outputs unchanged for an index they do not hold.
  void GetPolygonInfo(int i, int* vertexCount, float* value, float* angle) const;
  void GetPolygonVertex(int i, int j, float* x, float* y) const;

  float sizeMin = 0, sizeMax = 0;  // kept for the host; nothing reads them
  std::vector<CArrowItem> items;
  std::vector<CArrowModel> polygons;
};
