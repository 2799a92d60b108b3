// Tracing of contour lines through the crossings of a cell mesh: open lines
// from the four borders first, closed lines from the inner crossings after.
#pragma once

#include <span>
#include <vector>

#include "contour/traced_line.h"
#include "contour/tri_line_mesh.h"

// How TraceLines goes: with more than one thread allowed (kAuto) or always
// (kOnThreads), a mesh whose lines neither branch nor meet is traced on
// threads, any other mesh in turn; kInTurn always walks in turn. Every way
// gives the same lines in the same order.
enum class LineTracing { kAuto, kOnThreads, kInTurn };

// Appends to traced the lines of every crossing not yet taken, marking the
// crossings as used. step: the contour step, or the smallest gap between
// custom levels; a neighbouring crossing continues a line when its level
// lies within half of it. Gives whether the lines were traced on threads.
bool TraceLines(TriLineMesh& mesh, double step, std::vector<TracedLine>& traced,
                LineTracing tracing = LineTracing::kAuto);

// What takes each line as the walk in turn finishes it: the crossings are
// valid only during the call, the line not being kept.
class TracedLineSink {
 public:
  virtual void Take(std::span<LevelCrossing* const> crossings, uint8_t closed) = 0;

 protected:
  ~TracedLineSink() = default;
};

// TraceLines walking in turn, whatever the threads: the same lines in the
// same order, each handed to sink as it is traced instead of kept, so that a
// caller that copies them at once never holds the traced lines.
void WalkLinesInTurn(TriLineMesh& mesh, double step, TracedLineSink& sink);
