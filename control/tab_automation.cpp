// MapInfo TAB output: the engine's contour lines or the display component's
// polygons with their holes, written in one call through the TAB writer API.
#include <cstring>
#include <map>

#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "writers/tab_writer_api.h"

namespace {

constexpr int kTabPenPattern = 2;

}  // namespace

// The TAB functions gather their data between calls, so the steps must keep this order:
// initialize, collect, write, clear. A kind that is neither "line" nor "polygon" writes no file.
// The bounds are handed on with South before North, the reverse of this method's own parameters.
void CZarvoCtrl::CreateMapInfoTABFile(const BSTR& Projection, float East, float West, float North,
                                      float South, const BSTR& FileName, const BSTR& LineOrPolygon) {
  const std::string projection = BstrToString(Projection), file = BstrToString(FileName);
  const std::string_view kind = BstrView(LineOrPolygon);
  TAB_Initialize();
  if (EqualsIgnoringCase(kind, "line")) {
    WriteContourLinesTab();
    TAB_WriteLinesFile(projection.c_str(), East, West, South, North, file.c_str(), "tab");
  } else if (EqualsIgnoringCase(kind, "polygon")) {
    WriteContourPolygonsTab();
    TAB_WritePolygonsFile(projection.c_str(), East, West, South, North, file.c_str(), "tab");
  }
  TAB_ClearData();
}

void CZarvoCtrl::WriteContourLinesTab() {
  int lines = 0;
  GetLineCount(&lines);
  for (int i = 0; i < lines; ++i) {
    int points = 0, colour = 0, size = 0;
    float level = 0;
    GetCtrlPointCount(i, &points);
    // Tested before TAB_AddNewLine, so that a line too short to draw leaves no entry without
    // points.
    if (points < 2) continue;
    GetLineValue(i, &level);
    GetLineColor(i, &colour);
    GetLineSize(i, &size);
    const int t = TAB_AddNewLine(level, static_cast<unsigned>(colour), kTabPenPattern, size);
    for (int j = 0; j < points; ++j) {
      double x = 0, y = 0, value = 0;
      GetCtrlPoint(i, j, &x, &y, &value);
      TAB_AddNewPoint(t, static_cast<float>(x), static_cast<float>(y));
    }
  }
}

// Works in two passes, because a hole may be a polygon with a higher index, which has no TAB
// number until the first pass has ended.
void CZarvoCtrl::WriteContourPolygonsTab() {
  int count = 0;
  GetPolygonCount(&count);
  std::map<int, int> tabNumber;  // display polygon → its number in the TAB layer
  for (int i = 0; i < count; ++i) {
    int points = 0;
    float low = 0, high = 0, without = 0, with = 0;
    GetPolygonPointCountValueArea(i, &points, &low, &high, &without, &with);
    if (points < 2) continue;
    // The colour of the lower bound stands for the whole band.
    unsigned colour = static_cast<unsigned>(GetValueColorInColorClass(low));
    int pattern = kTabPenPattern;
    // The number used for vertices and holes is one less than the value returned. Skipped polygons
    // take none, so display indexes and TAB numbers can drift apart.
    tabNumber[i] = TAB_AddNewPolygon(&low, &high, &colour, &colour, &pattern) - 1;
    for (int j = 0; j < points; ++j) {
      float x = 0, y = 0;
      GetPolygonPointXY(i, j, &x, &y);
      TAB_AddNewVertex(tabNumber[i], &x, &y);
    }
  }
  for (const auto& [polygon, number] : tabNumber) {
    int holes = 0;
    GetPolygonHoleCount(polygon, &holes);
    for (int h = 0; h < holes; ++h) {
      int q = -1;
      GetPolygonIndexFromHoleIndex(polygon, h, &q);
      // A hole that was skipped for having under 2 points, or whose index stayed -1, has no entry
      // and is left out.
      if (auto hole = tabNumber.find(q); hole != tabNumber.end()) TAB_AddPolygonHole(number, hole->second);
    }
  }
}
