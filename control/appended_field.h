// An attribute field that the host appends to the shapefile layers.
#pragma once

#include <cstdint>
#include <string>

struct AppendedFieldDef {
  std::string name;
  std::string type;
  int32_t width = 0;
};
