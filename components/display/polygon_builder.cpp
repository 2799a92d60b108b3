#include "components/display/polygon_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <unordered_map>

#include "components/display/band_assignment.h"
#include "components/display/segment_index.h"

namespace display {

namespace {

// A line ready for building: doubles inside the rectangle, open ends on it,
// closed lines closed.
struct Line {
  std::vector<XY> points;
  bool closed;
  bool onBoundary;  // an open line whose ends lie on the rectangle
  int32_t level;    // index into the band levels
};

struct Face {
  Ring shell;
  std::vector<Ring> innerRings;      // holes that GEOS found (faces of the noded set)
  std::vector<int32_t> innerFaces;   // the faces across those holes
  std::vector<int32_t> children;     // closed lines directly inside
  int32_t line = -1;                 // the closed line that is the shell, if any
  double area = 0;
  Geometry geometry{nullptr, GeometryDeleter{nullptr}};
  Prepared prepared{nullptr, PreparedDeleter{nullptr}};
};

std::vector<float> BandLevels(const PolygonSource& source) {
  std::vector<float> levels = source.levels;
  for (const ContourLine& line : source.lines) levels.push_back(line.level);
  levels.erase(std::remove_if(levels.begin(), levels.end(), [](float v) { return !std::isfinite(v); }),
               levels.end());
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

std::optional<GridRectangle> RectangleOf(const PolygonSource& source) {
  if (source.bounds) {
    const GridRectangle& b = *source.bounds;
    if (std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1) &&
        b.x0 < b.x1 && b.y0 < b.y1)
      return b;
  }
  GridRectangle box{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const ContourLine& line : source.lines)
    for (const XY& p : line.points) {
      box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
      box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
    }
  if (!(box.x0 < box.x1 && box.y0 < box.y1)) return std::nullopt;
  return box;
}

class Builder {
 public:
  Builder(GEOSContextHandle_t h, const PolygonSource& source, std::vector<float> levels,
          GridRectangle r)
      : h_(h), source_(source), levels_(std::move(levels)), r_(r), ringTree_(h), faceTree_(h) {
    const double magnitude = std::max({std::abs(r.x0), std::abs(r.x1), std::abs(r.y0),
                                       std::abs(r.y1), r.x1 - r.x0, r.y1 - r.y0});
    // Closer than this, 4-byte coordinates no longer tell two points apart.
    tol_ = 2 * FLT_EPSILON * magnitude;
  }

  std::vector<ContourPolygon> Run() {
    PrepareLines();
    FindCrowdedLines();
    BuildBoundaryFaces();
    AddRingFaces();
    NestRings();
    std::vector<FaceBoundary> boundaries = FindBoundaries();
    const std::vector<int32_t> bands = AssignBands(static_cast<int32_t>(faces_.size()), boundaries, Seeds());
    return Output(bands);
  }

 private:
  // Lines --------------------------------------------------------------------

  XY Clamp(XY p) const { return {std::clamp(p.x, r_.x0, r_.x1), std::clamp(p.y, r_.y0, r_.y1)}; }

  double BoundaryDistance(XY p) const {
    return std::min({p.x - r_.x0, r_.x1 - p.x, p.y - r_.y0, r_.y1 - p.y});
  }

  XY SnapToBoundary(XY p) const {
    const double d[4] = {p.x - r_.x0, r_.x1 - p.x, p.y - r_.y0, r_.y1 - p.y};
    const int side = static_cast<int>(std::min_element(d, d + 4) - d);
    switch (side) {
      case 0: return {r_.x0, p.y};
      case 1: return {r_.x1, p.y};
      case 2: return {p.x, r_.y0};
      default: return {p.x, r_.y1};
    }
  }

  int32_t LevelIndex(float level) const {
    return static_cast<int32_t>(std::lower_bound(levels_.begin(), levels_.end(), level) - levels_.begin());
  }

  void PrepareLines() {
    const double snapDistance =
        std::max(4 * tol_, 1e-5 * std::hypot(r_.x1 - r_.x0, r_.y1 - r_.y0));
    for (const ContourLine& source : source_.lines) {
      if (!std::isfinite(source.level)) continue;
      Line line{{}, source.closed, false, LevelIndex(source.level)};
      for (const XY& raw : source.points) {
        if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
        const XY p = Clamp(raw);
        // Points closer than the coordinates can resolve are one point.
        if (!line.points.empty() && std::hypot(p.x - line.points.back().x, p.y - line.points.back().y) < tol_)
          continue;
        line.points.push_back(p);
      }
      if (line.closed) {
        if (line.points.size() > 1 && line.points.back() == line.points.front()) line.points.pop_back();
        while (line.points.size() > 1 && std::hypot(line.points.back().x - line.points.front().x,
                                                    line.points.back().y - line.points.front().y) < tol_)
          line.points.pop_back();
        if (line.points.size() < 3) continue;
        line.points.push_back(line.points.front());
      } else {
        if (line.points.size() < 2) continue;
        XY& first = line.points.front();
        XY& last = line.points.back();
        line.onBoundary = BoundaryDistance(first) <= snapDistance && BoundaryDistance(last) <= snapDistance;
        if (line.onBoundary) first = SnapToBoundary(first), last = SnapToBoundary(last);
      }
      lines_.push_back(std::move(line));
    }
  }

  void FindCrowdedLines() {
    std::vector<std::vector<XY>> points;
    std::vector<bool> closed;
    points.reserve(lines_.size());
    for (const Line& line : lines_) points.push_back(line.points), closed.push_back(line.closed);
    index_.emplace(points_ = std::move(points), closed_ = std::move(closed), 2 * tol_);
    crowded_ = index_->FindCrowdedLines(tol_);
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (!line.closed && !line.onBoundary) crowded_[i] = true;  // a loose end
      const size_t first = line.closed ? 0 : 1;
      const size_t last = line.closed ? line.points.size() : line.points.size() - 1;
      for (size_t k = first; k < last && !crowded_[i]; ++k)
        if (BoundaryDistance(line.points[k]) < tol_) crowded_[i] = true;
    }
    // A clean ring around a crowded one is built with it.
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!lines_[i].closed) continue;
      const auto [low, high] = Box(lines_[i].points);
      ringTree_.Insert(low, high, static_cast<int32_t>(i));
    }
    inNodedSet_ = crowded_;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!crowded_[i]) continue;
      const XY p = lines_[i].points.front();
      for (int32_t ring : ringTree_.Query(p))
        if (!crowded_[ring] && RingContains(lines_[ring].points, p)) inNodedSet_[ring] = true;
    }
  }

  static std::pair<XY, XY> Box(const std::vector<XY>& points) {
    XY low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (const XY& p : points) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return {low, high};
  }

  // Faces that touch the rectangle ------------------------------------------

  double Perimeter(XY p) const {
    const double w = r_.x1 - r_.x0, hh = r_.y1 - r_.y0;
    if (p.y == r_.y0) return p.x - r_.x0;
    if (p.x == r_.x1) return w + (p.y - r_.y0);
    if (p.y == r_.y1) return w + hh + (r_.x1 - p.x);
    return 2 * w + hh + (r_.y1 - p.y);
  }

  // The rectangle's sides, cut where the open lines end.
  std::vector<std::vector<XY>> BoundaryPieces() const {
    std::vector<std::pair<double, XY>> stops = {{Perimeter({r_.x0, r_.y0}), {r_.x0, r_.y0}},
                                                {Perimeter({r_.x1, r_.y0}), {r_.x1, r_.y0}},
                                                {Perimeter({r_.x1, r_.y1}), {r_.x1, r_.y1}},
                                                {Perimeter({r_.x0, r_.y1}), {r_.x0, r_.y1}}};
    for (const Line& line : lines_)
      if (line.onBoundary)
        for (const XY& end : {line.points.front(), line.points.back()}) stops.push_back({Perimeter(end), end});
    std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<XY>> pieces;
    for (size_t i = 0; i < stops.size(); ++i) {
      const XY a = stops[i].second, b = stops[(i + 1) % stops.size()].second;
      if (!(a == b)) pieces.push_back({a, b});
    }
    return pieces;
  }

  void BuildBoundaryFaces() {
    std::vector<GEOSGeometry*> parts;
    const bool noding = std::find(inNodedSet_.begin(), inNodedSet_.end(), true) != inNodedSet_.end();
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].onBoundary || inNodedSet_[i]) parts.push_back(NewLineString(h_, lines_[i].points));
    Geometry noded = Own(h_, nullptr);
    std::vector<const GEOSGeometry*> edges;
    if (noding) {
      // Snap-rounded noding merges the lines that run together.
      parts.push_back(NewLineString(h_, {{r_.x0, r_.y0}, {r_.x1, r_.y0}, {r_.x1, r_.y1},
                                         {r_.x0, r_.y1}, {r_.x0, r_.y0}}));
      Geometry all = Own(h_, NewCollection(h_, GEOS_MULTILINESTRING, parts));
      noded = Own(h_, GEOSUnaryUnionPrec_r(h_, all.get(), tol_));
      if (!noded) throw std::bad_alloc();
      edges = LineStringsOf(h_, noded.get());
      snapped_ = true;
    } else {
      for (const std::vector<XY>& piece : BoundaryPieces()) parts.push_back(NewLineString(h_, piece));
      edges.assign(parts.begin(), parts.end());
    }
    Geometry faces = Own(h_, GEOSPolygonize_r(h_, edges.data(), static_cast<unsigned>(edges.size())));
    for (GEOSGeometry* part : parts) GEOSGeom_destroy_r(h_, part);
    if (!faces) throw std::bad_alloc();
    for (const GEOSGeometry* polygon : PolygonsOf(h_, faces.get())) {
      Face face;
      face.shell = PointsOf(h_, GEOSGetExteriorRing_r(h_, polygon));
      for (int k = 0, n = GEOSGetNumInteriorRings_r(h_, polygon); k < n; ++k)
        face.innerRings.push_back(PointsOf(h_, GEOSGetInteriorRingN_r(h_, polygon, k)));
      face.area = RingArea(face.shell);
      face.geometry = Own(h_, GEOSGeom_clone_r(h_, polygon));
      const auto [low, high] = Box(face.shell);
      faceTree_.Insert(low, high, static_cast<int32_t>(faces_.size()));
      faces_.push_back(std::move(face));
    }
    boundaryFaceCount_ = static_cast<int32_t>(faces_.size());
  }

  // The boundary face that holds p, or −1.
  int32_t BoundaryFaceAt(XY p) {
    Geometry point = Own(h_, NewPoint(h_, p));
    for (int32_t f : faceTree_.Query(p)) {
      Face& face = faces_[f];
      if (!face.prepared) face.prepared = Prepared(GEOSPrepare_r(h_, face.geometry.get()), PreparedDeleter{h_});
      if (GEOSPreparedIntersects_r(h_, face.prepared.get(), point.get()) == 1) return f;
    }
    return -1;
  }

  // Faces inside closed lines ----------------------------------------------

  void AddRingFaces() {
    ringFace_.assign(lines_.size(), -1);
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!lines_[i].closed || inNodedSet_[i]) continue;
      Face face;
      face.shell = lines_[i].points;
      face.line = static_cast<int32_t>(i);
      face.area = RingArea(face.shell);
      ringFace_[i] = static_cast<int32_t>(faces_.size());
      faces_.push_back(std::move(face));
    }
  }

  void NestRings() {
    parent_.assign(faces_.size(), -1);
    for (int32_t f = boundaryFaceCount_; f < static_cast<int32_t>(faces_.size()); ++f) {
      const int32_t line = faces_[f].line;
      const XY p = lines_[line].points.front();
      int32_t best = -1;
      for (int32_t other : ringTree_.Query(p)) {
        const int32_t candidate = ringFace_[other];
        if (other == line || candidate < 0) continue;
        if (best >= 0 && faces_[candidate].area >= faces_[best].area) continue;
        if (RingContains(lines_[other].points, p)) best = candidate;
      }
      if (best < 0) best = BoundaryFaceAt(p);
      parent_[f] = best;
      if (best >= 0) faces_[best].children.push_back(f);
    }
  }

  // Boundaries between faces -----------------------------------------------

  struct SegmentKey {
    XY a, b;
    bool operator==(const SegmentKey&) const = default;
  };
  struct SegmentHash {
    size_t operator()(const SegmentKey& k) const {
      uint64_t bits[4];
      std::memcpy(bits, &k, sizeof bits);
      uint64_t h = 1469598103934665603ull;
      for (uint64_t b : bits) h = (h ^ b) * 1099511628211ull;
      return h;
    }
  };
  static SegmentKey KeyOf(XY a, XY b) {
    return (a.x < b.x || (a.x == b.x && a.y < b.y)) ? SegmentKey{a, b} : SegmentKey{b, a};
  }

  // The level indices of the lines that run along a–b, or false for none.
  bool LevelsAlong(XY a, XY b, int32_t* lo, int32_t* hi) const {
    *lo = INT32_MAX, *hi = INT32_MIN;
    index_->ForEachLineAlong(a, b, snapped_ ? 2 * tol_ : tol_, [&](int32_t line) {
      *lo = std::min(*lo, lines_[line].level);
      *hi = std::max(*hi, lines_[line].level);
    });
    return *lo <= *hi;
  }

  std::vector<FaceBoundary> FindBoundaries() {
    std::vector<FaceBoundary> boundaries;
    std::unordered_map<SegmentKey, int32_t, SegmentHash> owner;
    std::set<std::pair<int32_t, int32_t>> joined;
    auto walk = [&](int32_t f, const Ring& ring, std::vector<int32_t>* across) {
      for (size_t k = 1; k < ring.size(); ++k) {
        const SegmentKey key = KeyOf(ring[k - 1], ring[k]);
        auto [it, inserted] = owner.emplace(key, f);
        if (inserted || it->second == f) continue;
        const int32_t other = it->second;
        if (across && std::find(across->begin(), across->end(), other) == across->end())
          across->push_back(other);
        if (!joined.insert({std::min(f, other), std::max(f, other)}).second) continue;
        FaceBoundary edge{f, other, 0, 0};
        if (LevelsAlong(ring[k - 1], ring[k], &edge.lo, &edge.hi)) boundaries.push_back(edge);
        else joined.erase({std::min(f, other), std::max(f, other)});
      }
    };
    for (int32_t f = 0; f < boundaryFaceCount_; ++f) walk(f, faces_[f].shell, nullptr);
    for (int32_t f = 0; f < boundaryFaceCount_; ++f)
      for (const Ring& ring : faces_[f].innerRings) walk(f, ring, &faces_[f].innerFaces);
    for (int32_t f = boundaryFaceCount_; f < static_cast<int32_t>(faces_.size()); ++f)
      if (parent_[f] >= 0) {
        const int32_t level = lines_[faces_[f].line].level;
        boundaries.push_back({parent_[f], f, level, level});
      }
    return boundaries;
  }

  std::vector<FaceSeed> Seeds() {
    std::vector<FaceSeed> seeds;
    if (!source_.corners) return seeds;
    const double dx = (r_.x1 - r_.x0) * 1e-7, dy = (r_.y1 - r_.y0) * 1e-7;
    const XY corners[4] = {{r_.x0 + dx, r_.y0 + dy}, {r_.x1 - dx, r_.y0 + dy},
                           {r_.x1 - dx, r_.y1 - dy}, {r_.x0 + dx, r_.y1 - dy}};
    for (int c = 0; c < 4; ++c) {
      const float z = (*source_.corners)[c];
      if (!std::isfinite(z)) continue;
      const int32_t face = BoundaryFaceAt(corners[c]);
      const int32_t band = static_cast<int32_t>(std::lower_bound(levels_.begin(), levels_.end(), z) - levels_.begin());
      if (face >= 0) seeds.push_back({face, band});
    }
    return seeds;
  }

  // Output -------------------------------------------------------------------

  std::pair<float, float> BandValues(int32_t band) const {
    const int32_t n = static_cast<int32_t>(levels_.size());
    float gap = 1;
    if (n > 1) {
      gap = INFINITY;
      for (int32_t i = 1; i < n; ++i) gap = std::min(gap, levels_[i] - levels_[i - 1]);
    }
    band = std::clamp(band, 0, n);
    if (band == 0) return {levels_[0] - gap, levels_[0]};
    if (band == n) return {levels_[n - 1], levels_[n - 1] + gap};
    return {levels_[band - 1], levels_[band]};
  }

  std::vector<ContourPolygon> Output(const std::vector<int32_t>& bands) {
    // Boundary faces in GEOS's order, then every ring after its holder.
    std::vector<int32_t> order;
    for (int32_t f = 0; f < boundaryFaceCount_; ++f) order.push_back(f);
    for (int32_t f = boundaryFaceCount_; f < static_cast<int32_t>(faces_.size()); ++f)
      if (parent_[f] < 0) order.push_back(f);
    for (size_t i = 0; i < order.size(); ++i)
      for (int32_t child : faces_[order[i]].children) order.push_back(child);
    std::vector<int32_t> position(faces_.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int32_t>(i);

    std::vector<ContourPolygon> polygons;
    polygons.reserve(order.size());
    for (int32_t f : order) {
      Face& face = faces_[f];
      ContourPolygon polygon;
      polygon.outer = std::move(face.shell);
      Orient(polygon.outer, true);
      polygon.area = face.area;
      polygon.netArea = face.area;
      auto addHole = [&](Ring ring) {
        Orient(ring, false);
        polygon.netArea -= RingArea(ring);
        polygon.holeRings.push_back(std::move(ring));
      };
      for (Ring& ring : face.innerRings) addHole(std::move(ring));
      for (int32_t inner : face.innerFaces) polygon.holes.push_back(position[inner]);
      for (int32_t child : face.children) {
        addHole(lines_[faces_[child].line].points);
        polygon.holes.push_back(position[child]);
      }
      std::tie(polygon.minValue, polygon.maxValue) = BandValues(bands[f]);
      polygons.push_back(std::move(polygon));
    }
    return polygons;
  }

  GEOSContextHandle_t h_;
  const PolygonSource& source_;
  std::vector<float> levels_;
  GridRectangle r_;
  double tol_;
  bool snapped_ = false;
  std::vector<Line> lines_;
  std::vector<std::vector<XY>> points_;
  std::vector<bool> closed_;
  std::optional<SegmentIndex> index_;
  std::vector<bool> crowded_, inNodedSet_;
  BoxTree ringTree_, faceTree_;
  std::vector<Face> faces_;
  int32_t boundaryFaceCount_ = 0;
  std::vector<int32_t> ringFace_, parent_;
};

}  // namespace

std::vector<ContourPolygon> BuildContourPolygons(GEOSContextHandle_t h, const PolygonSource& source) {
  std::vector<float> levels = BandLevels(source);
  const std::optional<GridRectangle> rectangle = RectangleOf(source);
  if (levels.empty() || !rectangle) return {};
  return Builder(h, source, std::move(levels), *rectangle).Run();
}

}  // namespace display
