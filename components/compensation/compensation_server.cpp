// The CompensationServer component object: fills the nodes without a value
// by inverse-distance weighting of the nearest valued nodes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "components/compensation/compensation_server.h"
#include "components/compensation/idw_fill.h"
#include "platform/framework/com_object.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"

namespace compensation {

namespace {

// Holds one grid between calls: Initialize sizes it, SetNode stores the known values, Run fills
// the rest, GetNode reads results and Finish drops the storage. Run without a grid returns
// E_UNEXPECTED.
class CompensationServer final : public zfw::ComObject<ICompensationServer, IID_ICompensationServer> {
 public:
  CompensationServer() : ComObject(zfw::ThisModule()) {}

  HRESULT Initialize(int32_t rows, int32_t cols, float xMin, float yMin, float xMax, float yMax,
                     int32_t compensateValue) override {
    // Widening before the multiplication keeps the limit test exact: 65536 × 65536 would overflow
    // 32 bits. A rejected call leaves the earlier grid in place.
    if (rows < 1 || cols < 1 || int64_t{rows} * cols > kMaxNodes) return E_INVALIDARG;
    // Every node starts as kNoValue, so those the caller never sets are the ones Run has to fill.
    grid_ = NodeGrid{rows, cols, CellSize(xMin, xMax, cols), CellSize(yMin, yMax, rows),
                     std::vector<float>(static_cast<size_t>(rows) * cols, kNoValue)};
    // Zero or a negative count selects the default of eight neighbours.
    neighbours_ = compensateValue > 0 ? compensateValue : kDefaultNeighbours;
    return S_OK;
  }
  HRESULT SetNode(int32_t row, int32_t col, float z) override {
    float* node = Node(row, col);
    if (!node) return E_INVALIDARG;
    *node = z;
    return S_OK;
  }
  HRESULT Run() override {
    if (grid_.values.empty()) return E_UNEXPECTED;
    FillBlanks(grid_, neighbours_);
    return S_OK;
  }
  HRESULT GetNode(int32_t row, int32_t col, float* z) override {
    if (!z) return E_POINTER;
    const float* node = Node(row, col);
    if (!node) return E_INVALIDARG;
    *z = *node;
    return S_OK;
  }
  HRESULT Finish() override {
    grid_ = NodeGrid{};
    return S_OK;
  }

 private:
  // 2^28 nodes, which is 1 GiB of float values.
  static constexpr int64_t kMaxNodes = int64_t{1} << 28;
  static constexpr int kDefaultNeighbours = 8;

  // Spacing of count nodes over [lo, hi]: 0 to 10 with 11 nodes gives 1. A single node, an empty
  // or reversed range, or a non-finite bound falls back to 1, so the result is always positive and
  // finite.
  static double CellSize(float lo, float hi, int32_t count) {
    const double size = count > 1 ? (static_cast<double>(hi) - lo) / (count - 1) : 1.0;
    return std::isfinite(size) && size > 0 ? size : 1.0;
  }
  // Maps a position to its row-major element, or null when it lies outside the grid, which callers
  // turn into E_INVALIDARG. With 10 columns, row 2, column 3 is element 23.
  float* Node(int32_t row, int32_t col) {
    if (row < 0 || col < 0 || row >= grid_.rows || col >= grid_.cols) return nullptr;
    return &grid_.values[static_cast<size_t>(row) * grid_.cols + col];
  }

  NodeGrid grid_;
  int neighbours_ = kDefaultNeighbours;
};

IUnknown* CreateCompensationServer() { return new CompensationServer(); }

// A namespace-scope object, constructed during static initialisation, that ties the class ID and
// ProgID to the creating function.
zfw::ComponentFactory factory(zfw::ThisModule(), CLSID_CompensationServer, "Zarvo.CompensationServer.1",
                              "Zarvo Compensation Server", CreateCompensationServer);

class CompensationModule final : public zfw::OleControlModule {
 public:
  CompensationModule() : OleControlModule({"Compensation", {}, {}, {}}) {}
};

}  // namespace

}  // namespace compensation

ZFW_DEFINE_MODULE(compensation::CompensationModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()
