// The faces of components built apart from the rectangle: clusters of
// closed lines that come near each other or themselves, and the islands
// split off component 0. Their noded edges are polygonized inside a frame
// around them; the frame's face has the component's outline for holes, and
// the band of each face follows from the band around the component and the
// component's lines between it and the outline.
#pragma once

#include <atomic>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "components/display/polygon_faces.h"

namespace display {

// The faces that a component's noded edges enclose.
struct FramedFaces {
  std::vector<PolygonizedFace> faces;  // largest first
  std::vector<Ring> outline;           // counter-clockwise
  std::vector<int32_t> outlineFaces;   // into faces
  // Per face, the levels of the component's lines that a ray from inside
  // it towards −x crosses: the band around the component changes by them.
  std::vector<std::vector<int32_t>> crossed;
};

// None when the lines are smaller than the grid and vanished in noding.
std::optional<FramedFaces> FrameFaces(GEOSContextHandle_t h, const PolygonScale& scale,
                                      const std::vector<PreparedLine>& lines,
                                      std::span<const int32_t> lineIndices,
                                      std::vector<std::span<const XY>> edges);

// Adds the faces of component c, or, when it vanished, lets rays pass it by.
void AddFramed(PolygonFaces& faces, int32_t c, std::optional<FramedFaces> framed);

// The clusters before firstApart noded and polygonized, with a GEOS
// context a thread. Framing starts on all threads but the caller's, which
// meanwhile may go on with passes that change neither the lines nor the
// clusters' components nor the crowding (nor move faces); AddTo then frames
// what is left on the caller's thread too and adds the faces in the order
// of the clusters. On one thread all is framed in AddTo.
class ClusterFraming {
 public:
  ClusterFraming(const PolygonScale& scale, const std::vector<PreparedLine>& lines, const PolygonFaces& faces);
  ~ClusterFraming();
  ClusterFraming(const ClusterFraming&) = delete;
  ClusterFraming& operator=(const ClusterFraming&) = delete;

  void AddTo(PolygonFaces& faces);
  // Whether other threads frame clusters until AddTo.
  bool Helped() const { return helpers_.valid(); }

 private:
  // Frames clusters until none is left or one failed.
  void Work();
  void Wait();

  const PolygonScale& scale_;
  const std::vector<PreparedLine>& lines_;
  const PolygonFaces& faces_;
  std::vector<int32_t> clusters_;
  std::vector<size_t> points_, bySize_, taskStart_;
  std::vector<std::optional<FramedFaces>> framed_;
  std::atomic<size_t> nextTask_{0};
  bool onThreads_ = false;  // set before the helpers start
  std::future<void> helpers_;
};

}  // namespace display
