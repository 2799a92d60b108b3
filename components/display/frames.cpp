/*
 * Keeps frames as plain points and turns them into one GEOS area on demand. Edits only clear a
 * flag; the next Area or InArea call runs Build, which joins the borders, cuts the holes away and
 * prepares the result for repeated point tests. InFrame and OnVertex work from the stored points
 * instead.
 */
#include "components/display/frames.h"

#include <cmath>

namespace display {

void FrameSet::Clear() {
  frames_.clear();
  built_ = false;
}

void FrameSet::Open(bool border) {
  frames_.push_back({border, {}});
  built_ = false;
}

bool FrameSet::AddPoint(double x, double y, float z) {
  if (frames_.empty()) return false;
  frames_.back().points.push_back({x, y, z});
  built_ = false;
  return true;
}

// The area that a frame's ring encloses, made valid when the ring crosses
// itself; null for fewer than three points.
Geometry FrameSet::RingArea(const Frame& frame) const {
  Ring ring;
  for (const FramePoint& p : frame.points)
    if (std::isfinite(p.x) && std::isfinite(p.y) && (ring.empty() || !(ring.back() == XY{p.x, p.y})))
      ring.push_back({p.x, p.y});
  // The closing point goes before the count: A, B, C, A leaves three points and passes, A, B, A
  // leaves two and gives null.
  if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
  if (ring.size() < 3) return Own(h_, nullptr);
  ring.push_back(ring.front());
  Geometry polygon = Own(h_, NewPolygon(h_, ring, std::vector<const Ring*>{}));
  if (GEOSisValid_r(h_, polygon.get()) == 1) return polygon;
  return Own(h_, GEOSMakeValid_r(h_, polygon.get()));
}

void FrameSet::Build() {
  // Set first, so that an empty result is remembered too and not built again on each query.
  built_ = true;
  // The prepared geometry refers to area_, so it must go first.
  prepared_.reset();
  area_.reset();
  std::vector<GEOSGeometry*> borders, holes;
  for (const Frame& frame : frames_)
    if (Geometry ring = RingArea(frame)) (frame.border ? borders : holes).push_back(ring.release());
  if (borders.empty()) {
    // release() gave up ownership and no collection takes the holes here, so they are destroyed by
    // hand.
    for (GEOSGeometry* g : holes) GEOSGeom_destroy_r(h_, g);
    return;
  }
  Geometry bordersTogether = Own(h_, NewCollection(h_, GEOS_GEOMETRYCOLLECTION, borders));
  Geometry area = Own(h_, GEOSUnaryUnion_r(h_, bordersTogether.get()));
  if (!holes.empty()) {
    Geometry holesTogether = Own(h_, NewCollection(h_, GEOS_GEOMETRYCOLLECTION, holes));
    Geometry cut = Own(h_, GEOSUnaryUnion_r(h_, holesTogether.get()));
    if (area && cut) area = Own(h_, GEOSDifference_r(h_, area.get(), cut.get()));
  }
  if (!area || GEOSisEmpty_r(h_, area.get())) return;
  area_ = std::move(area);
  prepared_ = Prepared(GEOSPrepare_r(h_, area_.get()), PreparedDeleter{h_});
}

// The set keeps ownership: the pointer holds only until the first query after an edit rebuilds the
// area.
const GEOSGeometry* FrameSet::Area() {
  if (!built_) Build();
  return area_.get();
}

bool FrameSet::InArea(XY p) {
  if (!Area() || !prepared_) return false;
  Geometry point = Own(h_, NewPoint(h_, p));
  return GEOSPreparedIntersects_r(h_, prepared_.get(), point.get()) == 1;
}

bool FrameSet::InFrame(size_t frame, XY p) const {
  Geometry area = RingArea(frames_[frame]);
  if (!area) return false;
  Geometry point = Own(h_, NewPoint(h_, p));
  return GEOSIntersects_r(h_, area.get(), point.get()) == 1;
}

bool FrameSet::OnVertex(XY p) const {
  for (const Frame& frame : frames_)
    for (const FramePoint& v : frame.points)
      if (std::abs(v.x - p.x) < 0.0001 && std::abs(v.y - p.y) < 0.0001) return true;
  return false;
}

}  // namespace display
