// Contour lines traced on the triangles of a scattered-point interpolator's
// network, without a grid: the levels come from a step or from a list of
// numbers, sample values on a level are first moved off it, the levels
// crossing each edge are recorded, and each line is followed from triangle
// to triangle through those crossings: open lines from the outline edges
// first, then closed lines from the inner edges.
#pragma once

#include <string_view>
#include <vector>

#include "contour/contour_line.h"
#include "interpolation/random_interpolator.h"

// The levels of a step (> 0) over [zmin, zmax], or else those read from
// text: numbers until the first one within 0.001 of the one before it, or
// until no number follows, sorted. Empty when there are none.
std::vector<float> ParseContourLevels(float step, std::string_view text, double zmin, double zmax);
// Moves every sample value off the levels, for good: by KeepOffLevel with a
// step, else by 0.001 up from the first level within 0.001.
void MoveSamplesOffLevels(float step, const std::vector<float>& levels, SampleList& samples);

// Empties lines and fills them with the network's contour lines; the
// levels' text is taken up to its 511th character. Lines that start on an
// inner edge end with a copy of their first point and are marked closed.
void TINToContours(CRandomInterpolator& tin, float step, std::string_view text,
                   std::vector<CContourLine>& lines);
