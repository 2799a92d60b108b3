/*
 * Turns field type texts into MapInfo type codes and field definitions, and empties the layers.
 * MakeTabFieldDef relies on TabFieldTypeCode both to reject unknown texts and to choose where the
 * size goes.
 */
#include "writers/tab_layers.h"

#include "writers/mitab_c_api.h"
#include "writers/writer_text.h"

namespace {

constexpr size_t kMaxFieldTextBytes = 63;

}  // namespace

int TabFieldTypeCode(std::string_view typeText) {
  using namespace zarvo_mitab;
  if (EqualsIgnoringCase(typeText, "string")) return TABFT_Char;
  if (EqualsIgnoringCase(typeText, "int")) return TABFT_Integer;
  if (EqualsIgnoringCase(typeText, "float") || EqualsIgnoringCase(typeText, "double")) {
    return TABFT_Float;
  }
  if (EqualsIgnoringCase(typeText, "date")) return TABFT_Date;
  return 0;
}

std::optional<TabFieldDef> MakeTabFieldDef(std::string_view name, std::string_view type, int size) {
  const int code = TabFieldTypeCode(type);
  if (code == 0) return std::nullopt;
  // The type is kept as text, and the dataset writer decodes it again when it adds the field. A
  // size of 10 gives width 10 for "string", precision 10 for "double", and 0 for both with "int"
  // or "date".
  return TabFieldDef{std::string(CutUtf8(name, kMaxFieldTextBytes)),
                     std::string(CutUtf8(type, kMaxFieldTextBytes)),
                     code == zarvo_mitab::TABFT_Char ? size : 0, code == zarvo_mitab::TABFT_Float ? size : 0};
}

bool TabLayer::AddField(std::string_view name, std::string_view type, int size) {
  std::optional<TabFieldDef> field = MakeTabFieldDef(name, type, size);
  if (field) fields.push_back(std::move(*field));
  return field.has_value();
}

void TabLineLayer::Clear() {
  lines.clear();
  fields.clear();
}

void TabPolygonLayer::Clear() {
  polygons.clear();
  fields.clear();
}
