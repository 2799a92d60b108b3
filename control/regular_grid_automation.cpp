// The regular-grid road of the control: making the engine, filling its
// nodes, running its stages, compensation and the grid accessors.
#include <cmath>
#include <new>
#include <string>

#include "analysis/stream_line_field.h"
#include "components/compensation/compensation_server.h"
#include "contour/grid_contour.h"
#include "control/component_creation.h"
#include "control/zarvo_ctrl.h"
#include "core/grid_node.h"
#include "platform/com/c_locale.h"
#include "platform/com/runtime.h"
#include "platform/framework/message_box.h"

namespace {

// A node coordinate of this or more means that the node has none yet.
constexpr double kNoCoordinate = 999999;

}  // namespace

// The old engine is dropped before the arguments are checked, so a refused call leaves the control
// without one, and AddPoint and the Calculate methods then return without doing anything.
void CZarvoCtrl::Initial(int row, int col, double step, short interposeValue, short restrictInterposedValue) {
  if (RefusedWhileGridding("Initial")) return;
  engine_.reset();
  // NaN compares false with 0, so the sign test alone would let it through.
  if (!std::isfinite(step) || step <= 0) {
    AfxMessageBox(FormatC("Initial: the contour step must be a positive number, not %g.", step));
    return;
  }
  // An empty string means that the size is acceptable; otherwise it holds the reason to show.
  if (const std::string why = CGridContour::GridSetUpError(row, col); !why.empty()) {
    AfxMessageBox("Initial: " + why);
    return;
  }
  try {
    engine_ = std::make_unique<CGridContour>(row, col, step, this, CreateGridFileComponent);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(FormatC("Initial: there is not enough memory for a grid of %d x %d nodes.", row, col));
    return;
  }
  // The refinement settings change only once the engine exists. ContourWithSmoothing reads them;
  // Calculate3 takes its detail as an argument.
  InterposeValue = interposeValue;
  RestrictInterposedValue = restrictInterposedValue;
}

void CZarvoCtrl::AddPoint(int row, int col, double x, double y, double value) {
  if (!engine_) return;
  // A point outside the grid sets no node, but it still widens the value range and the extents
  // below.
  if (engine_->HasNode(row, col)) engine_->nodes(row, col).Set(row, col, x, y, value, 1, engine_->step);
  if (value > zMax_) zMax_ = value;
  if (value < zMin_) zMin_ = value;
  // The coordinates are narrowed before the comparison, so the extents hold exactly the 4-byte
  // values that CompensateData later hands to its component.
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (fx < xMin_) xMin_ = fx;
  if (fx > xMax_) xMax_ = fx;
  if (fy < yMin_) yMin_ = fy;
  if (fy > yMax_) yMax_ = fy;
}

// Returns true when contouring must stop. A nonzero flag without streamLine passes silently; in
// the other cases the message is shown, and DataAndContour decides. With flag 0 and DataAndContour
// 1 the user sees the message and contouring goes on. engine_ must exist.
bool CZarvoCtrl::NeedsDataFileStop(const char* message) {
  const DataFileOutput& settings = engine_->dataFile;
  if (settings.flag != 0 && !settings.streamLine) return false;
  AfxMessageBox(message);
  return settings.DataAndContour == 0;
}

// The common run of Calculate and calculate2. Each stage works on the result of the one before:
// compensation changes the node values, the coordinate arrays and the refinement follow, and only
// then are cell centres computed and lines traced and smoothed.
void CZarvoCtrl::ContourWithSmoothing(int Compensate, int CompensateValue, int method, float tolerance,
                                      const char* fileMessage) {
  if (!engine_) return;
  if (!engine_->HasNodeGrid()) {
    AfxMessageBox("There is no grid to contour yet.");
    return;
  }
  if (NeedsDataFileStop(fileMessage)) return;
  if (Compensate != 0) CompensateData(CompensateValue);
  engine_->BuildCoordinateArrays();
  if (InterposeValue > 0) engine_->RefineGrid(1, RestrictInterposedValue != 0);
  engine_->ComputeCellCentres(true);
  // When no lines can be prepared the run ends here, so calculated_ keeps its old value and
  // nothing is sent to the display.
  if (!engine_->PrepareTriLines()) return;
  engine_->SmoothLines(method, tolerance);
  calculated_ = true;
  TransferLinesToDisplay(false, false);
}

void CZarvoCtrl::Calculate(int Compensate, int CompensateValue) {
  ContourWithSmoothing(Compensate, CompensateValue, 0, 0.03f,
                       "Can't Get Inserpolated Values in [Calculate].");
}

// PointStep travels as the tolerance of smoothing method 1; Calculate uses method 0 with a fixed
// 0.03.
void CZarvoCtrl::calculate2(int Compensate, int CompensateValue, float PointStep) {
  ContourWithSmoothing(Compensate, CompensateValue, 1, PointStep,
                       "Can't Get Inserpolated Values in [Calculate2].");
}

// Unlike Calculate this run shows no data-file message, smooths the grid itself and takes the
// refinement from Detail. CalculateRandom ends here too, after installing its grid.
void CZarvoCtrl::Calculate3(int Compensate, int CompensateValue, int Detail) {
  if (!engine_) return;
  if (!engine_->HasNodeGrid()) {
    AfxMessageBox("There is no grid to contour yet.");
    return;
  }
  if (Compensate != 0) CompensateData(CompensateValue);
  // The passes run on the grid before refinement, because the marks are sized by the present rows
  // and columns and tell the data nodes apart.
  RunGridSmoothing(engine_->smoothPasses);
  engine_->BuildCoordinateArrays();
  engine_->RefineGrid(Detail, false);
  // The field is prepared after RefineGrid, so it receives the refined nodes.
  if (engine_->dataFile.streamLine) GlobalStreamLineField().PrepareFromNodes(engine_->nodes);
  // Lines are made only for flag 1 or a nonzero DataAndContour. With flag 0 and DataAndContour 0
  // the run skips to the transfer at the end.
  if (engine_->dataFile.flag == 1 || engine_->dataFile.DataAndContour != 0) {
    engine_->ComputeCellCentres(false);
    // An auxiliary control stops once its cell centres are computed: it traces no lines, leaves
    // calculated_ alone and sends nothing to the display.
    if (auxiliary_) return;
    if (!engine_->PrepareTriLines()) return;
    engine_->SmoothLines(2, 0.03f);
    calculated_ = true;
  }
  if (!auxiliary_) TransferLinesToDisplay(false, false);
}

void CZarvoCtrl::RunGridSmoothing(int passes) {
  if (passes <= 0 || !engine_->interpolator) return;
  ByteGrid marks(engine_->rows, engine_->cols);
  // The marks are taken once, before the first pass, so every pass treats the same nodes as data
  // nodes.
  engine_->MarkDataNodes(marks);
  for (int pass = 0; pass < passes; ++pass) engine_->SmoothGridPass(marks);
}

// On a regular grid a row shares its y and a column its x. Node (2, 5) therefore takes y from the
// first node of row 2 that has a value and x from the first such node of column 5. A node counts
// as having a value when its z is below kNoCoordinate; if there is none, the coordinate stays as
// it was.
void CZarvoCtrl::FillNodeCoordinates(int row, int col) {
  CGridNode& node = engine_->nodes(row, col);
  for (int c = 0; c < engine_->cols; ++c)
    if (engine_->nodes(row, c).z < kNoCoordinate) {
      node.y = engine_->nodes(row, c).y;
      break;
    }
  for (int r = 0; r < engine_->rows; ++r)
    if (engine_->nodes(r, col).z < kNoCoordinate) {
      node.x = engine_->nodes(r, col).x;
      break;
    }
}

void CZarvoCtrl::CompensateData(int CompensateValue) {
  if (!engine_ || !engine_->HasNodeGrid()) return;
  const int rows = engine_->rows, cols = engine_->cols;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (engine_->nodes(r, c).x >= kNoCoordinate) FillNodeCoordinates(r, c);
      // The first test fills both coordinates, so this one serves nodes that have an x but still
      // lack a y.
      if (engine_->nodes(r, c).y >= kNoCoordinate) FillNodeCoordinates(r, c);
    }

  // The component is released and COM ended on every path out.
  struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
  } com;
  // Declared after com and so destroyed before it: the component must be released before
  // CoUninitialize runs.
  ComPtr<ICompensationServer> server;
  ThrowIfFailed(CoCreateInstance(CLSID_CompensationServer, nullptr, CLSCTX_ALL, IID_ICompensationServer,
                                 server.ReceiveVoid()));
  ThrowIfFailed(server->Initialize(rows, cols, xMin_, yMin_, xMax_, yMax_, CompensateValue));
  // The component gets the complete grid before Run, and the results are read only after it, so
  // the nodes can be overwritten in place.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      ThrowIfFailed(server->SetNode(r, c, static_cast<float>(engine_->nodes(r, c).z)));
  ThrowIfFailed(server->Run());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      float z = 0;
      ThrowIfFailed(server->GetNode(r, c, &z));
      // The result passes through KeepOffLevel with the contour step before it is stored, so the
      // node may differ slightly from what the component returned.
      engine_->nodes(r, c).z = KeepOffLevel(z, engine_->step);
    }
  ThrowIfFailed(server->Finish());
}

void CZarvoCtrl::AddCustomedStep(float x) {
  if (engine_) engine_->AddCustomStep(x);
}

void CZarvoCtrl::GetRowCol(int* RowCount, int* ColCount) {
  if (!engine_) return;
  *RowCount = engine_->rows;
  *ColCount = engine_->cols;
}

// Without an engine, or for an index outside the grid, the outputs keep the caller's values.
void CZarvoCtrl::GetMatrixPoint(int RowIndex, int ColIndex, float* x, float* y, float* value) {
  if (!engine_ || !engine_->HasNode(RowIndex, ColIndex)) return;
  const CGridNode& node = engine_->nodes(RowIndex, ColIndex);
  *x = static_cast<float>(node.x);
  *y = static_cast<float>(node.y);
  *value = static_cast<float>(node.z);
}

// Without an engine the answer is 0, which a caller cannot tell from a real value of 0.
void CZarvoCtrl::GetSstValueFromXY(float x, float y, float* value) {
  *value = engine_ ? static_cast<float>(engine_->ValueAt(x, y)) : 0.0f;
}

namespace {

// The index of the node along one axis nearest to v: an exact hit within
// 0.01, else the nearer end of the first bracket (a tie takes the later
// node), else the last index. All in 4-byte reals.
template <class CoordinateOf>
int NearestIndex(float v, int count, CoordinateOf coordinate) {
  // Starting at the lowest float makes a v below the first node of a rising axis fall into the
  // first bracket, which gives index 0.
  float previous = -3.4028235e38f;
  for (int i = 0; i < count; ++i) {
    const float here = coordinate(i);
    // The brackets below are strict on both sides, so a v that lies exactly on a node is found
    // only by this test.
    if (std::fabs(v - here) < 0.01f) return i;
    // With nodes 0, 10, 20 and v 14 the bracket closes at i = 2; the distances are 6 and 4, so the
    // result is 1. For v 15 they are equal and the result is 2. The second condition serves
    // falling axes.
    if ((previous < v && v < here) || (here < v && v < previous))
      return std::max(0, std::fabs(v - here) > std::fabs(v - previous) ? i - 1 : i);
    previous = here;
  }
  return count - 1;
}

}  // namespace

// Columns are searched along row 0 and rows along column 0, which presumes a grid parallel to the
// axes. Without an engine the outputs stay untouched; with an engine but no nodes both are -1. The
// third argument is ignored.
void CZarvoCtrl::GetMatrixPosFromXY(float x, float y, float, int* RowIndex, int* ColIndex) {
  if (!engine_) return;
  *RowIndex = *ColIndex = -1;
  if (!engine_->HasNodeGrid()) return;
  *ColIndex =
      NearestIndex(x, engine_->cols, [&](int c) { return static_cast<float>(engine_->nodes(0, c).x); });
  *RowIndex =
      NearestIndex(y, engine_->rows, [&](int r) { return static_cast<float>(engine_->nodes(r, 0).y); });
}

// The count takes effect at the next Calculate3; zero or less means no passes. Initial makes a new
// engine, so it must be called before this.
void CZarvoCtrl::SetSmoothMatrixPara(int _times) {
  if (engine_) engine_->smoothPasses = _times;
}

void CZarvoCtrl::SetOutputDirectionToDataFile(const BSTR& Path, float XStart, float XEnd, float XInterval,
                                              float YStart, float YEnd, float YInterval, int DataAndContour) {
  if (!engine_) return;
  DataFileOutput& settings = engine_->dataFile;
  // With flag 0, Calculate and calculate2 show their message and go on only if DataAndContour is
  // nonzero, and Calculate3 traces lines only in that case. streamLine is not touched here.
  settings.flag = 0;
  settings.Path = BstrToString(Path);
  settings.XStart = XStart;
  settings.XEnd = XEnd;
  settings.XInterval = XInterval;
  settings.YStart = YStart;
  settings.YEnd = YEnd;
  settings.YInterval = YInterval;
  settings.DataAndContour = DataAndContour;
}

void CZarvoCtrl::SetMapScale(float, float, float, float) {}
void CZarvoCtrl::Substract(int*, int*, int, int) {}
void CZarvoCtrl::CompensateWithoutCal(int) {}
void CZarvoCtrl::InitialFromStr(const BSTR&) {}
void CZarvoCtrl::InitialFromFile(const BSTR&, float, float) { AfxMessageBox("constructing.2005.11.3"); }
void CZarvoCtrl::InitialFromMatrixFile(const BSTR&, float) { AfxMessageBox("constructing 2005.11.3"); }
void CZarvoCtrl::SetConfigue() {}
void CZarvoCtrl::SaveData() {}
void CZarvoCtrl::Nop2() {}
void CZarvoCtrl::Nop3() {}
