// Smoothing of whole contour lines: corner cutting at one third and then one
// quarter, and midpoint subdivision of quadratic pieces down to a tolerance.
#pragma once

#include "contour/contour_line.h"
#include "contour/traced_line.h"

// The traced line as it is: one point per crossing.
CContourLine CopyTracedLine(const TracedLine& traced);

// A new line: every corner that is not nearly straight (cosine above −0.98)
// becomes the points one third of the way to its two neighbours.
CContourLine CutCornersThird(const CContourLine& line);
// In place: the same at one quarter, judged on the neighbours as they were
// before the pass; the ends never change.
void CutCornersQuarter(CContourLine& line);

// Subdivision stops this deep even when a piece is still wider than the
// tolerance, so a vertex yields at most 2^12 points.
inline constexpr int kMaxSubdivisionDepth = 12;

// Appends to out the points of line with every vertex replaced by the
// quadratic piece from the midpoint before it to the midpoint after it,
// halved until each piece spans less than tolerance in both axes.
void SubdivideLine(const CContourLine& line, float tolerance, CContourLine& out);
