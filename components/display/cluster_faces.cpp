#include "components/display/cluster_faces.h"

#include <malloc.h>

#include <algorithm>
#include <numeric>
#include <system_error>

#include "components/display/face_tracing.h"
#include "components/display/parallel_for.h"
#include "components/display/sliver_faces.h"

namespace display {

namespace {

// Noded faces narrower than this many grid steps are slivers.
constexpr double kSliverSteps = 8;

std::vector<int32_t> LevelsCrossedLeft(XY p, const std::vector<PreparedLine>& lines,
                                       std::span<const int32_t> lineIndices) {
  std::vector<int32_t> crossed;
  for (int32_t l : lineIndices) {
    const std::span<const FloatXY> points = lines[l].points;
    for (size_t k = 1; k < points.size(); ++k) {
      double x;
      if (CrossesAt(points[k - 1], points[k], p.y, &x) && x < p.x) crossed.push_back(lines[l].level);
    }
  }
  return crossed;
}

}  // namespace

std::optional<FramedFaces> FrameFaces(GEOSContextHandle_t h, const PolygonScale& scale,
                                      const std::vector<PreparedLine>& lines,
                                      std::span<const int32_t> lineIndices,
                                      std::vector<std::span<const XY>> edges) {
  if (edges.empty()) return std::nullopt;
  Box box;
  for (std::span<const XY> e : edges)
    for (const XY& p : e) box.Add(p);
  const auto [low, high] = box;
  const double pad = 16 * scale.grid + 1e-3 * std::max(high.x - low.x, high.y - low.y);
  const std::vector<XY> frame{{low.x - pad, low.y - pad},
                              {high.x + pad, low.y - pad},
                              {high.x + pad, high.y + pad},
                              {low.x - pad, high.y + pad},
                              {low.x - pad, low.y - pad}};
  std::optional<TracedInFrame> traced = TraceFacesInFrame(edges, frame);
  if (!traced) edges.push_back(frame);
  std::vector<PolygonizedFace> unsorted = traced ? std::move(traced->faces) : Polygonize(h, edges);
  const size_t polygonized = unsorted.size();
  if (polygonized < 2) return std::nullopt;
  MergeSliversInHoles(h, unsorted, kSliverSteps * scale.grid);
  // Largest first, the frame's face first of all; sorted by position, which
  // puts them in the order that sorting the faces themselves would.
  std::vector<size_t> order(unsorted.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return unsorted[a].area > unsorted[b].area; });
  std::vector<PolygonizedFace> faces;
  faces.reserve(order.size());
  for (size_t f : order) faces.push_back(std::move(unsorted[f]));
  FramedFaces framed;
  if (traced && faces.size() == polygonized) {
    // No face merged: the tracing knows which faces run along the outline.
    for (size_t k = 1; k < order.size(); ++k)
      if (order[k] < traced->alongOutline.size() && traced->alongOutline[order[k]])
        framed.outlineFaces.push_back(static_cast<int32_t>(k - 1));
  } else {
    const int32_t outer = 0;
    framed.outlineFaces = std::move(FacesInHoles(faces, {&outer, 1}, -1)[0]);
  }
  framed.outline = std::move(faces[0].holes);
  faces.erase(faces.begin());
  for (const PolygonizedFace& f : faces)
    framed.crossed.push_back(LevelsCrossedLeft(InteriorPoint(h, f.shell, f.holes), lines, lineIndices));
  framed.faces = std::move(faces);
  return framed;
}

void AddFramed(PolygonFaces& faces, int32_t c, std::optional<FramedFaces> framed) {
  Component& component = faces.found.components[c];
  component.noded = true;
  if (!framed) {
    for (int32_t l : component.lines) faces.found.componentOf[l] = kNone;
    return;
  }
  const int32_t first = static_cast<int32_t>(faces.faces.size());
  for (int32_t f : framed->outlineFaces) component.outlineFaces.push_back(first + f);
  component.outline = std::move(framed->outline);
  AddFaces(framed->faces, component, faces.faces);
  for (size_t f = 0; f < framed->crossed.size(); ++f)
    faces.faces[first + f].crossed = std::move(framed->crossed[f]);
}

ClusterFraming::ClusterFraming(const PolygonScale& scale, const std::vector<PreparedLine>& lines,
                               const PolygonFaces& faces)
    : scale_(scale), lines_(lines), faces_(faces) {
  const std::vector<Component>& components = faces.found.components;
  for (size_t c = 1; c < faces.firstApart; ++c)
    if (components[c].noded) clusters_.push_back(static_cast<int32_t>(c));
  framed_.resize(clusters_.size());
  // A few long lines may make most of the work: the clusters go to the
  // threads largest first, a large one alone and small ones together.
  points_.assign(clusters_.size(), 0);
  bySize_.resize(clusters_.size());
  for (size_t i = 0; i < clusters_.size(); ++i)
    for (int32_t l : components[clusters_[i]].lines) points_[i] += lines[l].points.size();
  std::iota(bySize_.begin(), bySize_.end(), size_t{0});
  std::stable_sort(bySize_.begin(), bySize_.end(), [&](size_t a, size_t b) { return points_[a] > points_[b]; });
  constexpr size_t kPointsPerTask = 4096, kClustersPerTask = kLinesPerTask / 8;
  taskStart_.push_back(0);
  for (size_t k = 0, taken = 0; k < bySize_.size(); ++k) {
    taken += points_[bySize_[k]];
    if (taken >= kPointsPerTask || k + 1 - taskStart_.back() == kClustersPerTask || k + 1 == bySize_.size()) {
      taskStart_.push_back(k + 1);
      taken = 0;
    }
  }
  const size_t helpers = std::min(ThreadLimit() - 1, taskStart_.size() - 1);
  onThreads_ = helpers > 0;
  try {
    if (onThreads_)
      helpers_ = std::async(std::launch::async,
                            [this, helpers] { ParallelFor(helpers, 1, [this](size_t, size_t) { Work(); }); });
  } catch (const std::system_error&) {
    onThreads_ = false;  // no thread to be had: AddTo frames them all
  }
}

// Left before AddTo (a pass in between failed): the helpers start no more.
ClusterFraming::~ClusterFraming() {
  nextTask_ = taskStart_.size() - 1;
  Wait();
}

void ClusterFraming::Work() {
  GeosContext context;
  const size_t tasks = taskStart_.size() - 1;
  constexpr size_t kPointsToTrimAfter = size_t{1} << 16;
  for (size_t task; (task = nextTask_.fetch_add(1)) < tasks;) {
    try {
      for (size_t k = taskStart_[task]; k < taskStart_[task + 1]; ++k) {
        const size_t i = bySize_[k];
        const Component& c = faces_.found.components[clusters_[i]];
        framed_[i] = FrameFaces(context.get(), scale_, lines_, c.lines,
                                NodeComponent(context.get(), scale_, lines_, faces_.found, c, false).edges);
        // GEOS frees a large cluster's working memory into this thread's
        // allocator arena, where no other thread can reuse it until it is
        // handed back; trimming costs a walk of every arena, so only then.
        // Framed on the caller's thread alone, it stays in the one arena
        // that the next clusters and the later passes allocate from; handed
        // back, it would only be faulted in afresh.
        if (onThreads_ && points_[i] >= kPointsToTrimAfter) malloc_trim(0);
      }
    } catch (...) {
      nextTask_ = tasks;  // the others start no more
      throw;
    }
  }
}

void ClusterFraming::Wait() {
  if (helpers_.valid()) helpers_.wait();
}

void ClusterFraming::AddTo(PolygonFaces& faces) {
  std::exception_ptr failure;
  try {
    Work();
  } catch (...) {
    failure = std::current_exception();
  }
  Wait();
  if (helpers_.valid()) helpers_.get();  // rethrows a helper's failure
  if (failure) std::rethrow_exception(failure);
  for (size_t i = 0; i < clusters_.size(); ++i) AddFramed(faces, clusters_[i], std::move(framed_[i]));
}

}  // namespace display
