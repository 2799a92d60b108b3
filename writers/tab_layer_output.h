// Writing the TAB writer's layers as MapInfo datasets: the field set, the
// ring closing and orientation, the colours, pens and brushes.
#pragma once

#include <cstdint>
#include <string_view>

#include "writers/mitab_loader.h"
#include "writers/ring_geometry.h"
#include "writers/tab_layers.h"

struct TabOutputTarget {
  std::string_view coordSys;  // MapInfo CoordSys text; empty for the default
  float east;
  float west;
  float south;
  float north;
  std::string_view file;
  std::string_view kind;  // "tab" (or "mif")
};

// Failures, and vertices moved onto the bounds, are reported on the standard
// output; the layer is left as it is. The dataset is written through the
// shim module that loader loads.
void WriteTabLineLayer(const TabLineLayer& layer, const TabOutputTarget& target,
                       const MitabLoader& loader = MitabLoader::Shared());
void WriteTabPolygonLayer(const TabPolygonLayer& layer, const TabOutputTarget& target,
                          const MitabLoader& loader = MitabLoader::Shared());

// 0x00BBGGRR to MapInfo's 0x00RRGGBB.
std::uint32_t ColorRefToMapInfo(std::uint32_t color);

// Equal when both |dx| and |dy| are below 0.00001.
bool TabVerticesEqual(const RingPoint& a, const RingPoint& b);
