// A placeholder: its behaviour comes with the triangulated-network family.
// The front end of the triangle-mesh contourer that every grid contour
// engine holds: at most one mesh engine, the range of the values given to
// it, and the level list built from custom levels or from a step.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "contour/tin_contour_engine.h"

class CTinContourHost {
 public:
  // The most levels a step makes; more are cut off with a message.
  static constexpr int64_t kMaxLevels = 100000;

  CTinContourHost();
  virtual ~CTinContourHost();
  CTinContourHost(const CTinContourHost&) = delete;
  CTinContourHost& operator=(const CTinContourHost&) = delete;

  // Drops the engine and its value range, then makes an engine of rows
  // along y and cols along x. None is made, and the host stays without one,
  // when rows or cols is below 2 (silently) or the grid is too large or
  // memory runs out (with a message).
  void NewEngine(float xStart, float xEnd, float yStart, float yEnd, int32_t rows, int32_t cols);
  // Every call below does nothing without an engine.
  // A node outside the grid is ignored. A value that is not a finite number
  // below FLT_MAX leaves the node without value and the range as it is.
  void SetGridValue(int32_t row, int32_t col, float value);
  void AddPoint(float x, float y, float value);
  // Appends to the engine's levels: the custom levels (ascending) when there
  // are any, else first + i·step from first = trunc(zmin / step)·step as
  // long as the level is not above zmax (none for a step ≤ 0 or when no
  // value was given).
  void BuildLevelList(float step, std::span<const float> customLevels);
  // Cell centres, cell triangles, boundary edges, tracing.
  void Run();

  CTinContourEngine* Engine() const { return engine_.get(); }
  // Whether BuildLevelList ran since the engine was made.
  bool HasLevelList() const { return levelListBuilt_; }
  float LevelGap() const { return levelGap_; }
  float ZMin() const { return zmin_; }
  float ZMax() const { return zmax_; }

 private:
  void Widen(float value);
  void AppendSteppedLevels(float step);

  std::unique_ptr<CTinContourEngine> engine_;
  float levelGap_ = FLT_MAX;
  float zmin_ = FLT_MAX;
  float zmax_ = -FLT_MAX;
  bool levelListBuilt_ = false;
};
