// One ESRI shapefile layer (.shp, .shx and a UTF-8 .dbf with its .cpg),
// written record by record through shapelib. The writer knows nothing of
// contours: callers feed it vertices and one attribute text per record.
#pragma once

#include <shapefil.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writers/shape_record.h"

// Layer-kind codes of the kind keywords. "polygon" and unknown keywords both
// have kLayerKindNone: tell them apart by ShapeType().
constexpr int kLayerKindNone = -1;
constexpr int kLayerKindVectorLine = 0;
constexpr int kLayerKindArrow = 1;
constexpr int kLayerKindVectorLineWithValue = 2;
constexpr int kLayerKindLine = 3;

// Field types, the values of shapelib's FTString, FTInteger and FTDouble.
constexpr int kShpFieldText = 0;
constexpr int kShpFieldInteger = 1;
constexpr int kShpFieldReal = 2;

struct ShpFieldDef {
  std::string name;
  int type;
  int width;
  int decimals;  // 0 for text and integer fields
};

class CShapeLayerWriter {
 public:
  // path: the file name without extension; kind: "line", "polygon",
  // "vectorlineWithValue", "vectorline" or "arrow", in any case. The files are
  // created at once; when they cannot be, a message is shown and the writer
  // writes nothing.
  CShapeLayerWriter(std::string_view path, std::string_view kind);
  virtual ~CShapeLayerWriter();
  CShapeLayerWriter(const CShapeLayerWriter&) = delete;
  CShapeLayerWriter& operator=(const CShapeLayerWriter&) = delete;

  // typeText "string", "integer" or "float" in any case; decimals count for
  // "float" only. Fields must come before the first record. A field that the
  // table refuses at the first record is dropped, and the tokens of the
  // other fields keep their positions.
  void AddField(std::string_view name, std::string_view typeText, int width, int decimals);

  // A caller builds a line with AddVertex(false, ...) and WriteLine; a polygon
  // with its outer ring through AddVertex(false, ...), ClearHoles, each hole
  // through AddVertex(true, ...) and CloseHole, then WritePolygon. WriteLine
  // writes the first ring alone; both end the record.
  void AddVertex(bool toHole, double x, double y);
  // Room for count more vertices of the record being built, and for the one
  // that closes its outer ring, when the caller knows how many it adds.
  void ReserveVertices(size_t count);
  void CloseHole();
  void ClearHoles();
  // The attribute text holds one token per field, split at delimiter.
  void WriteLine(char delimiter, std::string_view attributes);
  void WritePolygon(char delimiter, std::string_view attributes);

  int LayerKind() const { return layerKind_; }
  // SHPT_ARC or SHPT_POLYGON; none for an unknown keyword.
  std::optional<int> ShapeType() const { return shapeType_; }
  bool IsOpen() const { return shp_ != nullptr; }
  const std::vector<ShpFieldDef>& Fields() const { return fields_; }
  // Polygon selection values that the control's polygon output keeps here.
  std::vector<float>& SelectedValues() { return selectedValues_; }

 private:
  struct ShpCloser {
    void operator()(SHPInfo* shp) const { SHPClose(shp); }
  };
  struct DbfCloser {
    void operator()(DBFInfo* dbf) const { DBFClose(dbf); }
  };

  void OpenShapeLayer(std::string_view path, std::string_view kind);
  void WriteFieldDefinitions();
  void WriteRecord(char delimiter, std::string_view attributes);
  void StopAfterFailedShape();
  void WriteAttributeString(char delimiter, std::string_view attributes);

  int layerKind_ = kLayerKindNone;
  std::optional<int> shapeType_;
  std::unique_ptr<SHPInfo, ShpCloser> shp_;
  std::unique_ptr<DBFInfo, DbfCloser> dbf_;
  bool fieldsWritten_ = false;
  std::vector<ShpFieldDef> fields_;
  // For each field of the table, the position of its token in a record's
  // text: the position at which its field was added.
  std::vector<size_t> fieldTokens_;
  std::vector<float> selectedValues_;
  // The record being built; none for an unknown kind keyword.
  std::optional<CShapeRecord> record_;
};
