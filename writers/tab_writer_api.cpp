/*
 * Fills a line layer and a polygon layer, held in globals, from plain C calls and hands them to
 * the dataset writers. The functions that answer a number set it as the last step inside Guarded,
 * so an early return or an exception leaves it at -1. Writing does not empty the layers: the same
 * records can be written again until they are cleared. The globals are used without a lock, so
 * calls must not overlap.
 */
#include "writers/tab_writer_api.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/c_locale.h"
#include "writers/tab_layer_output.h"
#include "writers/tab_layers.h"

namespace {

std::unique_ptr<TabLineLayer> CurrentTabLineLayer;
std::unique_ptr<TabPolygonLayer> CurrentTabPolygonLayer;

void Report(const std::string& text) { std::fputs(text.c_str(), stdout); }

// No exception leaves the exported functions.
template <typename Body>
void Guarded(Body body) noexcept {
  // Catches std::exception and what derives from it; anything else meets noexcept and ends the
  // process.
  try {
    body();
  } catch (const std::exception& error) {
    Report(FormatC("TAB writer: %s\n", error.what()));
  }
}

// Building a string_view from a null pointer is undefined, so null becomes an empty view.
std::string_view Text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// A byte without wrapping round: 300 gives 255, not 44.
std::uint8_t ClampToByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The result views the caller's texts without copying them, so it must not outlive the exported
// call. The four bounds are all floats: a swapped pair would compile unnoticed.
TabOutputTarget Target(const char* coordSys, float east, float west, float south, float north,
                       const char* file, const char* kind) {
  return {Text(coordSys), east, west, south, north, Text(file), Text(kind)};
}

}  // namespace

void TAB_Initialize() {
  Guarded([] {
    // The old layers go first, so a failed allocation leaves a null layer rather than stale
    // records.
    TAB_ClearData();
    CurrentTabLineLayer = std::make_unique<TabLineLayer>();
    CurrentTabPolygonLayer = std::make_unique<TabPolygonLayer>();
  });
}

void TAB_ClearData() {
  if (CurrentTabLineLayer) CurrentTabLineLayer->Clear();
  if (CurrentTabPolygonLayer) CurrentTabPolygonLayer->Clear();
  CurrentTabLineLayer.reset();
  CurrentTabPolygonLayer.reset();
}

int TAB_AddNewLine(float level, unsigned int color, int pattern, int width) {
  int number = -1;
  Guarded([&] {
    if (!CurrentTabLineLayer) return;
    auto line = std::make_unique<TabLineRecord>();
    line->level = level;
    line->color = color;
    line->penWidth = ClampToByte(width);
    line->penPattern = ClampToByte(pattern);
    CurrentTabLineLayer->lines.push_back(std::move(line));
    number = static_cast<int>(CurrentTabLineLayer->lines.size()) - 1;
  });
  return number;
}

int TAB_AddNewPoint(int line, float x, float y) {
  int last = -1;
  Guarded([&] {
    if (!CurrentTabLineLayer) return;
    auto& lines = CurrentTabLineLayer->lines;
    if (line >= 0 && static_cast<size_t>(line) < lines.size()) lines[line]->vertices.push_back({x, y});
    last = static_cast<int>(lines.size()) - 1;
  });
  return last;
}

int TAB_AddNewPolygon(float* min, float* max, unsigned int* color, unsigned int* color2, int* pattern) {
  int count = -1;
  Guarded([&] {
    if (!CurrentTabPolygonLayer || !min || !max || !color || !color2 || !pattern) return;
    auto polygon = std::make_unique<TabPolygonRecord>();
    polygon->rangeMin = *min;
    polygon->rangeMax = *max;
    polygon->color = *color;
    polygon->color2 = *color2;
    polygon->penWidth = 1;
    polygon->penPattern = ClampToByte(*pattern);
    CurrentTabPolygonLayer->polygons.push_back(std::move(polygon));
    // The first polygon answers 1, but TAB_AddPolygonHole knows it as 0.
    count = static_cast<int>(CurrentTabPolygonLayer->polygons.size());
  });
  return count;
}

int TAB_AddNewVertex(int /*polygon*/, float* x, float* y) {
  int index = -1;
  Guarded([&] {
    // Calling back() on an empty list is undefined, hence the test. A polygon's vertices must all
    // be added before the next polygon is.
    if (!CurrentTabPolygonLayer || CurrentTabPolygonLayer->polygons.empty() || !x || !y) return;
    auto& vertices = CurrentTabPolygonLayer->polygons.back()->vertices;
    vertices.push_back({*x, *y});
    index = static_cast<int>(vertices.size()) - 1;
  });
  return index;
}

void TAB_AddPolygonHole(int polygon, int holePolygon) {
  Guarded([&] {
    if (!CurrentTabPolygonLayer) return;
    auto& polygons = CurrentTabPolygonLayer->polygons;
    if (polygon < 0 || static_cast<size_t>(polygon) >= polygons.size()) return;
    // The hole's number is stored unchecked, so it may name a polygon added later; the writer
    // skips numbers out of range. A hole with vertices is also written as a region of its own.
    polygons[polygon]->holes.push_back(holePolygon);
  });
}

void TAB_AddField(int toLines, const char* name, const char* type, int* size) {
  Guarded([&] {
    // An absent layer casts to a null TabLayer, so one test below serves both layers.
    TabLayer* layer = toLines ? static_cast<TabLayer*>(CurrentTabLineLayer.get())
                              : static_cast<TabLayer*>(CurrentTabPolygonLayer.get());
    if (!layer || !name || !type || !size) return;
    if (!layer->AddField(name, type, *size)) {
      Report(FormatC("unable to add field %s: unknown type %s.\n", name, type));
    }
  });
}

void TAB_WriteLinesFile(const char* coordSys, float east, float west, float south, float north,
                        const char* file, const char* kind) {
  Guarded([&] {
    if (!CurrentTabLineLayer) return;
    WriteTabLineLayer(*CurrentTabLineLayer, Target(coordSys, east, west, south, north, file, kind));
  });
}

void TAB_WritePolygonsFile(const char* coordSys, float east, float west, float south, float north,
                           const char* file, const char* kind) {
  Guarded([&] {
    if (!CurrentTabPolygonLayer) return;
    WriteTabPolygonLayer(*CurrentTabPolygonLayer, Target(coordSys, east, west, south, north, file, kind));
  });
}

// The unsigned product wraps instead of overflowing and is then shown as signed: 50000 prints
// -1794967296 as its square.
void disp_int(unsigned int n) { Report(FormatC("%d %d", static_cast<int>(n), static_cast<int>(n * n))); }
