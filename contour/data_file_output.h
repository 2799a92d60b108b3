// Output of a grid to a grid file: the engine evaluates its surface on a
// regular lattice of the host's choosing and hands the values to the
// grid-file component.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "components/gridfile/grid_file_server.h"
#include "contour/grid_refinement.h"

class DataFileOutput {
 public:
  virtual ~DataFileOutput() = default;

  int32_t flag = 1;  // 1: contour in memory; 0: write the grid to the data file
  std::string Path;
  float XStart = 0.0f, XEnd = 0.0f, XInterval = 0.0f;
  float YStart = 0.0f, YEnd = 0.0f, YInterval = 0.0f;
  int32_t DataAndContour = 0;  // not 0: contour as well after writing
  uint8_t streamLine = 0;      // the engine feeds the stream-line field
};

// rows × cols lattice nodes; column j at XStart + j·XInterval, row i at
// YStart + i·YInterval.
struct Lattice {
  int32_t rows = 0;
  int32_t cols = 0;
};

// cols = floor((XEnd − XStart)/XInterval + 0.5) + 1 with the quotient in
// 4-byte reals, rows likewise. Nothing, after the message for a wrong
// lattice, when an interval is not a positive finite number or a count is
// below 1 or does not fit, with its node count, in 32 bits.
std::optional<Lattice> LatticeOf(const DataFileOutput& settings);

// Position of v in index units along samples (ascending coordinates);
// positions outside take the index of the nearer end.
float IndexOf(std::span<const AxisSample> samples, float v);

// Evaluates grid at the lattice of settings, located through the axis
// samples, and writes it through server: CreateGridFile, SetValues, Finish.
// Without a server nothing is written; a failed call raises the automation
// exception carrying its result.
void WriteGridToDataFile(IGridFileServer* server, const IndexSpaceGrid& grid,
                         std::span<const AxisSample> xSamples, std::span<const AxisSample> ySamples,
                         const DataFileOutput& settings);
