#include "writers/tab_layer_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/c_locale.h"
#include "writers/mitab_loader.h"
#include "writers/writer_text.h"

using namespace zarvo_mitab;

namespace {

constexpr size_t kMaxCoordSysBytes = 255;
constexpr const char* kDefaultCoordSys = "CoordSys Earth Projection 1, 0";
constexpr int kSolidBrushPattern = 2;

// The writer's reports go to the standard output.
void Report(const std::string& text) { std::fputs(text.c_str(), stdout); }

// The box that a layer's vertices span, or the bounds of a dataset.
struct VertexBox {
  double west = HUGE_VAL;
  double south = HUGE_VAL;
  double east = -HUGE_VAL;
  double north = -HUGE_VAL;
  std::vector<const std::vector<TabVertex>*> vertexLists;  // what the box was made of

  void Add(const std::vector<TabVertex>& vertices) {
    vertexLists.push_back(&vertices);
    for (const TabVertex& v : vertices) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
      west = std::min(west, static_cast<double>(v.x));
      east = std::max(east, static_cast<double>(v.x));
      south = std::min(south, static_cast<double>(v.y));
      north = std::max(north, static_cast<double>(v.y));
    }
  }
  bool Empty() const { return west > east; }
  // The vertices that the bounds do not hold (given either way round).
  size_t CountOutside(const VertexBox& bounds) const {
    const auto [xMin, xMax] = std::minmax(bounds.west, bounds.east);
    const auto [yMin, yMax] = std::minmax(bounds.south, bounds.north);
    size_t outside = 0;
    for (const std::vector<TabVertex>* vertices : vertexLists)
      for (const TabVertex& v : *vertices) outside += v.x < xMin || v.x > xMax || v.y < yMin || v.y > yMax;
    return outside;
  }
};

// Share of the larger side that the automatic bounds leave around the
// vertices, so that the dataset can take features a little beyond them.
constexpr double kAutomaticBoundsMargin = 0.05;

// The bounds given, or, when they are all 0, those of the vertices with a
// margin: the projection's default bounds would move coordinates of other
// projections onto their edges. A layer without vertices keeps the default.
VertexBox DatasetBounds(const TabOutputTarget& target, const VertexBox& vertices) {
  VertexBox bounds;
  bounds.west = target.west;
  bounds.south = target.south;
  bounds.east = target.east;
  bounds.north = target.north;
  const bool allZero = target.west == 0 && target.south == 0 && target.east == 0 && target.north == 0;
  if (!allZero || vertices.Empty()) return bounds;
  const double side = std::max(vertices.east - vertices.west, vertices.north - vertices.south);
  const double margin = side > 0 ? side * kAutomaticBoundsMargin : 1.0;
  bounds.west = vertices.west - margin;
  bounds.south = vertices.south - margin;
  bounds.east = vertices.east + margin;
  bounds.north = vertices.north + margin;
  return bounds;
}

// One dataset being written: created with the layer's own fields and then
// the built-in value fields, closed when the object goes. A module that does
// not load fails the creation like any other cause.
class TabDatasetWriter {
 public:
  TabDatasetWriter(const TabOutputTarget& target, const VertexBox& vertices,
                   const std::vector<TabFieldDef>& layerFields, const std::vector<TabFieldDef>& valueFields,
                   const MitabLoader& loader)
      : mitab_(loader.Functions()), file_(target.file), kind_(target.kind) {
    if (mitab_ == nullptr) {
      Report(FormatC("unable to create %s file %s.\n%s\n", kind_.c_str(), file_.c_str(),
                     loader.Error().c_str()));
      return;
    }
    std::string coordSys(CutUtf8(target.coordSys, kMaxCoordSysBytes));
    if (coordSys.empty()) coordSys = kDefaultCoordSys;
    const VertexBox bounds = DatasetBounds(target, vertices);
    dataset_ = mitab_->mitab_c_create(file_.c_str(), kind_.c_str(), coordSys.c_str(), bounds.north,
                                      bounds.south, bounds.east, bounds.west);
    if (dataset_ == nullptr) {
      Report(FormatC("unable to create %s file %s.\n%s\n", kind_.c_str(), file_.c_str(),
                     mitab_->mitab_c_getlasterrormsg()));
      return;
    }
    if (const size_t outside = vertices.CountOutside(bounds); outside > 0) {
      Report(FormatC("%s file %s: vertices outside the bounds are moved onto them (%zu).\n", kind_.c_str(),
                     file_.c_str(), outside));
    }
    for (const TabFieldDef& field : layerFields) AddField(field);
    for (const TabFieldDef& field : valueFields) AddField(field);
  }

  ~TabDatasetWriter() {
    if (dataset_ == nullptr) return;
    mitab_->mitab_c_close(dataset_);
    if (*mitab_->mitab_c_getlasterrormsg() != '\0') {
      Report(FormatC("unable to write %s file %s.\n%s\n", kind_.c_str(), file_.c_str(),
                     mitab_->mitab_c_getlasterrormsg()));
    }
  }

  TabDatasetWriter(const TabDatasetWriter&) = delete;
  TabDatasetWriter& operator=(const TabDatasetWriter&) = delete;

  bool IsOpen() const { return dataset_ != nullptr; }

  mitab_feature NewFeature(int featureClass) {
    return mitab_->mitab_c_create_feature(dataset_, featureClass);
  }

  void SetPartPoints(mitab_feature feature, int part, const Ring& points) {
    std::vector<double> xs, ys;
    AppendCoordinates(points, xs, ys);
    mitab_->mitab_c_set_points(feature, part, static_cast<int>(points.size()), xs.data(), ys.data());
  }

  // Field i of the record, as "%f" text: the first fields of the dataset take
  // the values, whoever added them.
  void SetValue(mitab_feature feature, int i, float value) {
    mitab_->mitab_c_set_field(feature, i, FormatC("%f", value).c_str());
  }

  void SetPen(mitab_feature feature, int width, int pattern, int color) {
    mitab_->mitab_c_set_pen(feature, width, pattern, color);
  }

  void SetBrush(mitab_feature feature, int color) {
    mitab_->mitab_c_set_brush(feature, color, 0, kSolidBrushPattern, 0);
  }

  // Writes and frees the feature.
  void Write(mitab_feature feature, size_t recordNumber) {
    if (!mitab_->mitab_c_write_feature(dataset_, feature)) {
      Report(FormatC("unable to write record %zu to %s file %s.\n%s\n", recordNumber, kind_.c_str(),
                     file_.c_str(), mitab_->mitab_c_getlasterrormsg()));
    }
    mitab_->mitab_c_destroy_feature(feature);
  }

 private:
  void AddField(const TabFieldDef& field) {
    mitab_->mitab_c_add_field(dataset_, field.name.c_str(), TabFieldTypeCode(field.type), field.width,
                              field.precision, 0, 0);
  }

  const MitabFunctions* mitab_;
  std::string file_;
  std::string kind_;
  mitab_handle dataset_ = nullptr;
};

std::vector<TabFieldDef> ValueFields(std::initializer_list<const char*> names) {
  std::vector<TabFieldDef> fields;
  for (const char* name : names) fields.push_back(*MakeTabFieldDef(name, "double", 10));
  return fields;
}

Ring ToRing(const std::vector<TabVertex>& vertices) {
  Ring ring;
  ring.reserve(vertices.size() + 1);
  for (const TabVertex& v : vertices) ring.push_back({v.x, v.y});
  return ring;
}

// Closed, and clockwise for the outer ring or counter-clockwise for a hole,
// as readers other than MapInfo expect.
Ring RegionRing(const std::vector<TabVertex>& vertices, bool outer) {
  Ring ring = ToRing(vertices);
  CloseRing(ring, TabVerticesEqual);
  if (outer) {
    OrientClockwise(ring);
  } else {
    OrientCounterClockwise(ring);
  }
  return ring;
}

}  // namespace

std::uint32_t ColorRefToMapInfo(std::uint32_t color) {
  return (color & 0x0000FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

bool TabVerticesEqual(const RingPoint& a, const RingPoint& b) {
  return std::abs(a.x - b.x) < 0.00001 && std::abs(a.y - b.y) < 0.00001;
}

void WriteTabLineLayer(const TabLineLayer& layer, const TabOutputTarget& target, const MitabLoader& loader) {
  VertexBox vertices;
  for (const auto& line : layer.lines) vertices.Add(line->vertices);
  TabDatasetWriter output(target, vertices, layer.fields, ValueFields({"value"}), loader);
  if (!output.IsOpen()) return;
  for (size_t i = 0; i < layer.lines.size(); ++i) {
    const TabLineRecord& line = *layer.lines[i];
    mitab_feature feature = output.NewFeature(TABFC_Polyline);
    output.SetPartPoints(feature, 0, ToRing(line.vertices));
    output.SetValue(feature, 0, line.level);
    output.SetPen(feature, line.penWidth, line.penPattern, static_cast<int>(ColorRefToMapInfo(line.color)));
    output.Write(feature, i);
  }
}

void WriteTabPolygonLayer(const TabPolygonLayer& layer, const TabOutputTarget& target,
                          const MitabLoader& loader) {
  VertexBox vertices;
  for (const auto& polygon : layer.polygons) vertices.Add(polygon->vertices);
  TabDatasetWriter output(target, vertices, layer.fields, ValueFields({"minValue", "maxValue"}), loader);
  if (!output.IsOpen()) return;
  const TabPolygonList& polygons = layer.polygons;
  for (size_t i = 0; i < polygons.size(); ++i) {
    const TabPolygonRecord& polygon = *polygons[i];
    if (polygon.vertices.empty()) continue;
    mitab_feature feature = output.NewFeature(TABFC_Region);
    output.SetPartPoints(feature, 0, RegionRing(polygon.vertices, true));
    int part = 1;
    for (int hole : polygon.holes) {
      if (hole < 0 || static_cast<size_t>(hole) >= polygons.size()) continue;
      const std::vector<TabVertex>& holeVertices = polygons[static_cast<size_t>(hole)]->vertices;
      if (holeVertices.empty()) continue;
      output.SetPartPoints(feature, part++, RegionRing(holeVertices, false));
    }
    output.SetValue(feature, 0, polygon.rangeMin);
    output.SetValue(feature, 1, polygon.rangeMax);
    const int color = static_cast<int>(ColorRefToMapInfo(polygon.color));
    output.SetPen(feature, polygon.penWidth, polygon.penPattern, color);
    output.SetBrush(feature, color);
    output.Write(feature, i);
  }
}
