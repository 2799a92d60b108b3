// Our own text grid: every value and position survives the round trip.
//
//   ZGRID 1
//   <rows> <cols>
//   <x0> <y0> <dx> <dy>
//   <cols values of row 0>
//   ...
//
// Numbers in the C locale, floats in their shortest exact form.
#pragma once

#include "components/gridfile/grid_data.h"

namespace gridfile {

HRESULT WriteTextGrid(const std::string& path, const GridData& grid, std::string* error);
HRESULT ReadTextGrid(const std::string& path, GridData* grid, std::string* error);

}  // namespace gridfile
