// The TAB writer API that the main library exports: fill the process-wide
// line layer or polygon layer, then write it as a MapInfo dataset. Before
// TAB_Initialize and after TAB_ClearData every function does nothing, and
// those that answer a number answer -1. Reports go to the standard output.
#pragma once

#include "platform/framework/server_exports.h"

// Clears, then makes an empty line layer and an empty polygon layer.
ZFW_EXPORT void TAB_Initialize();
ZFW_EXPORT void TAB_ClearData();

// A new line without vertices; answers its number (from 0). color is
// 0x00BBGGRR; width and pattern make its pen.
ZFW_EXPORT int TAB_AddNewLine(float level, unsigned int color, int pattern, int width);
// Appends (x, y) to that line; answers the line count - 1.
ZFW_EXPORT int TAB_AddNewPoint(int line, float x, float y);

// A new polygon without vertices; answers the polygon count (its number + 1).
ZFW_EXPORT int TAB_AddNewPolygon(float* min, float* max, unsigned int* color, unsigned int* color2,
                                 int* pattern);
// Appends (*x, *y) to the polygon added last (polygon is not used); answers
// the vertex's index.
ZFW_EXPORT int TAB_AddNewVertex(int polygon, float* x, float* y);
// Polygon holePolygon of the layer becomes a hole of polygon.
ZFW_EXPORT void TAB_AddPolygonHole(int polygon, int holePolygon);

// A field of type "string", "int", "float", "double" or "date" (any case) for
// the line layer (toLines not 0) or the polygon layer. They stand before the
// built-in "value" or "minValue" and "maxValue", and the first fields of a
// record, whichever they are, take its level or its range.
ZFW_EXPORT void TAB_AddField(int toLines, const char* name, const char* type, int* size);

// Writes the layer: coordSys is a MapInfo CoordSys text (empty for
// "CoordSys Earth Projection 1, 0"), the bounds all 0 for those of the
// layer's vertices with a margin (vertices outside other bounds are moved
// onto them, with a warning), file ends in .tab, kind is "tab".
ZFW_EXPORT void TAB_WriteLinesFile(const char* coordSys, float east, float west, float south, float north,
                                   const char* file, const char* kind);
ZFW_EXPORT void TAB_WritePolygonsFile(const char* coordSys, float east, float west, float south, float north,
                                      const char* file, const char* kind);

// Prints n and n * n as "%d %d".
ZFW_EXPORT void disp_int(unsigned int n);
