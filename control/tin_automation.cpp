// The triangulated network through automation: its selectors, the build
// that CalculateRandom runs for method code 5, reading triangles, edges
// and neighbours back by index, drawing the network and contouring it.
#include <cmath>
#include <new>
#include <utility>

#include "contour/grid_contour.h"
#include "contour/tin_contouring.h"
#include "control/tin_frames.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/circle_cell_table.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// Looks up an object in a list of owning pointers by an index from the host; an index outside the
// list gives null. The list keeps ownership.
template <class List>
auto* At(List& list, int index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get()
                                                                : nullptr;
}

}  // namespace

CRandomInterpolator* CZarvoCtrl::TinOfEngine() const {
  return engine_ ? engine_->interpolator.get() : nullptr;
}

// InitialRandom comes first, as the method code and smoothing are set on the interpolator found in
// the engine after it. A negative insertLineCount becomes 200, while nearPointCount goes on
// unchanged.
void CZarvoCtrl::SelectTIN(int insertLineCount, int nearPointCount, float step, int Smooth) {
  InitialRandom(insertLineCount < 0 ? 200 : insertLineCount, nearPointCount, step, -1.0f);
  if (CRandomInterpolator* s = TinOfEngine()) {
    s->methodCode = CRandomInterpolator::kTIN;
    s->Smooth = Smooth;
  }
}

void CZarvoCtrl::InitialRandomTIN(float step) { SelectTIN(-1, -1, step, 2); }

// The flag is only stored here; CalculateTIN hands it to the frame code, which then drops samples
// and triangles outside the frames.
void CZarvoCtrl::InitialRandomTINconstrain(int deleteWhenOutOfBorder) {
  InitialRandomTIN(1.0f);
  deleteWhenOutOfBorder_ = deleteWhenOutOfBorder != 0;
}

// Needs an engine with an interpolator, which is used here without a check. Duplicates go first,
// then the extent is widened, the frames are applied, and the network is built and numbered.
// Whatever is thrown, the network is cleared before the error is reported or passed on.
void CZarvoCtrl::CalculateTIN() {
  CRandomInterpolator* s = TinOfEngine();
  // Checked before anything is changed, so the samples stay as they were when the table is absent.
  if (CircleCellTable().Empty()) {
    AfxMessageBox(FormatC("CalculateRandom: TIN needs the neighbour-ring table %s, which is not loaded.",
                          kCircleCellFileName));
    return;
  }
  try {
    s->RemoveDuplicateSamples();
    ExtendScaleForRandomPoints(static_cast<float>(s->xMin), static_cast<float>(s->xMax),
                               static_cast<float>(s->yMin), static_cast<float>(s->yMax));
    CFrameConstrainedTin frames(display_.Get(), deleteWhenOutOfBorder_);
    if (std::unique_ptr<CRandomInterpolator> constrained =
            frames.ConstrainTinToFrames(*s, static_cast<float>(engine_->step), this)) {
      // The assignment destroys the interpolator that s pointed to, so s has to be read again.
      // From here on the engine holds the frame points and the samples that were kept.
      engine_->interpolator = std::move(constrained);
      s = engine_->interpolator.get();
    }
    s->BuildTIN();
    // This call adds the frame sides and otherwise only marks triangles, so the edges are rebuilt
    // after it. Numbering comes last because the getters hand these indexes to the host, which
    // uses them as list positions.
    frames.RemoveTrianglesOutsideFrames(*s);
    s->RebuildTINEdges();
    s->RenumberEdges();
    s->RenumberTriangles();
  } catch (const std::bad_alloc&) {
    s->ClearTIN();
    AfxMessageBox(FormatC("CalculateRandom: there is not enough memory to triangulate %zu samples.",
                          s->samples.size()));
  } catch (...) {
    // A display call failed half-way: no network is better than a torn one.
    s->ClearTIN();
    throw;
  }
  // Reached only when the network was built; the failures above leave the method earlier.
  InitializeForMask();
}

void CZarvoCtrl::GetTriangleCount(int* count) {
  *count = 0;
  if (const CRandomInterpolator* s = TinOfEngine()) *count = static_cast<int>(s->tinTriangles.size());
}

// The corner index is checked before the triangle's. A triangle index outside the list returns
// quietly and leaves the three results as the caller set them.
void CZarvoCtrl::GetTrianglePoint(int TriangleIndex, int PointIndex, float* x, float* y, float* value) {
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) return;
  if (PointIndex < 0 || PointIndex > 2) {
    AfxMessageBox("error:The index of the triangle should be less than 3.");
    return;
  }
  const CTinTriangle* t = At(s->tinTriangles, TriangleIndex);
  if (!t) return;
  const CRandomPoint& p = *t->corners[PointIndex];
  *x = static_cast<float>(p.x);
  *y = static_cast<float>(p.y);
  *value = static_cast<float>(p.z);
}

// An absent edge is reported as -1. A triangle index outside the list changes none of the results.
void CZarvoCtrl::GetTriangleEdges(int TriangleIndex, int* EdgeIndex1, int* EdgeIndex2, int* EdgeIndex3) {
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) {
    *EdgeIndex1 = *EdgeIndex2 = *EdgeIndex3 = -1;
    AfxMessageBox("GetTriangleEdges under construction");
    return;
  }
  const CTinTriangle* t = At(s->tinTriangles, TriangleIndex);
  if (!t) return;
  int* results[] = {EdgeIndex1, EdgeIndex2, EdgeIndex3};
  for (int k = 0; k < 3; ++k) *results[k] = t->edges[k] ? t->edges[k]->index : -1;
}

// Without an interpolator the count is -1, where GetTriangleCount gives 0.
void CZarvoCtrl::GetTriangleEdgeCount(int* EdgeCount) {
  const CRandomInterpolator* s = TinOfEngine();
  *EdgeCount = s ? static_cast<int>(s->tinEdges.size()) : -1;
}

void CZarvoCtrl::GetTriangleEdgeEndPoints(int EdgeIndex, float* x1, float* y1, float* x2, float* y2) {
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) {
    AfxMessageBox("can't get point positions.");
    return;
  }
  const CTinEdge* e = At(s->tinEdges, EdgeIndex);
  if (!e) return;
  *x1 = static_cast<float>(e->a->x);
  *y1 = static_cast<float>(e->a->y);
  *x2 = static_cast<float>(e->b->x);
  *y2 = static_cast<float>(e->b->y);
}

// An edge on the border of the network has one triangle, so the second result stays -1; an unknown
// edge leaves both at -1.
void CZarvoCtrl::GetTriangleNeighborsViaEdge(int EdgeIndex, int* TriangleIndex1, int* TriangleIndex2) {
  *TriangleIndex1 = *TriangleIndex2 = -1;
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) return;
  const CTinEdge* e = At(s->tinEdges, EdgeIndex);
  if (!e) return;
  if (!e->triangles.empty()) *TriangleIndex1 = e->triangles[0]->index;
  if (e->triangles.size() > 1) *TriangleIndex2 = e->triangles[1]->index;
}

// The neighbours found are packed to the front, so a result's position does not tell which edge it
// lies across. If the first edge is on the border and the others lead to triangles 4 and 9, the
// results are 4, 9 and -1.
void CZarvoCtrl::GetTriangleNeighborsViaSelf(int SelfIndex, int* TriangleIndex1, int* TriangleIndex2,
                                             int* TriangleIndex3) {
  *TriangleIndex1 = *TriangleIndex2 = *TriangleIndex3 = -1;
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) return;
  const CTinTriangle* t = At(s->tinTriangles, SelfIndex);
  if (!t) return;
  int* results[] = {TriangleIndex1, TriangleIndex2, TriangleIndex3};
  int written = 0;
  for (const CTinEdge* e : t->edges) {
    if (!e || e->triangles.size() != 2) continue;
    // The edge's two triangles are told apart by their stored index, which must therefore equal
    // the position in the list, as it does after RenumberTriangles.
    const CTinTriangle* other = e->triangles[0]->index == SelfIndex ? e->triangles[1] : e->triangles[0];
    *results[written++] = other->index;
  }
}

// A group of 0 or more is the number of the frame a point came from, and -1 marks an ordinary
// sample. Any other negative group would be counted in neither result.
void CZarvoCtrl::GetRandomPointCountInFrm(int* FrmPoints, int* InnerPoints) {
  *FrmPoints = *InnerPoints = 0;
  const CRandomInterpolator* s = TinOfEngine();
  if (!s) return;
  for (const std::unique_ptr<CRandomPoint>& p : s->samples) {
    if (p->group >= 0) ++*FrmPoints;
    if (p->group == -1) ++*InnerPoints;
  }
}

void CZarvoCtrl::AddFrmCtrlPointForTIN(double x, double y, double value) {
  if (!display_) {
    AfxMessageBox("no initial yet:2");
    return;
  }
  const HRESULT result = display_->AddFrameControlPointForTIN(static_cast<float>(x), static_cast<float>(y),
                                                              static_cast<float>(value));
  // The two results a host can cause by its calls become messages; every other failure is thrown.
  if (result == E_UNEXPECTED) {
    AfxMessageBox("AddFrmCtrlPointForTIN: no frame is open; AddNewFrame starts one.");
    return;
  }
  if (result == E_INVALIDARG) {
    AfxMessageBox("AddFrmCtrlPointForTIN: a frame point must be given as finite numbers.");
    return;
  }
  ThrowIfFailed(result);
}

void CZarvoCtrl::DrawTIN(int dc) {
  const CRandomInterpolator* s = TinOfEngine();
  if (!s || !display_) return;
  // GDI colours hold blue in the high byte and red in the low one, so frame points are marked in
  // blue and the other samples in red.
  HPEN framePen = CreatePen(PS_SOLID, 1, 0xFF0000);
  HPEN samplePen = CreatePen(PS_SOLID, 1, 0x0000FF);
  const auto screen = [this](const CRandomPoint& p) {
    int sx = 0, sy = 0;
    GetScrPosFromRealPos(static_cast<float>(p.x), static_cast<float>(p.y), &sx, &sy);
    return std::pair(sx, sy);
  };
  for (const std::unique_ptr<CTinTriangle>& t : s->tinTriangles) {
    const auto [x0, y0] = screen(*t->corners[0]);
    MoveToEx(dc, x0, y0, nullptr);
    // The pen starts at corner 0, so visiting 1, 2 and then 0 closes the outline and marks each
    // corner once per triangle.
    for (const int k : {1, 2, 0}) {
      const CRandomPoint& corner = *t->corners[k];
      const auto [sx, sy] = screen(corner);
      HGDIOBJ previous = SelectObject(dc, corner.group >= 0 ? framePen : samplePen);
      // Rectangle leaves out its right and bottom edges: a reach of 3 gives a mark 5 pixels wide,
      // from sx - 2 to sx + 2, and a reach of 2 gives 4 pixels.
      const int reach = k == 2 ? 2 : 3;
      Rectangle(dc, sx - 2, sy - 2, sx + reach, sy + reach);
      // The caller's pen is put back before LineTo, so the sides are drawn with it and the two
      // pens are no longer selected when they are deleted. Rectangle does not move the current
      // position, so the line still starts at the previous corner.
      SelectObject(dc, previous);
      LineTo(dc, sx, sy);
    }
  }
  DeleteObject(framePen);
  DeleteObject(samplePen);
}

// The traced lines go into the engine's own list, from which they are handed to the display. The
// simplify setting is changed only for that transfer and is restored on both the normal and the
// throwing path.
void CZarvoCtrl::TIN2Contours(float SimpleStep, const BSTR& CustomizeSteps) {
  const std::string levels = BstrToString(CustomizeSteps);
  CRandomInterpolator* s = TinOfEngine();
  if (!s) return;
  TINToContours(*s, SimpleStep, levels, engine_->lines);
  // The lines go over as they were traced, without thinning.
  const bool simplify = std::exchange(simplify_, false);
  try {
    TransferLinesToDisplay(false, true);
  } catch (...) {
    simplify_ = simplify;
    throw;
  }
  simplify_ = simplify;
}
