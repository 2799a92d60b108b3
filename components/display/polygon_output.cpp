#include "components/display/polygon_output.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <malloc.h>

#include "components/display/parallel_for.h"
#include "platform/framework/huge_page_array.h"

namespace display {

namespace {

// Gives a container's memory back: assigning {} would only empty it.
template <class Container>
void LetGo(Container& c) {
  Container().swap(c);
}

// The values of each band: the levels around it, and beyond the outer
// levels one gap further out.
class BandValues {
 public:
  // The gap is the step when that is a positive number; else the narrowest
  // gap between levels, 1 with a single level.
  BandValues(const std::vector<float>& levels, float step) : levels_(levels) {
    const size_t n = levels.size();
    if (step > 0 && std::isfinite(step)) {
      gap_ = step;
    } else if (n > 1) {
      gap_ = INFINITY;
      for (size_t i = 1; i < n; ++i) gap_ = std::min(gap_, levels[i] - levels[i - 1]);
    }
  }

  std::pair<float, float> operator()(int32_t band) const {
    const int32_t n = static_cast<int32_t>(levels_.size());
    band = std::clamp(band, 0, n);
    if (band == 0) return {levels_[0] - gap_, levels_[0]};
    if (band == n) return {levels_[n - 1], levels_[n - 1] + gap_};
    return {levels_[band - 1], levels_[band]};
  }

 private:
  const std::vector<float>& levels_;
  float gap_ = 1;
};

// A ring of the builder's plane as the component keeps it: y scaled back by
// 2^-yScale, in the builder's ring's own room.
PolygonRing Kept(PolygonRing&& ring, int yScale) {
  PolygonRing kept = std::move(ring);
  kept.ScaleY(-yScale);
  return kept;
}

// A closed line that is a face is its shell, clockwise. Where preparing
// left the line's points as the component keeps them, in the component's
// plane, the shell reads them there; else a copy that preparing made
// becomes the ring itself, or they are written once, in the shell's turn.
// The prepared line lets its points go.
PolygonRing KeptLine(PreparedLine& line, bool reversed, int yScale) {
  if (line.owned.empty() && yScale == 0) {
    PolygonRing shell = PolygonRing::Reading(line.points, reversed);
    line.Release();
    return shell;
  }
  std::vector<FloatXY> points;
  if (!line.owned.empty()) {
    points = std::move(line.owned);
    if (reversed) std::reverse(points.begin(), points.end());
  } else if (reversed) {
    points.assign(line.points.rbegin(), line.points.rend());
  } else {
    points.assign(line.points.begin(), line.points.end());
  }
  line.Release();
  return Kept(PolygonRing(std::move(points)), yScale);
}

// A polygon whose shell is a closed line, and whether the line runs
// counter-clockwise.
struct ShellLine {
  int32_t line = kNone;
  bool reversed = false;
};

// Of each component, what it adds as a child, taken from the components
// so that they can go before the polygon list is made: the face of a
// closed line of its own, or a cluster's outline.
struct ClusterOutline {
  std::vector<Ring> rings;
  std::vector<int32_t> faces;
};
struct ChildParts {
  std::vector<int32_t> shellOf;  // per component: its face, or −2 − its cluster's outline
  std::vector<int32_t> soleFace;  // per component: its face when it has only one, else kNone
  std::vector<ClusterOutline> outlines;

  static constexpr int32_t kCluster = -2;

  static ChildParts TakenFrom(std::vector<Component>& components) {
    ChildParts parts;
    std::vector<int32_t>& shellOf = parts.shellOf;
    shellOf.resize(components.size());
    parts.soleFace.resize(components.size());
    ParallelFor(components.size(), 4096, [&](size_t begin, size_t end) {
      for (size_t c = begin; c < end; ++c) {
        const Component& component = components[c];
        shellOf[c] = component.noded ? kCluster : component.faces.empty() ? kNone : component.faces[0];
        parts.soleFace[c] = component.faces.size() == 1 ? component.faces[0] : kNone;
      }
    });
    for (size_t c = 0; c < shellOf.size(); ++c)
      if (shellOf[c] == kCluster) {
        shellOf[c] = kCluster - static_cast<int32_t>(parts.outlines.size());
        parts.outlines.push_back({std::move(components[c].outline), std::move(components[c].outlineFaces)});
      }
    return parts;
  }
};

// What the children of a face add to its polygon, in turn: the rings of a
// cluster's outline, each taking its area off, and the faces inside them;
// or the one face of a closed line of its own, whose shell is a hole and
// whose area comes off.

// Added to the polygon and the face's rings as they come.
struct AddedInTurn {
  ContourPolygon& polygon;
  Face& face;
  void Ring(display::Ring& ring) {
    polygon.netArea -= RingArea(ring);
    face.holeRings.emplace_back(std::move(ring));
  }
  void Hole(int32_t hole) { polygon.holes.push_back(hole); }
  void Shell(int32_t hole, double area) {
    polygon.holeShells.push_back(hole);
    polygon.netArea -= area;
    polygon.holes.push_back(hole);
  }
};

// How many of each a run of children adds, or, summed over the runs
// before, where a run's first ones go.
struct AddedCounts {
  size_t rings = 0, holes = 0, shells = 0, areas = 0;
  void Ring(display::Ring&) { ++rings, ++areas; }
  void Hole(int32_t) { ++holes; }
  void Shell(int32_t, double) { ++shells, ++areas, ++holes; }
  AddedCounts& operator+=(const AddedCounts& o) {
    rings += o.rings, holes += o.holes, shells += o.shells, areas += o.areas;
    return *this;
  }
};

// Written from where a run's first ones go; the areas are taken off
// afterwards, in turn.
struct AddedInPlace {
  ContourPolygon& polygon;
  Face& face;
  std::vector<double>& areas;
  AddedCounts at;
  void Ring(display::Ring& ring) {
    areas[at.areas++] = RingArea(ring);
    face.holeRings[at.rings++] = PolygonRing(std::move(ring));
  }
  void Hole(int32_t hole) { polygon.holes[at.holes++] = hole; }
  void Shell(int32_t hole, double area) {
    polygon.holeShells[at.shells++] = hole;
    areas[at.areas++] = area;
    polygon.holes[at.holes++] = hole;
  }
};

struct OutputPass {
  // A face with this many children has them added on threads, when there
  // are threads: on a busy grid, one face of component 0 may hold most of
  // the components.
  static constexpr size_t kManyChildren = 4096;

  BandValues bandValues;
  int yScale;
  PolygonFaces& faces;
  ChildParts& children;
  const std::vector<int32_t>& position;
  const std::vector<double>& faceArea;  // of each face, apart from the faces' large records
  std::vector<PreparedLine>& lines;

  // The polygons of the faces at places [begin, end) of the order. The
  // faces are read out of their own order: each one's record is fetched a
  // few places ahead, and its closed line once the record is in.
  void FillRange(const std::vector<int32_t>& order, size_t begin, size_t end, std::vector<ContourPolygon>& polygons,
                 std::vector<ShellLine>& shellLines) const {
    constexpr size_t kAhead = 8;
    const std::vector<Face>& all = faces.faces;
    const std::vector<double>& area2 = faces.found.area2;
    for (size_t i = begin; i < end; ++i) {
      if (i + kAhead < end) {
        const char* record = reinterpret_cast<const char*>(&all[order[i + kAhead]]);
        for (size_t at = 0; at < sizeof(Face); at += 64) __builtin_prefetch(record + at);
        __builtin_prefetch(record + sizeof(Face) - 1);
      }
      if (i + kAhead / 2 < end)
        if (const int32_t l = all[order[i + kAhead / 2]].ringLine; l != kNone) {
          __builtin_prefetch(&area2[l]);
          __builtin_prefetch(&lines[l]);
          __builtin_prefetch(reinterpret_cast<const char*>(&lines[l] + 1) - 1);
        }
      Fill(faces.faces[order[i]], polygons[i], yScale == 0 ? nullptr : &shellLines[i]);
    }
  }

  // All of a face's polygon; but where y is scaled, the shell of a face
  // that is a closed line is only named in shellLine, to be made later.
  void Fill(Face& face, ContourPolygon& polygon, ShellLine* shellLine) const {
    polygon.area = face.area;
    polygon.netArea = face.area;
    for (const PolygonRing& ring : face.holeRings) polygon.netArea -= RingArea(ring);
    for (int32_t hole : face.holes) polygon.holes.push_back(position[hole]);
    if (face.children.size() < kManyChildren || WorkerCount(face.children.size(), kLinesPerTask) == 1) {
      AddedInTurn added{polygon, face};
      for (int32_t c : face.children) AddChild(c, added);
    } else {
      AddChildrenOnThreads(face, polygon);
    }
    std::tie(polygon.minValue, polygon.maxValue) = bandValues(face.band);
    if (yScale != 0) {
      polygon.area = std::ldexp(polygon.area, -yScale);
      polygon.netArea = std::ldexp(polygon.netArea, -yScale);
    }
    if (const int32_t l = face.ringLine; l != kNone) {
      const bool reversed = faces.found.area2[l] > 0;
      if (yScale == 0)
        polygon.outer = KeptLine(lines[l], reversed, yScale);
      else
        *shellLine = {l, reversed};
    } else {
      polygon.outer = Kept(std::move(face.shell), yScale);
    }
    polygon.holeRings.reserve(face.holeRings.size());
    for (PolygonRing& ring : face.holeRings) polygon.holeRings.push_back(Kept(std::move(ring), yScale));
    LetGo(face.holeRings);
  }

  template <class Added>
  void AddChild(int32_t c, Added& added) const {
    if (const int32_t shell = children.shellOf[c]; shell >= 0) {
      added.Shell(position[shell], faceArea[shell]);
    } else {
      ClusterOutline& outline = children.outlines[ChildParts::kCluster - shell];
      for (Ring& ring : outline.rings) added.Ring(ring);
      for (int32_t inside : outline.faces) added.Hole(position[inside]);
    }
  }

  // As in turn: what each run of children adds is counted and then written
  // in its place on threads, and the areas are taken off in the children's
  // order.
  void AddChildrenOnThreads(Face& face, ContourPolygon& polygon) const {
    const IndexList& children = face.children;
    const size_t runs = (children.size() + kLinesPerTask - 1) / kLinesPerTask;
    auto forRun = [&](size_t run, auto& added) {
      const size_t end = std::min(children.size(), (run + 1) * kLinesPerTask);
      for (size_t k = run * kLinesPerTask; k < end; ++k) AddChild(children[k], added);
    };
    std::vector<AddedCounts> start(runs + 1);
    start[0] = {face.holeRings.size(), polygon.holes.size(), 0, 0};
    ParallelFor(runs, 1, [&](size_t begin, size_t end) {
      for (size_t run = begin; run < end; ++run) forRun(run, start[run + 1]);
    });
    for (size_t run = 0; run < runs; ++run) start[run + 1] += start[run];
    const AddedCounts& total = start.back();
    std::vector<double> areas(total.areas);
    face.holeRings.resize(total.rings);
    polygon.holes.resize(total.holes);
    polygon.holeShells.resize(total.shells);
    ParallelFor(runs, 1, [&](size_t begin, size_t end) {
      for (size_t run = begin; run < end; ++run) {
        AddedInPlace added{polygon, face, areas, start[run]};
        forRun(run, added);
      }
    });
    for (double area : areas) polygon.netArea -= area;
  }
};

// The faces of component 0, then the faces of the components inside each
// face in turn, as a queue of the faces reaches them; and each face's
// place in that order. The queue reaches the faces out of their own order:
// each one's record is fetched a few places ahead, and its list of children
// once the record is in; a component with one face names it in soleFace.
std::pair<std::vector<int32_t>, std::vector<int32_t>> OutputOrder(const std::vector<Face>& all,
                                                                  const std::vector<Component>& components,
                                                                  const std::vector<int32_t>& soleFace) {
  std::vector<int32_t> order;
  order.reserve(all.size());
  order.assign(components[0].faces.begin(), components[0].faces.end());
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + kAhead < order.size()) __builtin_prefetch(&all[order[i + kAhead]].children);
    if (i + kAhead / 2 < order.size()) __builtin_prefetch(all[order[i + kAhead / 2]].children.data());
    for (int32_t c : all[order[i]].children)
      if (const int32_t face = soleFace[c]; face != kNone)
        order.push_back(face);
      else
        order.insert(order.end(), components[c].faces.begin(), components[c].faces.end());
  }
  std::vector<int32_t> position(all.size(), kNone);
  for (size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int32_t>(i);
  return {std::move(order), std::move(position)};
}

}  // namespace

std::vector<ContourPolygon> OutputPolygons(const std::vector<float>& levels, float step, int yScale,
                                           std::vector<PreparedLine> lines, PolygonFaces faces) {
  faces.strips.reset();  // the locators are done
  std::vector<Face>& all = faces.faces;
  std::vector<Component>& components = faces.found.components;
  // Only the closed lines that are faces are read from here on, and of
  // what the passes handed on only the faces, their children and the
  // signed areas: the rest goes before the polygons are made.
  std::vector<uint8_t> ringLine(lines.size());
  for (const Face& face : all)
    if (face.ringLine != kNone) ringLine[face.ringLine] = 1;
  ParallelFor(lines.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t l = begin; l < end; ++l)
      if (!ringLine[l]) lines[l].Release();
  });
  ParallelFor(components.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) LetGo(components[c].lines);
  });
  LetGo(faces.found.crowded);
  LetGo(faces.found.componentOf);
  LetGo(faces.pieces);
  LetGo(faces.sides);
  LetGo(faces.sideFaces);
  LetGo(faces.loopFaces);
  ChildParts children = ChildParts::TakenFrom(components);
  // What the passes before freed on many threads goes back to the system
  // before the polygons are made; left in the threads' arenas, it would lie
  // under them at the stage's peak. Meanwhile the faces are put in order.
  std::vector<int32_t> order, position;
  ParallelFor(2, 1, [&](size_t begin, size_t end) {
    for (size_t task = begin; task < end; ++task)
      if (task == 0)
        malloc_trim(0);
      else
        std::tie(order, position) = OutputOrder(all, components, children.soleFace);
  });
  LetGo(children.soleFace);
  // The components go before the polygons are made; their many small lists
  // are let go on threads.
  ParallelFor(components.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) components[c] = Component{};
  });
  LetGo(components);
  // One polygon a face: on a busy grid tens of megabytes, written at once.
  std::vector<ContourPolygon> polygons;
  polygons.reserve(order.size());
  AdviseHugePages(polygons.data(), order.size() * sizeof(ContourPolygon));
  polygons.resize(order.size());
  std::vector<double> faceArea(all.size());
  ParallelFor(all.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t f = begin; f < end; ++f) faceArea[f] = all[f].area;
  });
  std::vector<ShellLine> shellLines(yScale == 0 ? 0 : order.size());
  const OutputPass pass{BandValues(levels, step), yScale, faces, children, position, faceArea, lines};
  ParallelFor(order.size(), kLinesPerTask,
              [&](size_t begin, size_t end) { pass.FillRange(order, begin, end, polygons, shellLines); });
  if (yScale == 0) return polygons;  // the shells read the lines or took their copies
  // The faces go before the shells of the closed lines are made: with y
  // scaled, the shells are copies, which the threads making them would not
  // make in the many small blocks freed here. Their memory is handed back to
  // the system first.
  children = ChildParts{};
  faces = PolygonFaces{};
  malloc_trim(0);
  ParallelFor(order.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      if (const ShellLine s = shellLines[i]; s.line != kNone)
        polygons[i].outer = KeptLine(lines[s.line], s.reversed, yScale);
  });
  return polygons;
}

}  // namespace display
