// The closing of the network's outline: the labels met along the bin grid's
// border make a clockwise ring of samples, and clipping the corners where
// that ring bends inwards adds the triangles between the labelled outline
// and the samples' hull.
#pragma once

#include "interpolation/tin_construction.h"

// Sides 0 and 1 in list order, then 2 and 3 backwards, no label twice in a
// row and the closing repeat dropped; then reversed, so it runs clockwise.
std::vector<RingEntry> BuildBoundaryRing(const BorderLists& borders);
// Appends the closing triangles; none when the ring names a node without a
// label.
void CloseTINBoundary(const TinFrame& frame, const BorderLists& borders, const SampleList& samples,
                      TinTriangleList& triangles);
