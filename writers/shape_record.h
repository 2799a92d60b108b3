// The geometry of one shapefile record, built vertex by vertex in the layout
// shapelib reads: the x and the y values of all its parts one part after
// another, the first part (a line, or a polygon's outer ring) before the
// holes. Polygon rings are closed and turned in place, and shapelib writes
// from a view of these arrays rather than from copies of them, so that a
// record of millions of vertices is held once besides shapelib's own record
// buffer. The arrays keep their room from one record to the next.
#pragma once

#include <shapefil.h>

#include <cstddef>
#include <vector>

#include "platform/framework/huge_page_array.h"
#include "writers/ring_geometry.h"

// Pages mapped read-only that read as zeros: the z and m values a 2-D shape
// is handed with. Reading them takes no memory of the process's own.
class ZeroPages {
 public:
  ZeroPages() = default;
  ~ZeroPages();
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  // At least count zeros, valid until the next call. Throws std::bad_alloc
  // when the address space is not there.
  const double* Doubles(size_t count);

 private:
  void* pages_ = nullptr;
  size_t bytes_ = 0;
};

class CShapeRecord {
 public:
  // shapeType SHPT_ARC or SHPT_POLYGON: a line record keeps its first part
  // when it has two vertices or more; a polygon record has its rings closed,
  // the outer one clockwise and the holes counter-clockwise, and none at all
  // when its outer ring is empty.
  explicit CShapeRecord(int shapeType) : shapeType_(shapeType) {}

  // Room for count more vertices (and the one that closes their ring).
  void Reserve(size_t count);
  void AddOuterVertex(double x, double y);
  // To the hole being built, or to a new one after CloseHole.
  void AddHoleVertex(double x, double y);
  void CloseHole();
  void ClearHoles();

  // Finishes the rings and gives shapelib's view of the record: the arrays
  // of this record, and zeros for z and m, in the fields SHPCreateObject
  // would set. Valid until the record changes. Without vertices to write
  // the view has no parts and its type is SHPT_NULL.
  SHPObject Shape();
  // Writes Shape() as the layer's next record and starts a new record.
  // Returns SHPWriteObject's result.
  int WriteTo(SHPInfo* shp);
  // Forgets the vertices, keeping the room for the next record.
  void Clear();
  // Whether a record written was large enough to trim the heap for.
  bool WroteLargeRecords() const { return wroteLargeRecords_; }

 private:
  void InsertVertex(size_t at, double x, double y);
  size_t FinishRing(size_t start, size_t end, RingTurn turn);
  void FinishOpenHole();

  int shapeType_;
  UnwrittenVector<double> xs_, ys_;
  // The first part is [0, outerEnd_); each hole runs from its start to the
  // next one's or to the end.
  size_t outerEnd_ = 0;
  std::vector<int> holeStarts_;
  bool holeOpen_ = false;
  bool finished_ = false;
  bool wroteLargeRecords_ = false;
  std::vector<int> partStarts_, partTypes_;
  ZeroPages zeros_;
};
