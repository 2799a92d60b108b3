// The two layers that the TAB writer API fills before it writes them: lines
// with their level and pen, polygons with their value range, colour and
// holes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TabVertex {
  float x;
  float y;
};

struct TabFieldDef {
  std::string name;  // at most 63 bytes
  std::string type;  // "string", "int", "float", "date" or "double"; at most 63 bytes
  int width;
  int precision;
};

// The MapInfo field type of a type text (any case), 0 for an unknown text.
int TabFieldTypeCode(std::string_view typeText);

// width = size for "string", precision = size for "float" and "double";
// texts are cut to 63 bytes. None for an unknown type text.
std::optional<TabFieldDef> MakeTabFieldDef(std::string_view name, std::string_view type, int size);

class TabLineRecord {
 public:
  virtual ~TabLineRecord() = default;

  float level = 0;
  std::uint32_t color = 0;  // 0x00BBGGRR
  std::uint8_t penWidth = 1;
  std::uint8_t penPattern = 2;
  std::vector<TabVertex> vertices;
};

class TabPolygonRecord {
 public:
  virtual ~TabPolygonRecord() = default;

  std::vector<TabVertex> vertices;  // outer ring
  float rangeMin = 0;
  float rangeMax = 0;
  std::uint32_t color = 0;   // 0x00BBGGRR, of pen and brush
  std::uint32_t color2 = 0;  // kept, written nowhere
  std::uint8_t penWidth = 1;
  std::uint8_t penPattern = 2;
  std::vector<int> holes;  // numbers of the polygons of the layer that are holes of this one
};

using TabPolygonList = std::vector<std::unique_ptr<TabPolygonRecord>>;

class TabLayer {
 public:
  virtual ~TabLayer() = default;
  virtual void Clear() = 0;

  // An unknown type text adds nothing and answers false.
  bool AddField(std::string_view name, std::string_view type, int size);

  std::vector<TabFieldDef> fields;
};

class TabLineLayer final : public TabLayer {
 public:
  void Clear() override;

  std::vector<std::unique_ptr<TabLineRecord>> lines;
};

class TabPolygonLayer final : public TabLayer {
 public:
  void Clear() override;

  TabPolygonList polygons;
};
