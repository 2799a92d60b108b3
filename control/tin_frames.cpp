/*
 * Forces the sides of the display's frames into a triangulated network and marks the triangles
 * that lie outside them. ConstrainTinToFrames runs before the triangulation and builds a new
 * interpolator from frame points and samples; RemoveTrianglesOutsideFrames runs after it. The two
 * are tied together by each sample's group, which is the frame's number or -1. For each frame
 * side, the edges it crosses are collected, the gap on both sides is filled with new triangles,
 * and the crossed ones are marked.
 */
#include "control/tin_frames.h"

#include <algorithm>
#include <cmath>

#include "core/plane_geometry.h"
#include "interpolation/ear_clipping.h"
#include "platform/com/dispatch_exception.h"

namespace {

// Carries the settings over to the interpolator that takes the old one's place, so that it works
// with the same method. The step is given to its constructor, and the samples are added
// separately.
void TakeMethodParameters(CRandomInterpolator& to, const CRandomInterpolator& from) {
  to.SetGridParameters(from.insertLineCount, from.nearPointCount, from.para1);
  to.methodCode = from.methodCode;
  to.Smooth = from.Smooth;
  to.Esp = from.Esp;
  to.SplineFai = from.SplineFai;
  to.DistPowerExponent = from.DistPowerExponent;
  to.Power = from.Power;
  to.AtLeastOnePointFound = from.AtLeastOnePointFound;
  to.ValueWhenNoFound = from.ValueWhenNoFound;
}

void AppendSample(CRandomInterpolator& to, double x, double y, double z, int32_t group) {
  CRandomPoint sample(x, y, z, static_cast<int32_t>(to.samples.size()));
  sample.group = group;
  to.AddSample(sample);
}

}  // namespace

// Tells how segments ab and cd meet: 'F' for apart, 'J' for a crossing, 'T' for the same segment
// in either direction, 'L' for a shared end only. The crossing point is written only for 'J'.
char ClassifySegments(PointF a, PointF b, PointF c, PointF d, PointF* crossing) {
  if (std::min(a.x, b.x) > std::max(c.x, d.x) || std::max(a.x, b.x) < std::min(c.x, d.x) ||
      std::min(a.y, b.y) > std::max(c.y, d.y) || std::max(a.y, b.y) < std::min(c.y, d.y))
    return 'F';
  const auto same = [](PointF p, PointF q) { return SamePoint(p.x, p.y, q.x, q.y); };
  if (!same(a, c) && !same(a, d) && !same(b, c) && !same(b, d)) {
    // A positive product means that c and d lie on the same side of ab. A product of 0, where an
    // end lies on the other segment's line, is not ruled out here.
    if (TriangleArea(a.x, a.y, b.x, b.y, c.x, c.y) * TriangleArea(a.x, a.y, b.x, b.y, d.x, d.y) > 0)
      return 'F';
    if (TriangleArea(c.x, c.y, d.x, d.y, a.x, a.y) * TriangleArea(c.x, c.y, d.x, d.y, b.x, b.y) > 0)
      return 'F';
    const LinePoint x =
        IntersectLineEquations(LineThroughPoints(a.x, a.y, b.x, b.y), LineThroughPoints(c.x, c.y, d.x, d.y));
    *crossing = {static_cast<float>(x.x), static_cast<float>(x.y)};
    return 'J';
  }
  // One end is already known to be shared, so equal sums of the ends mean that the other end
  // agrees too. (0,0)-(2,1) and (2,1)-(0,0) both sum to (2,1) and give 'T'.
  return NearlyEqual(a.x + b.x, c.x + d.x, 0.001f) && NearlyEqual(a.y + b.y, c.y + d.y, 0.001f) ? 'T' : 'L';
}

CFrameConstrainedTin::CFrameConstrainedTin(IDisplayServer* display, bool deleteOutside)
    : display_(display), deleteOutside_(deleteOutside) {}

// No display counts as no frames. Both public steps stop on that, which is why the methods they
// call use display_ without a check.
int CFrameConstrainedTin::FrameCount() const {
  if (!display_) return 0;
  int32_t n = 0;
  ThrowIfFailed(display_->GetFrameCount(&n));
  return n;
}

bool CFrameConstrainedTin::IsInsideFrames(float x, float y) const {
  if (!deleteOutside_) return true;
  int32_t inside = 0;
  ThrowIfFailed(display_->PointInFrames(x, y, -1, &inside));
  return inside > 0;
}

// Returns null when there are no frames, and the caller then keeps its own interpolator. Frame
// points go in first, frame by frame and in their order, because FrameRuns finds each frame as an
// unbroken run of samples. Ordinary samples follow with group -1.
std::unique_ptr<CRandomInterpolator> CFrameConstrainedTin::ConstrainTinToFrames(
    const CRandomInterpolator& old, float step, CZarvoCtrl* owner) {
  const int n = FrameCount();
  if (n < 1) return nullptr;
  ThrowIfFailed(display_->PrepareFrames());
  auto tin = std::make_unique<CRandomInterpolator>(step, owner);
  TakeMethodParameters(*tin, old);
  for (int f = 0; f < n; ++f) {
    int32_t count = 0, kind = 0;
    ThrowIfFailed(display_->GetFrameInfo(f, &count, &kind));
    for (int p = 0; p < count; ++p) {
      float x = 0, y = 0, z = 0;
      ThrowIfFailed(display_->GetFramePoint(f, p, &x, &y, &z));
      AppendSample(*tin, x, y, z, f);
    }
  }
  for (const std::unique_ptr<CRandomPoint>& s : old.samples) {
    const float x = static_cast<float>(s->x), y = static_cast<float>(s->y);
    if (!IsInsideFrames(x, y)) continue;
    int32_t flag = 0;
    ThrowIfFailed(display_->TestFramePoint(x, y, &flag));
    // The frame tests take the position in 4-byte reals; the sample keeps
    // its own, which 4-byte reals would round by metres at large coordinates.
    if (flag == 0) AppendSample(*tin, s->x, s->y, s->z, -1);
  }
  RenumberSamples(tin->samples);
  return tin;
}

// Finds the stretches of neighbouring samples with the same frame number: groups 0, 0, 0, 1, 1, -1
// give the runs 0 to 2 and 3 to 4.
std::vector<CFrameConstrainedTin::Run> CFrameConstrainedTin::FrameRuns(const SampleList& samples) {
  std::vector<Run> runs;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    const int32_t group = samples[i]->group;
    if (group < 0) continue;
    if (!runs.empty() && runs.back().last == i - 1 && samples[i - 1]->group == group)
      runs.back().last = i;
    else
      runs.push_back({i, i});
  }
  return runs;
}

void CFrameConstrainedTin::InsertFrameEdges(CRandomInterpolator& tin, const Run& run) {
  const auto at = [&tin](int k) { return tin.samples[k].get(); };
  for (int k = run.first; k < run.last; ++k) InsertFrameEdge(tin, at(k), at(k + 1));
  // The side from the last point back to the first closes the frame, so the run 0 to 2 gives the
  // sides 0-1, 1-2 and 2-0.
  InsertFrameEdge(tin, at(run.last), at(run.first));
}

// Finds the edges that the side from a to b crosses and sorts their ends into two chains, one for
// each side of it. Both chains start as just a and b, with positions in the network's own plane.
std::vector<CFrameConstrainedTin::CrossedEdge> CFrameConstrainedTin::CollectCrossedEdges(
    const CRandomInterpolator& tin, CRandomPoint* a, CRandomPoint* b, std::array<Chain, 2>& chains) const {
  const TinFrame& frame = tin.tinFrame;
  const PointF pa = frame.Of(*a), pb = frame.Of(*b);
  for (Chain& chain : chains) chain = {{a, pa.x, pa.y}, {b, pb.x, pb.y}};
  std::vector<CrossedEdge> crossed;
  for (size_t i = tin.tinEdges.size(); i-- > 0;) {
    CTinEdge& e = *tin.tinEdges[i];
    // An edge crossed by an earlier frame side has already lost its triangles and is passed over.
    if (e.crossedCount != 0) continue;
    const PointF ea = frame.Of(*e.a), eb = frame.Of(*e.b);
    PointF x;
    if (ClassifySegments(pa, pb, ea, eb, &x) != 'J') continue;
    float side = 0;
    // The side is taken in the network's plane, like the crossing.
    ThrowIfFailed(display_->PointSide(pa.x, pa.y, pb.x, pb.y, ea.x, ea.y, &side));
    // The two ends of a crossed edge lie on opposite sides of ab, so they go to different chains,
    // and each chain outlines the gap on its own side.
    CRandomPoint* toChain0 = side < 0 ? e.a : e.b;
    CRandomPoint* toChain1 = side < 0 ? e.b : e.a;
    crossed.push_back({&e, static_cast<int>(i)});
    InsertIntoChain(chains[0], toChain0, x);
    InsertIntoChain(chains[1], toChain1, x);
  }
  return crossed;
}

// Entry i − 1 and entry i of the chain enclose the crossing point on an
// axis; the end goes in front of entry i unless one of the two is it.
void CFrameConstrainedTin::InsertIntoChain(Chain& chain, CRandomPoint* end, PointF x) {
  // Placing each end by its crossing point keeps the chain in order from a to b, whatever the
  // order in which edges are found. With a at 0 and b at 10, crossings at 7 and then 4 give a, 4,
  // 7, b.
  for (size_t i = 1; i < chain.size(); ++i) {
    const auto& p = chain[i - 1];
    const auto& q = chain[i];
    // One axis is enough, so that a level or upright side, which has no extent on the other axis,
    // still works.
    const bool between = (x.x > std::min(p.x, q.x) && x.x < std::max(p.x, q.x)) ||
                         (x.y > std::min(p.y, q.y) && x.y < std::max(p.y, q.y));
    if (!between) continue;
    if (p.sample == end || q.sample == end) continue;
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(i), {end, x.x, x.y});
    return;
  }
}

// Fills the gap along ab first and detaches the crossed triangles afterwards. A chain of 2 entries
// has nothing to fill, 3 entries make one triangle, and a longer chain is cut into triangles as a
// ring.
void CFrameConstrainedTin::InsertFrameEdge(CRandomInterpolator& tin, CRandomPoint* a, CRandomPoint* b) {
  const size_t before = tin.tinTriangles.size();
  std::array<Chain, 2> chains;
  std::vector<CrossedEdge> crossed = CollectCrossedEdges(tin, a, b, chains);
  for (int k = 0; k < 2; ++k) {
    const Chain& chain = chains[k];
    if (chain.size() >= 4) {
      // The chain's ring may zig-zag; ClipRing does not check that its
      // triangles keep clear of each other, so here they can overlap.
      std::vector<RingEntry> ring;
      for (const ChainEntry& e : chain) ring.push_back({e.sample->index, nullptr});
      // The chains lie on opposite sides of ab, so the last argument differs between them.
      ClipRing(tin.tinFrame, tin.samples, ring, tin.tinTriangles, k == 0 ? 1 : 0);
    } else if (chain.size() == 3) {
      MakeTriangle(tin.tinFrame, chain[0].sample, chain[1].sample, chain[2].sample, tin.tinTriangles);
    }
  }
  // Without a triangle on either side, detaching the crossed triangles
  // would leave a hole: they stay, and the side is not forced in.
  if (tin.tinTriangles.size() == before) return;
  for (const CrossedEdge& c : crossed) {
    CTinEdge& edge = *c.edge;
    for (CTinTriangle* t : edge.triangles) {
      // A triangle crossed on two of its edges turns up twice in this loop and is handled only the
      // first time.
      if (t->removalMark) continue;
      for (CTinEdge* other : t->edges)
        if (other && other != &edge) std::erase(other->triangles, t);
      t->removalMark = 1;
    }
    ++edge.crossedCount;
    edge.triangles.clear();
  }
  // The next frame side looks for crossings in tinEdges, so the edges must match the new triangles
  // before it is inserted.
  tin.RebuildTINEdges();
}

// A triangle with an ordinary sample as a corner counts as inside, since samples outside the
// frames were dropped before the triangulation. Only triangles made wholly of frame points are
// tested, by their centre: corners (0,0), (3,0) and (0,3) are tested at (1,1).
bool CFrameConstrainedTin::IsTriangleInsideFrames(const CTinTriangle& t) const {
  if (std::any_of(t.corners.begin(), t.corners.end(), [](const CRandomPoint* c) { return c->group == -1; }))
    return true;
  float x = 0, y = 0;
  for (const CRandomPoint* c : t.corners) {
    x += static_cast<float>(c->x);
    y += static_cast<float>(c->y);
  }
  int32_t inside = 0;
  ThrowIfFailed(display_->PointInFrames(x / 3, y / 3, -1, &inside));
  return inside > 0;
}

// A mark set while inserting frame sides always counts; the test against the frames is added only
// when outside parts are to go.
bool CFrameConstrainedTin::ShouldRemoveTriangle(const CTinTriangle& t) const {
  if (!deleteOutside_) return t.removalMark != 0;
  return t.removalMark != 0 || !IsTriangleInsideFrames(t);
}

// Every frame side is inserted before any triangle is tested, because the insertion adds triangles
// that need the test too. Triangles are only marked here; the caller has to rebuild and renumber
// the lists afterwards.
void CFrameConstrainedTin::RemoveTrianglesOutsideFrames(CRandomInterpolator& tin) {
  if (FrameCount() < 1) return;
  for (const Run& run : FrameRuns(tin.samples)) InsertFrameEdges(tin, run);
  for (size_t i = tin.tinTriangles.size(); i-- > 0;)
    if (ShouldRemoveTriangle(*tin.tinTriangles[i])) tin.tinTriangles[i]->removalMark = 1;
}
