// The lines that corner cutting inside the triangles makes of one
// calculation's traced lines, held in one block of memory: each line is cut
// into its own range on some thread, and the smoothing after it reads each
// range once. The block is sized from the traced lines before any is cut,
// so it is allocated once and first written by the threads that fill it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "contour/traced_line.h"
#include "core/line_point.h"
#include "platform/framework/huge_page_array.h"

class CutLineBlock {
 public:
  // The points a traced line of this many crossings is cut into: its ends
  // (one for a closed line) and two per bend; 0 below three crossings,
  // which make no cut line.
  static size_t CutSize(size_t crossings, bool closed);

  // Room for the cut lines of traced, each with one point more when closed
  // (see Room). Throws std::bad_alloc when the block cannot be had.
  explicit CutLineBlock(const std::vector<TracedLine>& traced);

  size_t Lines() const { return level_.size(); }
  // The points of all the cut lines, closed lines' extra points included.
  size_t PointCount() const { return points_.size(); }
  // How many lines have a cut line.
  size_t MadeLines() const { return madeLines_; }
  // Whether line i has a cut line (three crossings or more).
  bool Made(size_t i) const { return first_[i + 1] > first_[i]; }
  // The level of line i, set by the cutter as it cuts the line: it reads
  // the line's first crossing anyway, so the sizing does not.
  double Level(size_t i) const { return level_[i]; }
  void SetLevel(size_t i, double level) { level_[i] = level; }
  bool Closed(size_t i) const { return closed_[i] != 0; }
  // The range of line i: its CutSize points, and for a closed line one more
  // after them, for the corner passes' repeated last point.
  LinePoint* Room(size_t i) { return points_.data() + first_[i]; }
  // The cut line i as filled, without the extra point.
  std::span<const LinePoint> Points(size_t i) const {
    return {points_.data() + first_[i], first_[i + 1] - first_[i] - (Made(i) && Closed(i) ? 1 : 0)};
  }
  // Lines first … end − 1 are read for the last time. Safe from several
  // threads at once: the pages of a large block below the first line not
  // yet done go back to the system, so that the block shrinks while the
  // smoothed lines grow.
  void Done(size_t first, size_t end);

 private:
  // Written first by the threads that size the lines; level_ by the cutter.
  UnwrittenVector<size_t> first_;
  UnwrittenVector<double> level_;
  UnwrittenVector<uint8_t> closed_;
  size_t madeLines_ = 0;
  UnwrittenVector<LinePoint> points_;
  // Whether the block lies on huge pages, which it gives back as it is read.
  bool releasable_ = false;
  std::mutex guard_;
  // The ranges done beyond the first line not yet done, by first line.
  std::map<size_t, size_t> doneAhead_;
  size_t doneBefore_ = 0;
  size_t releasedBytes_ = 0;
};
