// The faces that the passes of the polygon builder find, and what the
// passes after the rectangle's faces hand on to each other: the faces with
// the components they belong to and the rectangle's sides.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "components/display/band_assignment.h"
#include "components/display/face_tracing.h"
#include "components/display/line_noding.h"

namespace display {

// A face of the result: its shell clockwise, the rings of its holes
// counter-clockwise with the faces that fill them, and the components that
// lie directly inside it.
struct Face {
  PolygonRing shell;
  Box box;  // of the shell, as it was traced (a ring line's stays empty)
  std::vector<PolygonRing> holeRings;
  std::vector<int32_t> holes;
  IndexList children;
  int32_t ringLine = kNone;      // a closed line that is the shell, handed over at the end
  std::vector<int32_t> crossed;  // of a noded face: see FramedFaces
  double area = 0;
  int32_t band = kUnknownBand;
};

// The segments of the faces' long rings by strips across y, for finding
// the faces that hold points (see FaceLocator): each ring's are built the
// first time a locator asks about it, by the thread that asks first (others
// asking about that ring meanwhile wait for it; those asking about other
// rings go on), and serve every later locator over the same faces. They
// stay right while the rings they were built from stay as they are; faces
// may be added.
class FaceStrips {
 public:
  // The segments of a ring (segment i ends at point i) by strips across y.
  struct Strips {
    double y0 = 0, y1 = 0, height = 1;
    int32_t count = 0;
    std::vector<uint32_t> start, segments;
    int32_t Of(double y) const { return std::clamp(static_cast<int32_t>((y - y0) / height), 0, count - 1); }
  };

  // Those of ring `ring` of face `face` (0 its shell, k its hole k - 1),
  // whose points are given.
  const Strips& For(int32_t face, size_t ring, const PolygonRing& points);

 private:
  struct Entry {
    std::once_flag built;
    Strips strips;
  };
  // The entries by face and ring, spread over shards so that threads asking
  // about different rings seldom wait on one lock; entries stay where they are.
  struct alignas(64) Shard {
    std::mutex lock;
    std::unordered_map<uint64_t, Entry> entries;
  };
  static constexpr size_t kShards = 64;

  static Strips StripsOf(const PolygonRing& ring);

  std::array<Shard, kShards> shards_;
};

struct PolygonFaces {
  LineComponents found;
  std::vector<Face> faces;
  std::vector<Piece> pieces;           // of component 0, with the faces on their sides
  std::vector<std::vector<XY>> sides;  // the rectangle's sides, cut, counter-clockwise from (x0, y0)
  std::vector<int32_t> sideFaces;      // the face inside each
  std::vector<int32_t> loopFaces;      // of the loops that hang from lines of component 0
  size_t firstApart = 0;               // the components split off component 0 start here
  std::unique_ptr<FaceStrips> strips = std::make_unique<FaceStrips>();  // of the faces' rings
};

// Adds the faces of one polygonizing or tracing to all and to the
// component, with the faces that fill the holes that it found.
void AddFaces(std::vector<TracedFace>& faces, Component& c, std::vector<Face>& all);
void AddFaces(std::vector<PolygonizedFace>& faces, Component& c, std::vector<Face>& all);

// For each face of `of`, the faces (numbered from first, ascending) whose
// shells run along its holes: a shell runs the shared stretch in the other
// direction. FaceList: PolygonizedFace or TracedFace.
template <class FaceList>
std::vector<std::vector<int32_t>> FacesInHoles(const FaceList& faces, std::span<const int32_t> of,
                                               int32_t first);

// Finds the faces that hold points, for many points in turn and from
// several threads at once: rings of many points are tested through their
// strips (see FaceStrips). The faces' rings must not change while a
// locator is in use; faces may be added while no other thread asks.
class FaceLocator {
 public:
  // Over the faces of the passes, with the strips that they keep.
  explicit FaceLocator(const PolygonFaces& faces) : FaceLocator(faces.faces, *faces.strips) {}
  FaceLocator(const std::vector<Face>& all, FaceStrips& strips) : all_(all), strips_(strips) {}

  // The first of the faces that holds p, or kNone.
  int32_t Holding(std::span<const int32_t> faces, XY p) const;

 private:
  bool Contains(int32_t face, size_t ring, XY p) const;

  const std::vector<Face>& all_;
  FaceStrips& strips_;
};

}  // namespace display
