#include "components/display/polygon_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <future>
#include <malloc.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include "components/display/cluster_faces.h"
#include "components/display/component_nesting.h"
#include "components/display/face_bands.h"
#include "components/display/line_components.h"
#include "components/display/parallel_for.h"
#include "components/display/polygon_output.h"
#include "components/display/rectangle_faces.h"
#include "platform/framework/process_owned.h"

namespace display {

namespace {

std::vector<float> BandLevels(const PolygonSource& source) {
  std::vector<float> levels = source.levels;
  for (const ContourLine& line : source.lines) levels.push_back(line.level);
  levels.erase(std::remove_if(levels.begin(), levels.end(), [](float v) { return !std::isfinite(v); }),
               levels.end());
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

// The smallest rectangle of 4-byte reals that holds r (r itself when its
// sides are 4-byte reals, as the component's bounds are); sides beyond
// their range are no number.
GridRectangle WidenedToFloats(const GridRectangle& r) {
  auto widened = [](double v, float outwards) -> double {
    if (!(std::abs(v) <= FLT_MAX)) return NAN;
    const float f = static_cast<float>(v);
    return f == v || (f < v) == (outwards < 0) ? f : std::nextafter(f, outwards);
  };
  return {widened(r.x0, -INFINITY), widened(r.x1, INFINITY), widened(r.y0, -INFINITY), widened(r.y1, INFINITY)};
}

std::optional<GridRectangle> RectangleOf(const PolygonSource& source) {
  if (source.bounds) {
    const GridRectangle b = WidenedToFloats(*source.bounds);
    if (std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1) &&
        b.x0 < b.x1 && b.y0 < b.y1)
      return b;
  }
  GridRectangle box{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const ContourLine& line : source.lines)
    for (const XY p : line.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
      box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
    }
  if (!(box.x0 < box.x1 && box.y0 < box.y1)) return std::nullopt;
  return box;
}

// The passes' working memory, freed on many threads, stays with their
// allocator's arenas until it is handed back to the system: on threads,
// after each build, by a thread of its own while the caller goes on. Each
// trim waits for the one before, and the library's end for the last.
class HeapTrim {
 public:
  static void Start() {
    HeapTrim& trim = Instance();
    if (ThreadLimit() == 1 || getpid() != trim.owner_) {
      malloc_trim(0);
      return;
    }
    std::lock_guard<std::mutex> lock(trim.guard_);
    if (trim.last_.valid()) trim.last_.wait();
    try {
      trim.last_ = std::async(std::launch::async, [] { malloc_trim(0); });
    } catch (const std::system_error&) {
      malloc_trim(0);  // no thread to be had
    }
  }

 private:
  // A forked child has none of its parent's threads, nor a lock or trim of
  // theirs: it trims on its own thread, and leaves what it inherited alone.
  static HeapTrim& Instance() { return zfw::ProcessOwned<HeapTrim>(); }

  std::mutex guard_;
  std::future<void> last_;
  const pid_t owner_ = getpid();
};

// The passes, each in a file of its own, hand their results on in order:
// the lines grouped into components, the faces of the rectangle (noding
// the crowded stretches), their bands, the faces of the clusters, the
// nesting of closed lines and clusters, and the polygons. Of settings only
// the corner values and the step are read. The lines' y are scaled by
// 2^yScale into the plane of rectangle as they are prepared.
std::vector<ContourPolygon> BuildPolygons(GEOSContextHandle_t h, const std::vector<ContourLine>& source,
                                          int yScale, const std::vector<float>& levels,
                                          const GridRectangle& rectangle, const PolygonSource& settings) {
  const PolygonScale scale(rectangle);
  std::vector<PreparedLine> lines = PrepareLines(scale, source, levels, yScale);
  // The index goes once the crowding is found and the nesting rays are
  // cast, before the rectangle is faced; it is built again only for the rays
  // that met a cluster that vanished.
  LineComponents found;
  std::vector<RayHit> hits;
  {
    Crowding crowding;
    const SegmentIndex index(lines, scale.r, scale.near, &crowding);
    found = FindComponents(scale, lines, crowding);
    hits = CastNestingRays(found, index);
  }
  // Sorted meanwhile; the rectangle's passes run on one thread for long stretches.
  std::future<std::vector<int32_t>> order = StartNestingOrder(found);
  PolygonFaces faces = FaceRectangle(h, scale, lines, std::move(found));
  {
    // Bands and nesting look up the same large faces of component 0, through
    // the strips the faces keep.
    FaceLocator locator(faces);
    {
      // Component 0's faces are banded first, on all threads. The clusters
      // are then framed on all threads but one, while the islands are looked
      // up on that one, so that no more threads than there are allocate at
      // once.
      RectangleBands bands(h, scale, levels, settings.corners, lines, locator, faces);
      ClusterFraming clusters(scale, lines, faces);
      bands.NestIslands(!clusters.Helped());
      clusters.AddTo(faces);
    }
    {
      SegmentIndexOnDemand index(lines, scale.r, scale.near);
      RecastVanished(faces, index, hits);
    }
    const int32_t bandCount = static_cast<int32_t>(levels.size()) + 1;
    NestComponents(scale.r, bandCount, lines, hits, order.get(), locator, faces);
  }
  std::vector<ContourPolygon> polygons =
      OutputPolygons(levels, settings.step, yScale, std::move(lines), std::move(faces));
  HeapTrim::Start();
  return polygons;
}

}  // namespace

std::vector<ContourPolygon> BuildContourPolygons(GEOSContextHandle_t h, const PolygonSource& source) {
  std::vector<float> levels = BandLevels(source);
  const std::optional<GridRectangle> rectangle = RectangleOf(source);
  if (levels.empty() || !rectangle) return {};
  // The builder holds its points in 4-byte reals: the scaling stops short
  // of taking the rectangle's sides out of their range.
  int k = AxisBalance(*rectangle);
  while (k != 0 && !(FloatXY::Holds(std::ldexp(rectangle->y0, k)) && FloatXY::Holds(std::ldexp(rectangle->y1, k))))
    k -= k > 0 ? 1 : -1;
  GridRectangle r = *rectangle;
  r.y0 = std::ldexp(r.y0, k), r.y1 = std::ldexp(r.y1, k);
  return BuildPolygons(h, source.lines, k, levels, r, source);
}

}  // namespace display
