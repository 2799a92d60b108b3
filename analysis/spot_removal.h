// Removal of small spots from the items of a morphology grid.
#pragma once

#include "analysis/morphology_matrix.h"

// Spots are the groups of set items joined through all eight neighbours.
// Every spot of at most maxCells cells none of whose values lies above
// threshold is cleared; every other spot stays whole. The workspace and the
// values are not touched.
void DeleteSpots(CMorphologyMatrix& matrix, int maxCells, float threshold);
