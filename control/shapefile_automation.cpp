// Shapefile output: a layer opened with a kind keyword, fields of the host's
// own, and the write operations that fill the layer from the engine's lines,
// the stream lines and their heads, the display component's polygons, the
// arrows or the cut lines, and close it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/stream_line_field.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "writers/shape_layer_writer.h"

namespace {

// A record's attribute text is cut here at its end, so the values of the last fields are the first
// to lose characters.
constexpr size_t kRecordTextLimit = 255;
// Applied by CrShACt to the names and types of the appended fields; CreateShapeFile passes them on
// uncut.
constexpr size_t kAppendedTextLimit = 99;

std::string Record(std::string text) {
  if (text.size() > kRecordTextLimit) text.resize(kRecordTextLimit);
  return text;
}

// A field's decimals are a third of its width in whole numbers: a width of 10 gives 3 decimals, a
// width of 2 gives none. A limit of std::string::npos keeps the name and type whole.
void AddAppendedFields(CShapeLayerWriter& writer, const std::vector<AppendedFieldDef>& fields, size_t limit) {
  for (const AppendedFieldDef& f : fields)
    writer.AddField(std::string_view(f.name).substr(0, limit), std::string_view(f.type).substr(0, limit),
                    f.width, f.width / 3);
}

// "%f" of values in the C locale, printed once for each value: a layer's
// records repeat a few levels, and printing them anew for each record took
// about a tenth of the layer's time. Values are told apart by their bits,
// which tells -0 from 0 as printing does.
class RealTexts {
 public:
  // The reference points into the table and holds only until the next call, because that call may
  // empty the table. Copy the text before asking for another value.
  const std::string& Of(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    auto known = texts_.find(bits);
    if (known != texts_.end()) return known->second;
    // A full table is emptied as a whole, which bounds its memory; values still in use are simply
    // printed again.
    if (texts_.size() >= kMostTexts) texts_.clear();
    return texts_.emplace(bits, FormatC("%f", value)).first->second;
  }

 private:
  static constexpr size_t kMostTexts = 4096;
  std::unordered_map<uint64_t, std::string> texts_;
};

// The attribute text "%f,%f,%d" of a band or level and a record number.
std::string ValueRecord(RealTexts& texts, double low, double high, int k) {
  // The text of low is copied before high is asked for, since the second call to Of may clear the
  // table that holds the first. A low of 1, a high of 2 and k = 7 give "1.000000,2.000000,7".
  std::string text = texts.Of(low);
  text += ',';
  text += texts.Of(high);
  text += ',';
  text += std::to_string(k);
  return Record(std::move(text));
}

// Polygons with a value strictly inside their band are written; all of
// them without selection values.
bool IsPolygonSelected(const std::vector<float>& values, float low, float high) {
  if (values.empty()) return true;
  for (float v : values)
    if ((low < v && v < high) || (high < v && v < low)) return true;
  return false;
}

}  // namespace

// The old writer is destroyed before the new one is made, so the two never exist at the same time,
// even for the same path. The appended fields of the previous layer are dropped too, so
// AddAppendedField has to be called after this method.
void CZarvoCtrl::InitializeSHPFile(BSTR* Path, BSTR* SHPType) {
  shapeWriter_.reset();
  shapeWriter_ = std::make_unique<CShapeLayerWriter>(BstrView(*Path), BstrView(*SHPType));
  lineAppendedFields.clear();
  polygonAppendedFields.clear();
}

void CZarvoCtrl::AddDBField(BSTR* Name, BSTR* DataType, int ByteLength) {
  if (shapeWriter_) shapeWriter_->AddField(BstrView(*Name), BstrView(*DataType), ByteLength, 10);
}

// The definitions wait in the control until the layer is created, where they are added behind the
// fixed value fields. A kind other than "line" or "polygon", in any case of letters, is ignored
// without a message.
void CZarvoCtrl::AddAppendedField(BSTR* SHPType, BSTR* FieldName, BSTR* FieldType, int CharLength) {
  const std::string_view kind = BstrView(*SHPType);
  AppendedFieldDef field{BstrToString(*FieldName), BstrToString(*FieldType), CharLength};
  if (EqualsIgnoringCase(kind, "line"))
    lineAppendedFields.push_back(std::move(field));
  else if (EqualsIgnoringCase(kind, "polygon"))
    polygonAppendedFields.push_back(std::move(field));
}

// The selection values are held by the writer: they go when it goes, and without a writer both
// this call and the adding of values do nothing.
void CZarvoCtrl::ClearSelectPolygonForShp() {
  if (shapeWriter_) shapeWriter_->SelectedValues().clear();
}

void CZarvoCtrl::AddSelectedPlygnValueListForShp(float value) {
  if (shapeWriter_) shapeWriter_->SelectedValues().push_back(value);
}

// Adds the fixed fields, then the host's appended ones, and only then writes the records. The
// shape type picks both the list of appended fields and the write operation. The writer is used up
// on the way, so a second call needs InitializeSHPFile again.
void CZarvoCtrl::CreateShapeFile() {
  if (!shapeWriter_) {
    AfxMessageBox("Not Initialized yet!");
    return;
  }
  CShapeLayerWriter& writer = *shapeWriter_;
  const int kind = writer.LayerKind();
  if (kind == kLayerKindVectorLineWithValue) {
    // The order of the names matches the record text of the segments: u, v, their speed, then the
    // number for IDNo.
    for (const char* name : {"speedX", "speedY", "speed"}) writer.AddField(name, "float", 15, 5);
  } else if (kind == kLayerKindArrow) {
    // WriteArrowsToShp prints the value, the angle and the polygon's index in this same order.
    for (const char* name : {"speed", "angle"}) writer.AddField(name, "float", 15, 5);
  } else {
    for (const char* name : {"MinValue", "MaxValue"}) writer.AddField(name, "float", 15, 5);
  }
  writer.AddField("IDNo", "integer", 10, 0);
  // Without a shape type no records are written, but the writer is still given up below.
  if (!writer.ShapeType()) {
    AfxMessageBox("typeerror");
  } else if (*writer.ShapeType() == SHPT_ARC) {
    AddAppendedFields(writer, lineAppendedFields, std::string::npos);
    WriteLinesToShp(writer);
  } else {
    AddAppendedFields(writer, polygonAppendedFields, std::string::npos);
    WritePolygonsToShp(writer);
  }
  shapeWriter_.reset();
}

// The two stream line kinds take their data through the control's vector line getters, so they
// need no engine here. The other line layers hold the engine's contour lines, one record for each
// line.
void CZarvoCtrl::WriteLinesToShp(CShapeLayerWriter& writer) {
  if (writer.LayerKind() == kLayerKindVectorLine || writer.LayerKind() == kLayerKindVectorLineWithValue) {
    WriteStreamLinesToShp(writer, writer.LayerKind() == kLayerKindVectorLineWithValue);
    WriteStreamArrowHeadsToShp(writer);
    return;
  }
  if (!engine_) return;
  int k = 0;
  RealTexts levels;
  for (const CContourLine& line : engine_->lines) {
    writer.ReserveVertices(line.points.size());
    for (const LinePoint& p : line.points) writer.AddVertex(false, p.x, p.y);
    // A line has one level, which fills both value fields: the first line, at level 2.5, gives
    // "2.500000,2.500000,0".
    writer.WriteLine(',', ValueRecord(levels, line.level, line.level, k++));
  }
}

// With inSegments, each pair of neighbouring points becomes a record of its own, so a line of 5
// points gives 4 records; otherwise the whole line is one record with zeros as values. The numbers
// in k run on from line to line.
void CZarvoCtrl::WriteStreamLinesToShp(CShapeLayerWriter& writer, bool inSegments) {
  int lines = 0, k = 0;
  GetVectorLineCount(&lines);
  for (int i = 0; i < lines; ++i) {
    int points = 0;
    GetVectorLinePointCount(i, &points);
    float px = 0, py = 0;
    for (int j = 0; j < points; ++j) {
      float x = 0, y = 0, u = 0, v = 0;
      GetVectorLinePointPosAndValue(i, j, &x, &y, &u, &v);
      if (!inSegments) {
        writer.AddVertex(false, x, y);
      } else if (j > 0) {
        // The segment runs from the current point back to the one before, and carries the current
        // point's vector: u = 3 and v = 4 give a speed of 5.
        writer.AddVertex(false, x, y);
        writer.AddVertex(false, px, py);
        writer.WriteLine(',', Record(FormatC("%f,%f,%f,%d", u, v, std::sqrt(u * u + v * v), k++)));
      }
      px = x, py = y;
    }
    if (!inSegments) writer.WriteLine(',', Record(FormatC("%f,%f,%d", 0.0, 0.0, k++)));
  }
}

// Each head is two strokes from the same tip, written as two records that are numbered from 1,
// apart from the numbers of the lines.
void CZarvoCtrl::WriteStreamArrowHeadsToShp(CShapeLayerWriter& writer) {
  const CStreamLineField& field = GlobalStreamLineField();
  // This also guards the loop below, whose step is this distance: a step of 0 would never end.
  if (field.DistBetweenArrows <= 0) return;
  // Without a length of its own, a head takes 2.5 percent of the shorter side of the field: 2 for
  // a field of 200 by 80.
  const double length = field.shpHeadLength > 0
                            ? field.shpHeadLength
                            : 0.025 * std::min(field.xmax - field.xmin, field.ymax - field.ymin);
  // Degrees to radians: 30 becomes about 0.5236.
  const double h = field.lineHeadAngle * 0.017453292519444445;
  int lines = 0, a = 1;
  GetVectorLineCount(&lines);
  for (int i = 0; i < lines; ++i) {
    int points = 0;
    GetVectorLinePointCount(i, &points);
    // Starting at the first full distance keeps j - 1 a valid index. With a distance of 5 and 12
    // points, heads stand at points 5 and 10.
    for (int j = field.DistBetweenArrows; j < points; j += field.DistBetweenArrows) {
      float x = 0, y = 0, u = 0, v = 0, qx = 0, qy = 0, qu = 0, qv = 0;
      GetVectorLinePointPosAndValue(i, j, &x, &y, &u, &v);
      GetVectorLinePointPosAndValue(i, j - 1, &qx, &qy, &qu, &qv);
      const double d = DirectionAngle(x, y, qx, qy);
      const double speed = std::sqrt(u * u + v * v);
      for (const double side : {d + h, d - h}) {
        writer.AddVertex(false, x, y);
        writer.AddVertex(false, x + length * std::cos(side), y + length * std::sin(side));
        writer.WriteLine(',', Record(FormatC("%f,%f,%f,%d", u, v, speed, a++)));
      }
    }
  }
}

void CZarvoCtrl::WriteArrowsToShp(CShapeLayerWriter& writer) {
  for (int i = 0; i < arrowSet_.GetPolygonCount(); ++i) {
    int vertices = 0;
    float value = 0, angle = 0;
    arrowSet_.GetPolygonInfo(i, &vertices, &value, &angle);
    for (int j = 0; j < vertices; ++j) {
      float x = 0, y = 0;
      arrowSet_.GetPolygonVertex(i, j, &x, &y);
      writer.AddVertex(false, x, y);
    }
    writer.ClearHoles();
    writer.WritePolygon(',', Record(FormatC("%f,%f,%d", value, angle, i)));
  }
}

void CZarvoCtrl::WritePolygonsToShp(CShapeLayerWriter& writer) {
  if (writer.LayerKind() == kLayerKindArrow) {
    WriteArrowsToShp(writer);
    return;
  }
  int count = 0;
  GetPolygonCount(&count);
  // A negative count becomes 0, because the cast to size_t would turn it into a huge number of
  // vertices.
  auto pointCount = [&](int polygon) {
    int points = 0;
    float low = 0, high = 0, without = 0, with = 0;
    GetPolygonPointCountValueArea(polygon, &points, &low, &high, &without, &with);
    return points > 0 ? static_cast<size_t>(points) : size_t{0};
  };
  auto ring = [&](int polygon, bool hole) {
    const size_t points = pointCount(polygon);
    for (size_t i = 0; i < points; ++i) {
      float x = 0, y = 0;
      GetPolygonPointXY(polygon, static_cast<int>(i), &x, &y);
      writer.AddVertex(hole, x, y);
    }
  };
  std::vector<int> holeRings;
  RealTexts values;
  int k = 0;
  for (int p = 0; p < count; ++p) {
    int points = 0;
    float low = 0, high = 0, without = 0, with = 0;
    GetPolygonPointCountValueArea(p, &points, &low, &high, &without, &with);
    // A polygon left out takes no number, so the records written are numbered from 0 without gaps.
    if (!IsPolygonSelected(writer.SelectedValues(), low, high)) continue;
    const std::string text = ValueRecord(values, low, high, k++);
    int holes = 0;
    GetPolygonHoleCount(p, &holes);
    // A negative hole count is taken as none, since as a vector size it would be enormous.
    holeRings.assign(static_cast<size_t>(std::max(holes, 0)), -1);
    // The record's room at once, a closing vertex for each hole included,
    // so that a record of millions of vertices is never copied to grow.
    size_t vertices = pointCount(p) + holeRings.size();
    for (int h = 0; h < holes; ++h) {
      GetPolygonIndexFromHoleIndex(p, h, &holeRings[static_cast<size_t>(h)]);
      vertices += pointCount(holeRings[static_cast<size_t>(h)]);
    }
    writer.ReserveVertices(vertices);
    // The order matters: the outer ring, then ClearHoles before any hole vertex is added, then
    // each hole ended by its own CloseHole so that neighbouring rings stay apart.
    ring(p, false);
    writer.ClearHoles();
    for (const int q : holeRings) {
      ring(q, true);
      writer.CloseHole();
    }
    writer.WritePolygon(',', text);
  }
}

// Writes the display component's cut lines as level records. Unlike CreateShapeFile it uses the
// same value fields for every layer kind and takes only the appended fields meant for lines.
// Without a display the layer gets its fields but no records.
void CZarvoCtrl::CrShACt() {
  if (!shapeWriter_) {
    AfxMessageBox("Not Initialized yet!");
    return;
  }
  CShapeLayerWriter& writer = *shapeWriter_;
  for (const char* name : {"MinValue", "MaxValue"}) writer.AddField(name, "float", 15, 5);
  writer.AddField("IDNo", "integer", 10, 0);
  AddAppendedFields(writer, lineAppendedFields, kAppendedTextLimit);
  if (!writer.ShapeType()) {
    AfxMessageBox("typeerror");
  } else if (display_) {
    int count = 0;
    ThrowIfFailed(display_->GetCutLineCount(&count));
    for (int j = 0; j < count; ++j) {
      double level = 0;
      int points = 0;
      ThrowIfFailed(display_->GetCutLineInfo(j, &level, &points));
      for (int i = 0; i < points; ++i) {
        double x = 0, y = 0;
        ThrowIfFailed(display_->GetCutLinePoint(j, i, &x, &y));
        writer.AddVertex(false, x, y);
      }
      writer.WriteLine(',', Record(FormatC("%f,%f,%d", level, level, j)));
    }
  }
  shapeWriter_.reset();
}
