// Thinning of the set cells of a cell matrix to a skeleton one cell wide
// with eight-neighbour connections.
#pragma once

#include "analysis/cell_matrix.h"

// Neighbour bits of a cell's code: the neighbours that are clear.
namespace neighbour_bit {
inline constexpr uint8_t kLeft = 1;
inline constexpr uint8_t kRight = 2;
inline constexpr uint8_t kDown = 4;
inline constexpr uint8_t kUp = 8;
inline constexpr uint8_t kDownLeft = 16;
inline constexpr uint8_t kDownRight = 32;
inline constexpr uint8_t kUpLeft = 64;
inline constexpr uint8_t kUpRight = 128;
}  // namespace neighbour_bit

// With removeEdgeBumps, single cells sticking out of a straight line of three
// are cleared first. Then passes peel the border cells: each pass decides
// every set border cell that is not kept yet, in row-major order and from
// the codes of the state before the pass, to be kept or deleted; the passes
// end when one decides nothing. Keep flags persist across calls. Last, the
// inner corner cells of staircases are cleared.
//
// A pass visits only the cells whose decision is open: those that became
// border cells when a neighbour was deleted. The result is that of visiting
// every cell of the grid in every pass.
void ThinCells(CCellMatrix& cells, bool removeEdgeBumps, bool crossPress);
