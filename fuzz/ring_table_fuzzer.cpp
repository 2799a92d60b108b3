// The neighbour-ring table file: a table that loads must hold rings whose
// offsets stay within a cell of their radius.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "interpolation/circle_cell_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCircleCellTable table;
  if (!table.LoadImage(std::vector<unsigned char>(data, data + size))) return 0;
  for (int i = 0; i < table.RingCount(); ++i) {
    const CircleRing& ring = table.Ring(i);
    for (int k = 0; k < ring.Count(); ++k) {
      const CellOffset o = ring.Offset(k);
      if (std::hypot(o.row, o.col) > ring.Radius() + 1.5f) std::abort();
    }
  }
  return 0;
}
