// Tracing of contour lines through the crossings of a cell mesh: open lines
// from the four borders first, closed lines from the inner crossings after.
#pragma once

#include <vector>

#include "contour/traced_line.h"
#include "contour/tri_line_mesh.h"

// Appends to traced the lines of every crossing not yet taken, marking the
// crossings as used. step: the contour step, or the smallest gap between
// custom levels; a neighbouring crossing continues a line when its level
// lies within half of it.
void TraceLines(TriLineMesh& mesh, double step, std::vector<TracedLine>& traced);
