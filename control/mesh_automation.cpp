// The mesh road of the control: large sparse matrices and triangulations
// that the host makes itself, contoured by the triangle-mesh contourer that
// lives in the grid contour engine's mesh host. The grid contour engine
// made here is a 5 × 5 one whose grid is never used: it serves for the
// step, the custom levels, the line list and the mesh host.
#include <cmath>

#include "contour/grid_contour.h"
#include "contour/tin_contour_host.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// What GetMethodCode answers for a mesh result, so that the line hand-over
// sends its lines alone.
constexpr int32_t kMeshModeCode = 11;

}  // namespace

bool CZarvoCtrl::NewMeshEngine(const char* method, float step) {
  FreeData();
  if (!std::isfinite(step) || step <= 0) {
    AfxMessageBox(FormatC("%s: the contour step must be a positive number, not %g.", method, step));
    return false;
  }
  Initial(5, 5, step, 1, 0);
  if (!engine_) return false;
  engine_->SetModeCode(kMeshModeCode);
  return true;
}

CTinContourEngine* CZarvoCtrl::Mesh() const { return engine_ ? engine_->MeshHost().Engine() : nullptr; }

void CZarvoCtrl::BindMeshLevelsAndLines() {
  engine_->SortLevels();
  engine_->MeshHost().BuildLevelList(static_cast<float>(engine_->step), engine_->GetLevels());
  engine_->lines.clear();
  Mesh()->lines = &engine_->lines;
}

void CZarvoCtrl::InitialLargeSparseMatrix(int RowCount, int ColCount, float XStart, float XEnd, float YStart,
                                          float YEnd, float step) {
  if (NewMeshEngine("InitialLargeSparseMatrix", step))
    engine_->MeshHost().NewEngine(XStart, XEnd, YStart, YEnd, RowCount, ColCount);
}

int CZarvoCtrl::AddLargeSparseMatrixPoint(int RowIndex, int ColIndex, float value) {
  if (engine_) engine_->MeshHost().SetGridValue(RowIndex, ColIndex, value);
  return 0;
}

void CZarvoCtrl::SmoothLargeSparseMatrix(int times, int crude) {
  if (CTinContourEngine* mesh = Mesh()) mesh->SmoothSparseMatrix(times, crude);
}

void CZarvoCtrl::CalculateLargeSparseMatrix() {
  if (!Mesh()) return;
  BindMeshLevelsAndLines();
  engine_->MeshHost().Run();
  TransferLinesToDisplay(false, true);
}

void CZarvoCtrl::InitializeForCustomizedTIN(float step) {
  if (NewMeshEngine("InitializeForCustomizedTIN", step)) engine_->MeshHost().NewEngine(0, 1, 0, 1, 2, 2);
}

void CZarvoCtrl::AddCustomizedTINPoint(float x, float y, float value) {
  if (engine_) engine_->MeshHost().AddPoint(x, y, value);
}

// The level list is made once, at the first triangle: a triangle refused
// for its indices must not make it a second time.
void CZarvoCtrl::AddTriangleToCustomizedTIN(int pointIndex1, int pointIndex2, int pointIndex3) {
  if (!Mesh()) return;
  if (!engine_->MeshHost().HasLevelList()) BindMeshLevelsAndLines();
  Mesh()->AddTriangle(pointIndex1, pointIndex2, pointIndex3);
}

void CZarvoCtrl::CalculateForCustomizedTIN() {
  if (!Mesh()) return;
  engine_->MeshHost().Run();
  TransferLinesToDisplay(false, true);
}
