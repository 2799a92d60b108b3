#include "writers/shape_layer_writer.h"

#include <malloc.h>

#include <cstdio>

#include "platform/framework/message_box.h"
#include "writers/attribute_tokens.h"
#include "writers/positional_file_hooks.h"
#include "writers/scoped_c_locale.h"
#include "writers/writer_text.h"

namespace {

struct LayerKindEntry {
  std::string_view keyword;
  int shapeType;
  int layerKind;
};

constexpr LayerKindEntry kLayerKinds[] = {
    {"line", SHPT_ARC, kLayerKindLine},
    {"polygon", SHPT_POLYGON, kLayerKindNone},
    {"vectorlineWithValue", SHPT_ARC, kLayerKindVectorLineWithValue},
    {"vectorline", SHPT_ARC, kLayerKindVectorLine},
    {"arrow", SHPT_POLYGON, kLayerKindArrow},
};

// The path, its extension and the terminator fit in 512 bytes.
constexpr size_t kMaxPathBytes = 512 - 5;
// shapelib cuts longer field names, possibly inside a character.
constexpr size_t kMaxFieldNameBytes = 10;

// The table's name for a field: cut to 10 bytes, and when the cut name is
// taken (names are compared without regard to case), made unique as OGR does:
// 8 bytes and "_1" to "_9", then 7 bytes and "_10" to "_99". None when all
// are taken.
std::optional<std::string> TableFieldName(DBFInfo* dbf, std::string_view name) {
  std::string cut(CutUtf8(name, kMaxFieldNameBytes));
  if (cut.size() == name.size() || DBFGetFieldIndex(dbf, cut.c_str()) < 0) return cut;
  for (int n = 1; n < 100; ++n) {
    std::string numbered = std::string(CutUtf8(cut, n < 10 ? 8 : 7)) + "_" + std::to_string(n);
    if (DBFGetFieldIndex(dbf, numbered.c_str()) < 0) return numbered;
  }
  return std::nullopt;
}

}  // namespace

CShapeLayerWriter::CShapeLayerWriter(std::string_view path, std::string_view kind) {
  OpenShapeLayer(path, kind);
}

CShapeLayerWriter::~CShapeLayerWriter() {
  // An empty layer still gets its columns.
  if (IsOpen() && !fieldsWritten_) WriteFieldDefinitions();
  const bool wroteLargeRecords = record_ && record_->WroteLargeRecords();
  record_.reset();
  shp_.reset();
  dbf_.reset();
  // The heap would keep what the layer's large records took from it.
  if (wroteLargeRecords) malloc_trim(0);
}

void CShapeLayerWriter::OpenShapeLayer(std::string_view path, std::string_view kind) {
  layerKind_ = kLayerKindNone;
  for (const LayerKindEntry& entry : kLayerKinds) {
    if (EqualsIgnoringCase(kind, entry.keyword)) {
      shapeType_ = entry.shapeType;
      layerKind_ = entry.layerKind;
    }
  }
  if (!shapeType_) {
    AfxMessageBox("Typeerror");
    return;
  }
  record_.emplace(*shapeType_);
  if (path.size() > kMaxPathBytes) {
    AfxMessageBox("The shapefile path is longer than 507 bytes.");
    return;
  }
  const std::string base(path);
  const std::string shpPath = base + ".shp";
  std::unique_ptr<SHPInfo, ShpCloser> shp;
  // A name with a NUL byte in it would name another file; a path without a
  // file name would make hidden files named only by their extensions.
  const bool named = !base.empty() && base.back() != '/';
  // A shape the file cannot store ends the layer at that record; the
  // table's writes are not checked, and are gathered.
  SAHooks shapeHooks = WriteThroughFileHooks(), tableHooks = BufferedFileHooks();
  if (named && base.find('\0') == std::string::npos)
    shp.reset(SHPCreateLL(shpPath.c_str(), *shapeType_, &shapeHooks));
  if (!shp) {
    AfxMessageBox("Cannot create the shapefile " + shpPath);
    return;
  }
  std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFCreateLL((base + ".dbf").c_str(), "UTF-8", &tableHooks));
  if (!dbf) {
    // No half set stays behind.
    shp.reset();
    std::remove(shpPath.c_str());
    std::remove((base + ".shx").c_str());
    AfxMessageBox("Cannot create the table " + base + ".dbf");
    return;
  }
  shp_ = std::move(shp);
  dbf_ = std::move(dbf);
}

void CShapeLayerWriter::AddField(std::string_view name, std::string_view typeText, int width, int decimals) {
  if (fieldsWritten_) {
    AfxMessageBox("Fields must be added before the first record: " + std::string(name));
    return;
  }
  if (EqualsIgnoringCase(typeText, "string")) {
    fields_.push_back({std::string(name), kShpFieldText, width, 0});
  } else if (EqualsIgnoringCase(typeText, "integer")) {
    fields_.push_back({std::string(name), kShpFieldInteger, width, 0});
  } else if (EqualsIgnoringCase(typeText, "float")) {
    fields_.push_back({std::string(name), kShpFieldReal, width, decimals});
  } else {
    AfxMessageBox("Field Data type error");
  }
}

void CShapeLayerWriter::ReserveVertices(size_t count) {
  if (record_) record_->Reserve(count);
}

void CShapeLayerWriter::AddVertex(bool toHole, double x, double y) {
  if (!record_) return;
  if (toHole) {
    record_->AddHoleVertex(x, y);
  } else {
    record_->AddOuterVertex(x, y);
  }
}

void CShapeLayerWriter::CloseHole() {
  if (record_) record_->CloseHole();
}

void CShapeLayerWriter::ClearHoles() {
  if (record_) record_->ClearHoles();
}

void CShapeLayerWriter::WriteLine(char delimiter, std::string_view attributes) {
  ClearHoles();
  WriteRecord(delimiter, attributes);
}

void CShapeLayerWriter::WritePolygon(char delimiter, std::string_view attributes) {
  WriteRecord(delimiter, attributes);
}

void CShapeLayerWriter::WriteRecord(char delimiter, std::string_view attributes) {
  if (!IsOpen()) {
    if (record_) record_->Clear();
    return;
  }
  if (!fieldsWritten_) WriteFieldDefinitions();
  if (record_->WriteTo(shp_.get()) < 0) {
    StopAfterFailedShape();
    return;
  }
  WriteAttributeString(delimiter, attributes);
}

// A shape the file cannot take (a .shp holds at most 4 GiB, or the disk is
// full) ends the layer: the records before it stay, shapes and table records
// in step, and nothing after it is written as if it had been stored.
void CShapeLayerWriter::StopAfterFailedShape() {
  AfxMessageBox("The shapefile could not store record " + std::to_string(DBFGetRecordCount(dbf_.get()) + 1) +
                " (the .shp file is full or cannot grow); the records before it are kept and no more are "
                "written.");
  shp_.reset();
  dbf_.reset();
}

// Only the fields that the table accepts stay in the list, each with the
// token position of the field as it was added, so that no token lands in
// another field's column.
void CShapeLayerWriter::WriteFieldDefinitions() {
  fieldsWritten_ = true;
  std::vector<ShpFieldDef> accepted;
  for (size_t token = 0; token < fields_.size(); ++token) {
    ShpFieldDef& field = fields_[token];
    const std::optional<std::string> name = TableFieldName(dbf_.get(), field.name);
    const int index = name ? DBFAddField(dbf_.get(), name->c_str(), static_cast<DBFFieldType>(field.type),
                                         field.width, field.decimals)
                           : -1;
    if (index < 0) {
      AfxMessageBox("The table refused the field " + field.name);
      continue;
    }
    if (*name != CutUtf8(field.name, kMaxFieldNameBytes))
      AfxMessageBox("The field " + field.name + " is named " + *name +
                    " in the table: its first 10 bytes name another field.");
    DBFGetFieldInfo(dbf_.get(), index, nullptr, &field.width, &field.decimals);
    accepted.push_back(std::move(field));
    fieldTokens_.push_back(token);
  }
  fields_ = std::move(accepted);
}

// Each field takes its token; missing tokens count as empty. Each token is
// also echoed to the standard output.
void CShapeLayerWriter::WriteAttributeString(char delimiter, std::string_view attributes) {
  if (fields_.empty()) return;
  ScopedCLocale cLocale;  // shapelib prints reals with printf
  const int record = DBFGetRecordCount(dbf_.get());
  const std::vector<std::string> tokens = SplitAttributeText(attributes, delimiter);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const size_t t = fieldTokens_[i];
    const std::string_view token = t < tokens.size() ? std::string_view(tokens[t]) : "";
    std::fwrite(token.data(), 1, token.size(), stdout);
    const int field = static_cast<int>(i);
    switch (fields_[i].type) {
      case kShpFieldText:
        DBFWriteStringAttribute(dbf_.get(), record, field,
                                std::string(CutUtf8(token, fields_[i].width)).c_str());
        break;
      case kShpFieldInteger:
        DBFWriteIntegerAttribute(dbf_.get(), record, field, IntegerTokenValue(token));
        break;
      default:
        DBFWriteDoubleAttribute(dbf_.get(), record, field, RealTokenValue(token));
        break;
    }
  }
}
