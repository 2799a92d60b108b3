// The stream-line field of the process: turns a two-component vector field
// on a regular grid into stream lines, and keeps the drawing settings of the
// vector family. Every control of the process shares the one field.
//
// Lines follow the field by a fourth-order Runge–Kutta step from seeds,
// forwards and backwards. Every step marks the cell of the node it lands
// nearest; a line may not enter a cell that another line marked last, and
// may enter its own cells only up to maxWhirlIndex times, so every trace
// ends. Invariant: u, v and cells hold rows × cols entries and the axes
// cols and rows entries, or the field has no grid (rows = cols = 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/auxiliary_control.h"
#include "core/grid.h"

struct StreamCell {
  int32_t owner = 0;  // 1-based number of the line that last entered; 0 free
  int8_t visits = 0;  // entries, stopping at 127
};

struct StreamPoint {
  double x = 0, y = 0;
  double u = 0, v = 0;  // the field at the point
  int32_t screenX = 0, screenY = 0;
  uint32_t colour = 0;  // red in the low byte
  double speed = 0;     // √(u² + v²)
};

struct StreamLine {
  std::vector<StreamPoint> points;  // from head to tail

  int Count() const { return static_cast<int>(points.size()); }
  // Drops the points where the line runs straight within tolerance radians.
  void DropStraightPoints(float tolerance);
};

struct StreamSeed {
  double x = 0, y = 0, spare = 0;
};

class CStreamLineField {
 public:
  CStreamLineField();
  virtual ~CStreamLineField();
  CStreamLineField(const CStreamLineField&) = delete;
  CStreamLineField& operator=(const CStreamLineField&) = delete;

  // Drops the lines and the grid; with at least 2 rows and 2 columns makes a
  // zeroed grid of that size, takes the extent when it is unset (xmin equal
  // to xmax), and builds the regular seeds. Fewer rows or columns leave the
  // field without a grid and without seeds.
  void Initialize(int rows, int cols, float xmin, float xmax, float ymin, float ymax, float step,
                  int density);
  // The axes from the nodes' coordinates: x of row 0, y of column 0.
  void LoadCoordinates(const PointGrid& nodes);
  // u or v from the nodes' values, unless in gradient mode. A node grid of
  // another size than the field's is refused with a message, and the field
  // is then left without a grid.
  void LoadU(const PointGrid& nodes);
  void LoadV(const PointGrid& nodes);
  // What a gridding of the vector pair hands over, by componentIndex: 0
  // initialises the field from the grid's corners and loads u, 1 loads v.
  void PrepareFromNodes(const PointGrid& nodes);
  void SetExtents(float xmin, float xmax, float ymin, float ymax);

  // Takes the control as the field's own and selects its method by
  // InterpolateMethod. False, with the control kept but without an engine,
  // when the name is unknown.
  bool SetUpAuxiliaryControl(std::unique_ptr<IAuxiliaryControl> control, int insertLineCount,
                             int nearPointCount);
  // Frees the data of the field's auxiliary control and deletes it.
  void ReleaseAuxiliaryControl();
  // Grids the auxiliary control's samples, smooths the grid
  // iterationCount − 1 times and makes the field its negative gradient;
  // then releases the control.
  void MakeGradientField(int iterationCount);

  // Traces from the custom seeds, else from the regular seeds away from
  // visited cells, appending to lines. Nothing without a grid and an extent
  // of positive width and height.
  void TraceAll(bool simplify, float tolerance);

  // True with a grid of at least 2 × 2 nodes.
  bool HasGrid() const { return rows >= 2 && cols >= 2; }
  // u and v at (x, y) as 4-byte reals; the slope v / u, 0 when |u| < 0.001.
  float SlopeAt(float x, float y, float& u, float& v) const;
  // The seed indices along an axis of n nodes, spacing apart, ending at n − 1.
  static std::vector<int> BuildSeedIndices(int n, float spacing);

  // --- Settings, written directly by the control's vector methods.
  int maxWhirlIndex = 0;
  uint8_t gradientMode = 0;
  float DeltaH = 0;
  float IDW2Dist = 0;
  int RKType = 0;  // kept for the host; tracing does not read it
  int SpeadLineDensity = 0;
  int DistBetweenLines = 0;
  int DistBetweenArrows = 0;
  std::string InterpolateMethod;
  int arrowMaxLength = 10;
  int arrowMinLength = 1;
  int arrowHeadLength = 8;
  int arrowHeadAngle = 20;
  float shpHeadLength = -1.0f;
  int arrowPenWidth = 1;
  int arrowColor = 0;
  float lineHeadAngle = 20.0f;
  signed char componentIndex = 0;
  std::vector<StreamSeed> customSeeds;
  std::unique_ptr<IAuxiliaryControl> auxiliaryControl;

  // --- The grid, the lines and what tracing found; read-only to callers.
  int rows = 0, cols = 0;
  std::vector<double> xAxis, yAxis;
  std::vector<double> u, v;  // node (r, c) at r + c × rows
  std::vector<int> seedRows, seedCols;
  std::vector<StreamLine> lines;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  float step = 0;
  double speedMin = 0, speedMax = 0;

  const StreamCell& Cell(int row, int col) const { return cells_(row, col); }

 private:
  void FreeArrays();
  void ResetSpeedRange();
  bool LoadComponent(const PointGrid& nodes, std::vector<double>& target, const char* name);
  bool HasTraceableExtent() const;
  // (x, y) of node (row, col) in the extent.
  void NodePosition(int row, int col, float& x, float& y) const;
  StreamCell& CellAt(double x, double y);
  bool IsNearVisitedCell(int row, int col, int radius) const;
  static float SlopeOf(float u, float v);
  // One step from (x, y), where the field is (u, v): false when it leaves
  // the extent or enters a cell that it may not; u and v then hold the
  // field at the new point, which is where the next step starts.
  bool RungeKuttaStep(float x, float y, double& nx, double& ny, float& u, float& v, int32_t lineNumber);
  void TraceStreamLine(float x, float y, bool simplify, float tolerance);

  Grid<StreamCell> cells_;
};

CStreamLineField& GlobalStreamLineField();
