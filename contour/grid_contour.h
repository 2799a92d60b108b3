// The grid contour engine: a regular grid of nodes with its cell centres,
// the contour levels, the level crossings on the cell mesh, the lines traced
// through them and the smoothed contour lines that the control reads.
//
// The control runs the stages in a fixed order, by automation method:
//   Calculate:  BuildCoordinateArrays, [RefineGrid(1, clamp)],
//               ComputeCellCentres(true), PrepareTriLines, SmoothLines(0, 0.03)
//   calculate2: the same, ending with SmoothLines(1, point step)
//   Calculate3: [MarkDataNodes, SmoothGridPass × passes], BuildCoordinateArrays,
//               RefineGrid(detail, false), ComputeCellCentres(false),
//               PrepareTriLines, SmoothLines(2, 0.03)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "components/gridfile/grid_file_server.h"
#include "contour/contour_line.h"
#include "contour/data_file_output.h"
#include "contour/traced_line.h"
#include "contour/tri_line_mesh.h"
#include "core/grid.h"
#include "core/random_point.h"

class CZarvoCtrl;
class CRandomInterpolator;
class CTinContourHost;

// Makes the grid-file component that an engine writes its data file
// through; gives null when the component cannot be made.
using GridFileFactory = std::function<ComPtr<IGridFileServer>()>;

class CGridContour {
 public:
  // The value of a node that was never given one.
  static constexpr double kBlank = 1000000.0;

  // What one node of a node grid costs: its record and that of a cell
  // centre, and the mesh's segment marks and coordinates.
  static constexpr int64_t kBytesPerNode = 2 * static_cast<int64_t>(sizeof(CGridNode)) + 8;

  // Why a regular grid of rows × cols nodes cannot be made (no row or
  // column, more nodes than the mesh indexes, more than the memory budget
  // takes); empty when it can.
  static std::string GridSetUpError(int rows, int cols);
  // The same for a node grid of that many rows and columns made by a stage
  // of the calculation; what names the grid in the message.
  static std::string GridSizeError(const char* what, int64_t rows, int64_t cols);

  // rows < 0: scattered mode, without a node grid until one is installed.
  // Otherwise a grid of rows × cols blank nodes (x = y = z = kBlank); a size
  // that GridSetUpError refuses throws std::invalid_argument. Then makes its
  // grid-file component with makeGridFile; when that gives none it shows
  // "Ostrova.dll is missing." and goes on without it. Without a factory the
  // engine has no component and writes no data file. owner is the control
  // that made the engine.
  CGridContour(int rowCount, int colCount, double contourStep, CZarvoCtrl* owner,
               const GridFileFactory& makeGridFile = {});
  virtual ~CGridContour();
  CGridContour(const CGridContour&) = delete;
  CGridContour& operator=(const CGridContour&) = delete;

  // ---- Grid and settings
  bool HasNodeGrid() const { return !nodes.Empty(); }
  bool HasNode(int row, int col) const { return nodes.Contains(row, col); }
  const CellCentres& Centres() const { return centres_; }
  // Replaces the node grid (the scattered road's interpolated grid); rows
  // and cols follow it.
  void InstallNodeGrid(PointGrid grid);
  IGridFileServer* GridFile() const { return gridFile_.Get(); }
  CZarvoCtrl* Owner() const { return owner_; }
  CTinContourHost& MeshHost() { return *meshHost_; }
  // The interpolator's method code when there is one, else the engine's own.
  int32_t GetMethodCode() const;
  void SetModeCode(int32_t code) { modeCode_ = code; }

  // ---- Levels
  // Adds a custom level: the first sets the step to 1, later ones to the
  // smallest gap between levels (and to |level| when that is smaller and
  // the level is not within 0.0001 of 0). A level within 1e-6 of one in
  // the list is not added again; one that is not a finite number is refused
  // with a message.
  void AddCustomStep(float level);
  void SortLevels();
  // Moves every node and centre value off the custom levels.
  void NudgeNodeValues();
  // The custom levels; stays valid until the next AddCustomStep, SortLevels
  // or the engine's end.
  const std::vector<float>& GetLevels() const { return levels_; }
  // Takes the step and appends the custom levels of other.
  void CopyLevelsFrom(const CGridContour& other);

  // ---- Stages
  // x of the first row, y of the first column and every z (column after
  // column) of the current node grid, which they describe from then on.
  void BuildCoordinateArrays();
  // Resamples the grid on axes refined by count (only when the data-file
  // flag is not 0; else 1) after BuildCoordinateArrays; writes it to the
  // data file instead when the flag is 0, and then keeps the node grid unless
  // DataAndContour is set. False, with a message, when the refined grid
  // would be too large; the grid then stays as it is.
  bool RefineGrid(int count, bool clamp);
  // The (rows − 1) × (cols − 1) cell centres; snap moves them off the
  // multiples of the step.
  void ComputeCellCentres(bool snap);
  // Sorts the custom levels and moves values off them, then builds the
  // segments and their crossings; false when the mesh refused them (its
  // crossing budget), and then the lines of the last calculation stay.
  bool PrepareTriLines();
  // Traces the lines and smooths them into lines: method 0 corner cutting,
  // 1 midpoint subdivision to tolerance (which must be a positive finite
  // number; otherwise a message and nothing changes; beyond the points that
  // one smoothing may make, a message and the lines of the last calculation
  // stay), 2 a plain copy. The cell centres, the segments and the traced and
  // cut lines are released afterwards.
  // The lines are smoothed one by one on threads (ZARVO_THREADS) and kept in
  // the order they were traced.
  void SmoothLines(int method, float tolerance);
  void TraceLines();
  void CutCornersInTriangles(const TracedLine& traced);
  // Traces the lines and appends them to lines as they are (one point per
  // crossing).
  void CopyLines();
  // Grid smoothing around the interpolator's samples, in their order; marks
  // has the size of the grid. Without an interpolator nothing changes.
  void MarkDataNodes(ByteGrid& marks);
  void SmoothGridPass(const ByteGrid& marks);

  // ---- Results
  // The surface at (x, y) from the coordinate arrays; 0 before there are any.
  double ValueAt(double x, double y) const;
  const std::vector<double>& Xs() const { return xs_; }
  const std::vector<double>& Ys() const { return ys_; }
  std::span<const double> Zs() const { return zs_; }
  int DataRows() const { return static_cast<int>(ys_.size()); }
  int DataCols() const { return static_cast<int>(xs_.size()); }
  const TriLineMesh& Segments() const { return mesh_; }
  const std::vector<TracedLine>& TracedLines() const { return tracedLines_; }
  const std::vector<CContourLine>& CutLines() const { return cutLines_; }
  float Tolerance() const { return tolerance_; }

  // ---- The engine's data that the control reads and sets
  // The node grid. Its values may be changed in place; the grid itself is
  // replaced only through InstallNodeGrid.
  PointGrid nodes;
  // The size of nodes, for reading; -1 in scattered mode until a grid is
  // installed.
  int rows = 0;
  int cols = 0;
  // The contour step; with custom levels their smallest gap.
  double step;
  // The contour lines: the result that the control reads, hands over and edits.
  std::vector<CContourLine> lines;
  // Grid smoothing passes that Calculate3 runs (scattered mode only).
  int32_t smoothPasses = -1;
  DataFileOutput dataFile;
  std::unique_ptr<CRandomInterpolator> interpolator;  // scattered mode only

 private:
  bool HasLevel(float level) const;
  IndexSpaceGrid CoordinateGrid() const;
  std::vector<CRandomPoint*> Samples() const;
  // Forgets what was built on the current nodes and centres.
  void DropMesh();
  // The same, and the centres too.
  void DropWorkingData();

  int32_t modeCode_ = -1;
  CZarvoCtrl* owner_;
  std::unique_ptr<CTinContourHost> meshHost_;
  ComPtr<IGridFileServer> gridFile_;
  std::vector<float> levels_;
  std::vector<double> xs_, ys_;
  // Written on threads right after sizing.
  UnwrittenVector<double> zs_;
  CellCentres centres_;
  TriLineMesh mesh_;
  std::vector<TracedLine> tracedLines_;
  std::vector<CContourLine> cutLines_;
  float tolerance_ = 0.0f;
};
