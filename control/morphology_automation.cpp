// The morphology tools through automation: the grid of the control's
// morphology object, its thinning, branch pruning and spot removal, and the
// output of its skeleton lines and of its set cells as polygons, both as
// shapefiles.
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "analysis/skeleton_tracer.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/com/bstr.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "writers/shape_layer_writer.h"

namespace {

// The answer for a cell that is outside the grid or not set; it is the lowest finite float.
constexpr float kNoCellValue = -3.4028235e38f;

// The tracer's lines as the records of a line shapefile.
class ShapeLineOutput final : public SkeletonLineOutput {
 public:
  // The vertices are handed to the writer first, and WriteLine then ends them as one record with
  // its attributes.
  explicit ShapeLineOutput(std::string_view path) : writer_(path, "line") {}
  void AddField(std::string_view name, std::string_view typeText, int width, int decimals) override {
    writer_.AddField(name, typeText, width, decimals);
  }
  void WriteLine(std::span<const ChainPoint> points, char delimiter, std::string_view attributes) override {
    for (const ChainPoint& p : points) writer_.AddVertex(false, p.x, p.y);
    writer_.WriteLine(delimiter, attributes);
  }

 private:
  CShapeLayerWriter writer_;
};

// Gives the tracer the host's frame, which must have finite corners and a
// finite extent; false, with a message and nothing changed, otherwise.
bool SetFrame(const char* method, CSkeletonTracer& tracer, float x1, float x2, float y1, float y2) {
  // Testing the differences covers the corners too, since an infinite or NaN corner makes its
  // difference non-finite. It also catches finite corners whose distance overflows a float.
  // Reversed corners pass here.
  if (!std::isfinite(x2 - x1) || !std::isfinite(y2 - y1)) {
    AfxMessageBox(FormatC("%s: the frame %g, %g, %g, %g is not a finite rectangle.", method, x1, x2, y1, y2));
    return false;
  }
  tracer.x1 = x1;
  tracer.x2 = x2;
  tracer.y1 = y1;
  tracer.y2 = y2;
  return true;
}

}  // namespace

// The new tracer is built completely before it replaces the old one, so a refused size or a lack
// of memory leaves the previous grid usable. Both grids exist for a moment. A success starts
// afresh, dropping earlier items and settings.
void CZarvoCtrl::MatMorpInitialize(int mapRow, int mapCol, int /*CoreElementCount*/) {
  if (const std::string why = CMorphologyMatrix::SizeError(mapRow, mapCol); !why.empty()) {
    AfxMessageBox("MatMorpInitialize: " + why);
    return;
  }
  try {
    auto fresh = std::make_unique<CSkeletonTracer>(mapRow, mapCol);
    morphology_ = std::move(fresh);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(FormatC("MatMorpInitialize: there is not enough memory for a grid of %d x %d cells.",
                          mapRow, mapCol));
  }
}

bool CZarvoCtrl::MatMorpSetItemTo1(int RowIndex, int ColIndex) {
  return morphology_ && morphology_->matrix.SetItemTo1(RowIndex, ColIndex);
}

void CZarvoCtrl::MatMorpCalSkeleton(int dilationPara) {
  if (morphology_) morphology_->matrix.CalSkeleton(dilationPara != 0);
}

// Answers 0 both for an unset cell and for one outside the grid; MatMorpGetElement tells them
// apart with -1.
short CZarvoCtrl::MatMorpGetSkeletonElement(int RowIndex, int ColIndex) {
  if (!morphology_ || !morphology_->matrix.Contains(RowIndex, ColIndex)) return 0;
  return morphology_->matrix.Item(RowIndex, ColIndex) > 0 ? 1 : 0;
}

short CZarvoCtrl::MatMorpGetElement(int row, int col) {
  if (!morphology_ || !morphology_->matrix.Contains(row, col)) return -1;
  return morphology_->matrix.Item(row, col);
}

float CZarvoCtrl::MatMorpGetElementValue(int r, int c) {
  if (!morphology_ || !morphology_->matrix.Contains(r, c) || morphology_->matrix.Item(r, c) <= 0)
    return kNoCellValue;
  return morphology_->matrix.Value(r, c);
}

// Storing a value does not set the item: MatMorpGetElementValue returns the value only while the
// item is above 0.
void CZarvoCtrl::MatMorpSetItemValue(int RowIndex, int ColIndex, float value) {
  if (morphology_ && morphology_->matrix.Contains(RowIndex, ColIndex))
    morphology_->matrix.Value(RowIndex, ColIndex) = value;
}

void CZarvoCtrl::MatMorpSetCrossPressOn(int crossPress) {
  if (morphology_) morphology_->matrix.crossPress = crossPress != 0;
}

void CZarvoCtrl::MatMorpSetSimplifyLine(int simplify) {
  if (morphology_) morphology_->simplify = simplify > 0;
}

void CZarvoCtrl::MatMorpSetSpotThreshold(float threshold) {
  if (morphology_) morphology_->spotThreshold = threshold;
}

void CZarvoCtrl::MatMorpDeleteSmallBranches() {
  if (morphology_) morphology_->matrix.DeleteSmallBranches();
}

// The spots are the groups of set items joined through all eight
// neighbours, labelled by a control of their own. A spot of at most
// RadLength cells none of whose values lies above the spot threshold is
// cleared; every other spot stays whole. The workspace and the values are
// not touched.
void CZarvoCtrl::MatMorpDeleteSpots(int RadLength) {
  if (!morphology_) return;
  auto labeller = std::make_unique<CZarvoCtrl>();
  labeller->FreeData();
  CMorphologyMatrix& matrix = morphology_->matrix;
  const float threshold = morphology_->spotThreshold;
  labeller->InitializeConnectedDomain(matrix.Rows(), matrix.Cols());
  for (int r = 0; r < matrix.Rows(); ++r)
    for (int c = 0; c < matrix.Cols(); ++c)
      if (matrix.Item(r, c) > 0) labeller->SetConnectedDomainPointTo1(r, c);
  labeller->SearchConnectedDomain(BStr("EdgeCorner").Get());
  const int groups = labeller->GetConnectedDomainGroupCount();
  for (int g = 0; g < groups; ++g) {
    const int n = labeller->GetConnectedDomainPtCntInGroup(g);
    // The limit is inclusive: with RadLength 5, a spot of five cells is examined and one of six is
    // kept unseen.
    if (n > RadLength) continue;
    const auto cellOf = [&](int k) {
      std::pair<int, int> cell{0, 0};
      labeller->GetConnectedDomainPntFromGroup(g, k, &cell.first, &cell.second);
      return cell;
    };
    // Cleared cell by cell until a value above the threshold keeps the spot.
    for (int k = 0; k < n; ++k) {
      const auto [row, col] = cellOf(k);
      // With threshold 0.5 and values 0.2, 0.9, 0.1, the first two cells are cleared, then 0.9
      // sets all three back to 1 and ends the loop. Clearing does not disturb the search, because
      // the group's cells come from the labeller and not from the matrix.
      matrix.Item(row, col) = 0;
      if (matrix.Value(row, col) > threshold) {
        for (int m = 0; m < n; ++m) {
          const auto [r, c] = cellOf(m);
          matrix.Item(r, c) = 1;
        }
        break;
      }
    }
  }
}

void CZarvoCtrl::MatMorpGradToSHPLine(const BSTR& Path, int withGradValue, float x1, float x2, float y1,
                                      float y2) {
  if (!morphology_ || !SetFrame("MatMorpGradToSHPLine", *morphology_, x1, x2, y1, y2)) return;
  CSkeletonTracer& tracer = *morphology_;
  const bool withValue = withGradValue > 0;
  // Asked before the output is made, so a refused trace never constructs a writer for the path.
  if (!tracer.CanTrace(withValue)) return;
  ShapeLineOutput output(BstrView(Path));
  tracer.SkeletonToShpLines(output, withValue, tracer.simplify);
}

// Paints the set cells as heights on a node grid, contours it between background and cells, and
// writes the resulting polygons. The work runs in the control's own engine, so it replaces the
// contour grid the host had.
void CZarvoCtrl::MatMorpGradToSHPPolygons(const BSTR& Path, int Densify, float x1, float x2, float y1,
                                          float y2) {
  if (!morphology_ || !SetFrame("MatMorpGradToSHPPolygons", *morphology_, x1, x2, y1, y2)) return;
  CSkeletonTracer& tracer = *morphology_;
  const CMorphologyMatrix& matrix = tracer.matrix;
  // These cases would divide by zero below: Densify - 1 in the cell size, and the row and column
  // counts less one in dx and dy.
  if (x2 <= x1 || y2 <= y1 || matrix.Rows() < 2 || matrix.Cols() < 2 || Densify == 1) return;

  // Densify is the node count along the longer side; below 1 it means 100 nodes. A 200 x 100 frame
  // with Densify 101 gives cell 2, hence 101 columns and 51 rows.
  const float cell = std::max(x2 - x1, y2 - y1) / static_cast<float>(Densify < 1 ? 99 : Densify - 1);
  const float rowSpan = (y2 - y1) / cell, colSpan = (x2 - x1) / cell;
  constexpr float kMaxSpan = 1e9f;
  // The spans are bounded before the conversion to int, which could not hold a huge one. The
  // negated comparison rejects NaN as well.
  if (!(rowSpan < kMaxSpan && colSpan < kMaxSpan) ||
      !CGridContour::GridSetUpError(static_cast<int>(RoundAwayFromZero(rowSpan)) + 1,
                                    static_cast<int>(RoundAwayFromZero(colSpan)) + 1)
           .empty()) {
    AfxMessageBox(FormatC("MatMorpGradToSHPPolygons: Densify %d makes too large a node grid.", Densify));
    return;
  }
  const int rows = static_cast<int>(RoundAwayFromZero(rowSpan)) + 1;
  const int cols = static_cast<int>(RoundAwayFromZero(colSpan)) + 1;
  // A very thin frame ends here: a side of 0.5 with cell 2 spans 0.25, which rounds to 0 and
  // leaves one row.
  if (rows < 2 || cols < 2) {
    AfxMessageBox(
        FormatC("MatMorpGradToSHPPolygons: the frame gives a node grid of %d x %d nodes; "
                "it needs at least two rows and two columns.",
                rows, cols));
    return;
  }
  // Kept to detect a refusal: an unchanged engine after Initial must not be filled with this
  // method's points.
  const CGridContour* before = engine_.get();
  Initial(rows, cols, 1.0, 0, 0);
  if (!engine_ || engine_.get() == before) return;  // Initial said why

  // Every node first gets height 0 at its regular place; the set cells then overwrite their
  // nearest nodes.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      AddPoint(i, j, x1 + static_cast<float>(j) * cell, y1 + static_cast<float>(i) * cell, 0.0);
  // Dividing by the count less one puts the first and last matrix cells on the frame's edges.
  const float dx = (x2 - x1) / static_cast<float>(matrix.Cols() - 1);
  const float dy = (y2 - y1) / static_cast<float>(matrix.Rows() - 1);
  for (int f = 0; f < matrix.Rows(); ++f) {
    const int64_t h = RoundAwayFromZero(static_cast<float>(f) * dy / cell);
    if (h >= rows) continue;
    for (int i = 0; i < matrix.Cols(); ++i) {
      // With dx 20 and cell 2, matrix column 3 lands on node column 30. The node takes the cell's
      // exact position, not the regular one. Cells that share a node on a coarse grid leave the
      // last one written.
      const int64_t m = RoundAwayFromZero(static_cast<float>(i) * dx / cell);
      if (m < cols && matrix.Item(f, i) == 1)
        AddPoint(static_cast<int>(h), static_cast<int>(m), x1 + static_cast<float>(i) * dx,
                 y1 + static_cast<float>(f) * dy, 1.5);
    }
  }

  // Level 1 lies between the background's 0 and the cells' 1.5, so its contour encloses the set
  // cells. It must be added before Calculate, whose lines ConvertToPolygon needs.
  AddCustomedStep(1.0f);
  Calculate(0, 0);
  int built = 0;
  ConvertToPolygon(&built);
  BStr path(BstrView(Path)), kind("polygon");
  InitializeSHPFile(path.Address(), kind.Address());
  AddSelectedPlygnValueListForShp(0.9f);
  CreateShapeFile();
}
