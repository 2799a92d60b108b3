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

// Appends to line the crossings of one line, starting with crossing index
// of segment s; previous is the segment the walk came from (kNoSegment at
// the start).
void FollowLine(TriLineMesh& mesh, SegmentIndex s, int index, SegmentIndex previous, double step,
                TracedLine& line);
