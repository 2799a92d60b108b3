// Morphology grids drawn as text: one string per row, '#' for a set cell and
// '.' for a clear one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/morphology_matrix.h"

using Picture = std::vector<std::string>;

// The first row sets the column count, so a picture needs at least one row, and no row may be
// shorter than the first.
inline CMorphologyMatrix Draw(const Picture& picture) {
  CMorphologyMatrix m(static_cast<int>(picture.size()), static_cast<int>(picture.front().size()));
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c)
      if (picture[r][c] == '#') m.SetItemTo1(r, c);
  return m;
}

// Only an item equal to 1 becomes '#'; other values read as clear.
inline Picture Items(const CMorphologyMatrix& m) {
  Picture picture(m.Rows(), std::string(m.Cols(), '.'));
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c)
      if (m.Item(r, c) == 1) picture[r][c] = '#';
  return picture;
}

inline Picture Thinned(const Picture& picture, bool removeEdgeBumps = false, bool crossPress = false) {
  CMorphologyMatrix m = Draw(picture);
  // CalSkeleton takes crossPress from the grid, not as an argument, so it must be set before the
  // call.
  m.crossPress = crossPress;
  m.CalSkeleton(removeEdgeBumps);
  return Items(m);
}
