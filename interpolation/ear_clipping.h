// Ear clipping of closed rings of samples: the corner whose triangle has the
// smallest circumcircle and turns the selected way is cut off first, until
// no corner can make a new triangle.
//
// Nothing here checks that a clipped triangle keeps clear of the rest of the
// ring. A ring whose sides run back and forth (the zig-zag chains of a frame
// side drawn through a fan of edges) can therefore give triangles that
// overlap; rings that are monotone along a line, like the border rings of
// the network, cannot.
#pragma once

#include "interpolation/tin_records.h"

// Sets the candidate's area and radius2 from its current neighbours and
// inserts it; returns its position in the list.
int AddCandidate(const TinFrame& frame, EarCandidate* candidate, EarList& list);
// Before the first entry whose radius2 is at least radius2, so a newer
// candidate comes before older ones of equal radius2.
int InsertByRadius(EarCandidate* candidate, float radius2, EarList& list);
// Drops the list entries of the three candidates (from the end of the list).
void RemoveFromRing(const EarCandidate* p, const EarCandidate* e, const EarCandidate* n, EarList& list);

// Three distinct samples, not collinear within the area tolerance, that
// are not already the corners of one of a's registered triangles.
bool IsNewTriangle(const TinFrame& frame, const CRandomPoint* a, const CRandomPoint* b,
                   const CRandomPoint* c);
// Appends a registered triangle when IsNewTriangle holds.
bool MakeTriangle(const TinFrame& frame, CRandomPoint* a, CRandomPoint* b, CRandomPoint* c,
                  TinTriangleList& triangles);
// Orientation 0 selects corners of negative area, 1 of positive area.
inline bool MatchesOrientation(float area, int orientation) { return orientation == 0 ? area < 0 : area > 0; }
// Clips one ear; false, changing nothing, when no corner can be clipped.
bool ClipEar(const TinFrame& frame, EarList& list, TinTriangleList& triangles, int orientation);

// One candidate per ring entry, linked into a circular ring in ring order
// and ordered by radius2 in list.
void BuildEarCandidates(const TinFrame& frame, const SampleList& samples, std::vector<RingEntry>& ring,
                        EarList& list);
// BuildEarCandidates, then ClipEar until it answers false.
void ClipRing(const TinFrame& frame, const SampleList& samples, std::vector<RingEntry>& ring,
              TinTriangleList& triangles, int orientation);
