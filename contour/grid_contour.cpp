#include "contour/grid_contour.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "contour/cut_line_block.h"
#include "contour/grid_smoothing.h"
#include "contour/line_smoothing.h"
#include "contour/line_tracer.h"
#include "contour/tin_contour_host.h"
#include "contour/triangle_corner_cutting.h"
#include "core/memory_budget.h"
#include "interpolation/lagrange_2d.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/c_locale.h"
#include "platform/com/runtime.h"
#include "platform/framework/huge_page_array.h"
#include "platform/framework/line_point_arena.h"
#include "platform/framework/message_box.h"
#include "platform/framework/parallel_for.h"

std::string CGridContour::GridSetUpError(int rows, int cols) {
  if (rows < 1 || cols < 1)
    return FormatC("A grid of %d x %d nodes cannot be made: it needs at least one row and one column.", rows,
                   cols);
  return GridSizeError("A grid", rows, cols);
}

std::string CGridContour::GridSizeError(const char* what, int64_t rows, int64_t cols) {
  const int64_t nodes = rows <= kMaxMeshNodes / std::max<int64_t>(cols, 1) ? rows * cols : INT64_MAX;
  if (nodes > kMaxMeshNodes)
    return FormatC("%s of %lld x %lld nodes is too large.", what, static_cast<long long>(rows),
                   static_cast<long long>(cols));
  if (!FitsMemoryBudget(nodes, kBytesPerNode))
    return FormatC("%s of %lld x %lld nodes needs %lld MiB, more than %s.", what,
                   static_cast<long long>(rows), static_cast<long long>(cols),
                   static_cast<long long>(nodes * kBytesPerNode >> 20), MemoryBudgetText().c_str());
  return {};
}

CGridContour::CGridContour(int rowCount, int colCount, double contourStep, CZarvoCtrl* owner,
                           const GridFileFactory& makeGridFile)
    : step(contourStep), owner_(owner), meshHost_(std::make_unique<CTinContourHost>()) {
  if (rowCount < 0) {
    rows = cols = -1;
    interpolator = std::make_unique<CRandomInterpolator>(static_cast<float>(contourStep), owner);
  } else {
    if (const std::string error = GridSetUpError(rowCount, colCount); !error.empty())
      throw std::invalid_argument(error);
    PointGrid grid(rowCount, colCount);
    for (CGridNode& node : grid.Cells()) node.x = node.y = node.z = kBlank;
    InstallNodeGrid(std::move(grid));
  }
  CoInitialize(nullptr);
  if (!makeGridFile) return;
  gridFile_ = makeGridFile();
  if (!gridFile_) AfxMessageBox("Ostrova.dll is missing.");
}

CGridContour::~CGridContour() {
  interpolator.reset();
  if (gridFile_ && FAILED(gridFile_->Finish())) AfxMessageBox("delete 7");
  gridFile_.Reset();
  CoUninitialize();
}

int32_t CGridContour::GetMethodCode() const { return interpolator ? interpolator->methodCode : modeCode_; }

void CGridContour::InstallNodeGrid(PointGrid grid) {
  nodes = std::move(grid);
  rows = nodes.Rows();
  cols = nodes.Cols();
  centres_ = CellCentres();
  DropMesh();
}

void CGridContour::DropMesh() {
  tracedLines_ = std::vector<TracedLine>();
  mesh_.Clear();
}

void CGridContour::DropWorkingData() {
  DropMesh();
  centres_ = CellCentres();
}

// ---- Levels

bool CGridContour::HasLevel(float level) const {
  return std::any_of(levels_.begin(), levels_.end(), [level](float l) {
    return std::fabs(static_cast<double>(level) - static_cast<double>(l)) <= 1e-6;
  });
}

void CGridContour::AddCustomStep(float v) {
  if (!std::isfinite(v)) {
    AfxMessageBox(FormatC("The contour level %g is not a number.", static_cast<double>(v)));
    return;
  }
  if (HasLevel(v)) return;
  // The gaps are taken in 4-byte reals.
  if (levels_.empty())
    step = 1.0;
  else if (levels_.size() == 1)
    step = std::fabs(v - levels_[0]);
  else
    for (const float l : levels_) step = std::min(step, static_cast<double>(std::fabs(v - l)));
  levels_.push_back(v);
  if (std::fabs(v) < step && !(std::fabs(v) <= 0.0001f)) step = std::fabs(v);
}

void CGridContour::SortLevels() {
  // The list never holds two equal levels, so every sort gives one order.
  std::sort(levels_.begin(), levels_.end());
}

void CGridContour::NudgeNodeValues() {
  for (CGridNode& node : nodes.Cells()) MoveOffLevels(node.z, levels_);
  for (double& centre : centres_.Values()) MoveOffLevels(centre, levels_);
}

void CGridContour::CopyLevelsFrom(const CGridContour& other) {
  step = other.step;
  for (const float l : other.levels_)
    if (!HasLevel(l)) levels_.push_back(l);
}

// ---- Stages

namespace {

// Columns per chunk of the threaded copy of the values.
constexpr size_t kColumnsPerChunk = 16;

}  // namespace

void CGridContour::BuildCoordinateArrays() {
  const size_t gridRows = static_cast<size_t>(nodes.Rows()), gridCols = static_cast<size_t>(nodes.Cols());
  xs_.assign(gridCols, 0.0);
  ys_.assign(gridRows, 0.0);
  zs_.clear();
  zs_.resize(gridRows * gridCols);
  for (size_t c = 0; c < gridCols; ++c) xs_[c] = nodes(0, static_cast<int>(c)).x;
  for (size_t r = 0; r < gridRows; ++r) ys_[r] = nodes(static_cast<int>(r), 0).y;
  // Bands of columns go to threads: each fills its stretch of zs, reading a
  // short piece of every node row.
  zfw::ParallelFor(gridCols, kColumnsPerChunk, [&](size_t first, size_t end) {
    for (size_t r = 0; r < gridRows; ++r) {
      const std::span<const CGridNode> row = nodes.Row(static_cast<int>(r));
      for (size_t c = first; c < end; ++c) zs_[c * gridRows + r] = row[c].z;
    }
  });
}

IndexSpaceGrid CGridContour::CoordinateGrid() const { return {zs_, DataRows(), DataCols()}; }

bool CGridContour::RefineGrid(int count, bool clamp) {
  if (xs_.empty() || ys_.empty()) return true;
  const int n = dataFile.flag != 0 ? count : 1;
  const double yGap = MaxGap(ys_);
  const double xGap = static_cast<float>(MaxGap(xs_));
  const int64_t newRows = AxisSampleCount(n, ys_, yGap), newCols = AxisSampleCount(n, xs_, xGap);
  if (const std::string why = GridSizeError("The refined grid", newRows, newCols); !why.empty()) {
    AfxMessageBox(why);
    return false;
  }
  const std::vector<AxisSample> ySamples = AxisSamples(n, ys_, yGap);
  const std::vector<AxisSample> xSamples = AxisSamples(n, xs_, xGap);

  if (dataFile.flag == 0) {
    WriteGridToDataFile(gridFile_.Get(), CoordinateGrid(), xSamples, ySamples, dataFile);
    // A grid that only goes to the file leaves the host's grid in place.
    if (!dataFile.DataAndContour) return true;
  } else if (dataFile.flag != 1) {
    AfxMessageBox("other output");
    return true;
  }
  InstallNodeGrid(RefinedGrid(CoordinateGrid(), ySamples, xSamples, clamp, step));
  return true;
}

void CGridContour::ComputeCellCentres(bool snap) {
  DropMesh();
  centres_ = CellCentres();
  centres_ = CellCentres(nodes, snap, step);
}

bool CGridContour::PrepareTriLines() {
  if (!levels_.empty()) {
    SortLevels();
    NudgeNodeValues();
  }
  DropMesh();
  return mesh_.Build(nodes, centres_, step, levels_);
}

namespace {

// What one chunk of the smoothing reuses from line to line: a copy of the
// cut line in hand for the subdivision, and the corner passes' buffers.
struct SmoothingBuffers {
  CContourLine cut;
  CornerCuttingBuffers corners;
};

// The line that method 0 (at one third and one quarter) or 1 (subdivision
// to tolerance, its points taken from budget) makes of cut line i.
CContourLine SmoothedLine(CutLineBlock& cut, size_t i, int method, float tolerance, PointBudget& budget,
                          SmoothingBuffers& buffers) {
  const std::span<const LinePoint> points = cut.Points(i);
  if (method == 1) {
    CContourLine& line = buffers.cut;
    line.points.assign(points.begin(), points.end());
    line.level = cut.Level(i);
    line.closed = cut.Closed(i);
    CContourLine smoothed;
    SubdivideLine(line, tolerance, smoothed, budget);
    return smoothed;
  }
  // A closed line goes through the passes with its last point repeated.
  const bool closed = cut.Closed(i);
  if (closed) cut.Room(i)[points.size()] = points.back();
  return CutCornersThirdThenQuarter({points.data(), points.size() + (closed ? 1 : 0)}, cut.Level(i),
                                    closed ? 1 : 0, buffers.corners);
}

// Frees lines: the hundreds of thousands of a busy grid on a thread of their
// own, which it returns, when there are threads to spare; else at once. The
// heap keeps their memory: handing it back to the system while the corner
// passes run slows the passes down by more than the freeing takes.
std::jthread FreeInTurn(std::vector<TracedLine> lines, bool busy) {
  if (busy && zfw::ThreadLimit() > 1) {
    try {
      return std::jthread([lines = std::move(lines)]() mutable { lines = std::vector<TracedLine>(); });
    } catch (const std::system_error&) {
    }
  }
  return {};
}

// Traced lines per chunk of the threaded smoothing: enough to outweigh
// handing out a chunk, few enough that long lines even out.
constexpr size_t kLinesPerChunk = 64;

// Cut lines of this many bytes or more are smoothed into an arena: a few
// times the unused ends of the threads' last blocks.
constexpr size_t kArenaFromBytes = size_t{32} << 20;

}  // namespace

void CGridContour::SmoothLines(int method, float tolerance) {
  if (method == 1 && !(tolerance > 0.0f && std::isfinite(tolerance))) {
    AfxMessageBox(FormatC("The point step %g cannot be used: it must be a positive finite number.",
                          static_cast<double>(tolerance)));
    return;
  }
  tolerance_ = tolerance;
  tracedLines_.clear();
  cutLines_.clear();
  // The lines of the last calculation come back when the subdivision is
  // refused for the points it would make.
  std::vector<CContourLine> previous;
  if (method == 1)
    previous.swap(lines);
  else
    lines.clear();
  // The centres, the segments and the traced lines are working data of this
  // calculation: each stage releases what the next no longer needs.
  if (method == 2) {
    CopyLines();
    DropWorkingData();
    return;
  }
  // What the tracing frees of mapped memory (the partner table, on threads)
  // is written already: it becomes the corner passes' first blocks too.
  FreedPageReserve freedPages;
  {
    const FreedPageReserve::Keep keep(method == 0 ? &freedPages : nullptr);
    TraceLines();
  }
  if (method != 0 && method != 1) {
    DropWorkingData();
    AfxMessageBox("不存在的平滑方法！");
    return;
  }
  // Each line is cut on its own into its range of one block, on threads;
  // the mesh goes once every line is cut, before the smoothing makes the
  // lines longer. Then each line is smoothed on its own, in its slot of the
  // traced order.
  CutLineBlock cut(tracedLines_);
  const TriangleCornerCutter cutter(mesh_, nodes, step);
  cutter.CutInto(tracedLines_, cut);
  // The corner passes make each line at its size, so on a busy grid its
  // points come from the blocks of one arena, a block per thread at a time;
  // a few long lines (as on a smooth grid) would leave most of each thread's
  // block unused, and the subdivision grows its lines: their points come
  // from the heap.
  const bool inArena = method == 0 && cut.PointCount() * sizeof(LinePoint) >= kArenaFromBytes;
  // Freeing a busy grid's traced lines one by one takes milliseconds: with
  // threads to spare, one frees them while the corner passes run.
  std::jthread freeing;
  // The pages of the mesh, the centres and the traced lines freed here,
  // written already, become the arena's first blocks.
  if (!inArena) freedPages.Release();
  {
    const FreedPageReserve::Keep keep(inArena ? &freedPages : nullptr);
    freeing = FreeInTurn(std::move(tracedLines_), inArena);
    DropWorkingData();
  }
  std::vector<size_t> made;
  made.reserve(cut.MadeLines());
  for (size_t i = 0; i < cut.Lines(); ++i)
    if (cut.Made(i)) made.push_back(i);
  // The lines are first written here, all at once, their pages first
  // touched on threads.
  lines.reserve(made.size());
  AdviseHugePages(lines.data(), made.size() * sizeof(CContourLine));
  zfw::ResizeFaultedOnThreads(lines, made.size());
  PointBudget budget(MemoryBudgetItems(kBytesPerSmoothedPoint));
  LinePointArena arena(&freedPages);
  // Few lines (as on a smooth grid) go to the threads one by one.
  const size_t grain = std::clamp<size_t>(made.size() / 256, 1, kLinesPerChunk);
  zfw::ParallelFor(made.size(), grain, [&](size_t begin, size_t end) {
    std::optional<LinePointArena::Open> open;
    if (inArena) open.emplace(arena);
    SmoothingBuffers buffers;
    // A serial run gets the whole range as one chunk: the block is given
    // back by pieces of kLinesPerChunk lines all the same.
    for (size_t piece = begin; piece < end; piece += kLinesPerChunk) {
      const size_t pieceEnd = std::min(end, piece + kLinesPerChunk);
      for (size_t i = piece; i < pieceEnd; ++i)
        lines[i] = SmoothedLine(cut, made[i], method, tolerance, budget, buffers);
      cut.Done(made[piece], pieceEnd < made.size() ? made[pieceEnd] : cut.Lines());
    }
  });
  // The threads' last blocks end in huge pages partly used, and the pages
  // the last cut lines left are kept for no one.
  arena.ReleaseUnused();
  freedPages.Release();
  if (budget.Exhausted()) {
    lines = std::move(previous);
    AfxMessageBox(FormatC(
        "Smoothing the lines to the point step %g makes more than %lld points, the points that %s "
        "allows one smoothing; the smoothing is refused and the lines stay as they were. A larger "
        "point step gives fewer.",
        static_cast<double>(tolerance), static_cast<long long>(MemoryBudgetItems(kBytesPerSmoothedPoint)),
        MemoryBudgetText().c_str()));
  }
}

void CGridContour::TraceLines() { ::TraceLines(mesh_, step, tracedLines_); }

void CGridContour::CutCornersInTriangles(const TracedLine& traced) {
  if (std::optional<CContourLine> cut = TriangleCornerCutter(mesh_, nodes, step).Cut(traced))
    cutLines_.push_back(std::move(*cut));
}

namespace {

// Copies each line into lines as the walk hands it over.
class LineCopier final : public TracedLineSink {
 public:
  explicit LineCopier(std::vector<CContourLine>& lines) : lines_(lines) {}
  void Take(std::span<LevelCrossing* const> crossings, uint8_t closed) override {
    lines_.push_back(CopyTracedLine(crossings, closed));
  }

 private:
  std::vector<CContourLine>& lines_;
};

}  // namespace

void CGridContour::CopyLines() {
  // One thread copies each line as it is traced, so that the traced lines
  // are never held; threads trace the lines first and copy them together.
  if (zfw::ThreadLimit() == 1) {
    LineCopier copier(lines);
    WalkLinesInTurn(mesh_, step, copier);
    return;
  }
  TraceLines();
  const size_t first = lines.size();
  lines.resize(first + tracedLines_.size());
  zfw::ParallelFor(tracedLines_.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      lines[first + i] = CopyTracedLine(tracedLines_[i].crossings, tracedLines_[i].closed);
  });
}

std::vector<CRandomPoint*> CGridContour::Samples() const {
  std::vector<CRandomPoint*> samples;
  if (interpolator)
    for (const std::unique_ptr<CRandomPoint>& s : interpolator->samples) samples.push_back(s.get());
  return samples;
}

void CGridContour::MarkDataNodes(ByteGrid& marks) {
  if (interpolator) ::MarkDataNodes(nodes, Samples(), marks);
}

void CGridContour::SmoothGridPass(const ByteGrid& marks) {
  if (interpolator) ::SmoothGridPass(nodes, Samples(), marks);
}

// ---- Results

double CGridContour::ValueAt(double x, double y) const {
  if (xs_.empty() || ys_.empty()) return 0.0;
  return Lagrange2D(xs_, ys_, zs_, x, y);
}
