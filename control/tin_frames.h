// The network constrained by the display component's frames: before the
// build every frame vertex becomes a sample with its value (frame vertices
// first, so they win a bin node), and samples outside the frames can be
// dropped; after it every frame side is forced in as an edge by
// re-triangulating both sides of it, and triangles outside the frames can
// be removed.
#pragma once

#include <memory>
#include <vector>

#include "components/display/display_server.h"
#include "interpolation/random_interpolator.h"

class CZarvoCtrl;

class CFrameConstrainedTin {
 public:
  // deleteOutside: the control's switch that drops samples and triangles
  // outside the frames. A failing call on the display throws.
  CFrameConstrainedTin(IDisplayServer* display, bool deleteOutside);

  // A new interpolator with the frame vertices and the samples of old that
  // are kept, and old's method and parameters; nullptr when the display
  // holds no frame.
  std::unique_ptr<CRandomInterpolator> ConstrainTinToFrames(const CRandomInterpolator& old, float step,
                                                            CZarvoCtrl* owner);
  // Inserts every frame side and marks the triangles to remove; the edge
  // rebuild that follows deletes them.
  void RemoveTrianglesOutsideFrames(CRandomInterpolator& tin);

  struct Run {
    int first;
    int last;
  };
  // The runs of consecutive samples of one frame (group 0 or more).
  static std::vector<Run> FrameRuns(const SampleList& samples);
  // Forces the side from a to b into the network as an edge.
  void InsertFrameEdge(CRandomInterpolator& tin, CRandomPoint* a, CRandomPoint* b);

 private:
  struct ChainEntry {
    CRandomPoint* sample;
    double x;
    double y;
  };
  using Chain = std::vector<ChainEntry>;
  struct CrossedEdge {
    CTinEdge* edge;
    int position;
  };

  static void InsertIntoChain(Chain& chain, CRandomPoint* end, PointF crossing);
  int FrameCount() const;
  bool IsInsideFrames(float x, float y) const;
  bool IsTriangleInsideFrames(const CTinTriangle& t) const;
  bool ShouldRemoveTriangle(const CTinTriangle& t) const;
  void InsertFrameEdges(CRandomInterpolator& tin, const Run& run);
  std::vector<CrossedEdge> CollectCrossedEdges(const CRandomInterpolator& tin, CRandomPoint* a,
                                               CRandomPoint* b, std::array<Chain, 2>& chains) const;

  IDisplayServer* display_;
  bool deleteOutside_;
};

// How segments AB and CD meet: 'F' apart, 'J' crossing (at *crossing), 'T'
// the same segment, 'L' sharing an end.
char ClassifySegments(PointF a, PointF b, PointF c, PointF d, PointF* crossing);
