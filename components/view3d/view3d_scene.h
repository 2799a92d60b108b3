// What the 3-D view shows: the surface, its contour lines, the colour ramp,
// the colour bar, the axis names and the colours and sizes of the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace view3d {

// Colours are 0x00BBGGRR.
struct ColourBar {
  // Lower left corner, height and width as fractions of the picture (y up);
  // a size outside (0, 1] takes the default.
  float x = 0, y = 0, height = 0, width = 0;
  int32_t textColour = 0;
  int32_t textSize = 0;  // pixels; 0 or less: the default
  int16_t vertical = 1;
  int16_t labelCount = 0;  // below 2: five labels
  std::string title;
  bool textColourSet = false;
};

// rows × cols node values; node (i, j) lies at x = xStart + j·(xEnd −
// xStart)/(cols − 1), y = yStart + i·(yEnd − yStart)/(rows − 1).
struct Surface {
  int32_t rows = 0, cols = 0;
  float xStart = 0, xEnd = 0, yStart = 0, yEnd = 0;
  std::vector<float> z;
};

struct ContourLine {
  float level = 0;
  std::vector<float> points;  // x, y, z triples
};

struct Scene {
  Surface surface;
  std::vector<ContourLine> lines;
  std::vector<int32_t> ramp;  // lowest value first
  float relief = 1;           // the box height, from the z range's factor
  float zLow = 0, zHigh = 0;
  float zoom = 1;  // z exaggeration
  int32_t backColour = 0xFFFFFF;
  int32_t lineColour = 0x000000;
  int32_t labelColour = 0x000000;
  int32_t lineSize = 1;
  std::string axisNames[3] = {"X", "Y", "Z"};
  ColourBar bar;
};

}  // namespace view3d
