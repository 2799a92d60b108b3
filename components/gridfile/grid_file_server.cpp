// The GridFileServer component object.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "components/gridfile/grid_data.h"
#include "components/gridfile/grid_file_server.h"
#include "platform/framework/com_object.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"

namespace gridfile {

namespace {

// Holds one file at a time, whole and in memory. After CreateGridFile the grid waits for
// SetValues, and its content goes to disk only in Finish; after OpenGridFile the getters answer
// from the copy read. SetValues works only while writing and the getters only while reading;
// otherwise they return E_UNEXPECTED.
class GridFileServer final : public zfw::ComObject<IGridFileServer, IID_IGridFileServer> {
 public:
  GridFileServer() : ComObject(zfw::ThisModule()) {}
  // Completes a file still being written. The result of that write is lost here, so a caller who
  // needs it calls Finish first.
  ~GridFileServer() override { Finish(); }

  HRESULT CreateGridFile(const char* path, int32_t rows, int32_t cols, float x0, float y0, float dx,
                         float dy) override {
    if (!path || !*path) return E_INVALIDARG;
    if (!ValidGeometry(rows, cols) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) ||
        !std::isfinite(dy))
      return E_INVALIDARG;
    // Completes an earlier file before its path and grid are replaced; if that fails, the new one
    // is not started. The argument checks come first, so a refused call leaves the open file as it
    // was.
    if (HRESULT hr = Finish(); FAILED(hr)) return hr;
    // The file is started now, so a path that cannot be written fails here.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_ = std::string("cannot create ") + path + ": " + std::strerror(errno);
      return STG_E_WRITEFAULT;
    }
    ::close(fd);
    GridData grid;
    grid.rows = rows;
    grid.cols = cols;
    grid.x0 = x0;
    grid.y0 = y0;
    grid.dx = dx;
    grid.dy = dy;
    // Finish without SetValues therefore writes a grid of zeros.
    grid.values.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0f);
    grid_ = std::move(grid);
    path_ = path;
    state_ = State::Writing;
    return S_OK;
  }

  HRESULT SetValues(const float* values, int64_t count) override {
    if (state_ != State::Writing) return E_UNEXPECTED;
    if (!values) return E_POINTER;
    // Takes the whole grid or nothing: 3 rows of 4 columns need a count of 12.
    if (count != static_cast<int64_t>(grid_.values.size())) return E_INVALIDARG;
    std::memcpy(grid_.values.data(), values, grid_.values.size() * sizeof(float));
    return S_OK;
  }

  HRESULT Finish() override {
    HRESULT hr = S_OK;
    if (state_ == State::Writing) hr = WriteGrid(path_, grid_, &error_);
    // Closed even after a failed write, so neither a second Finish nor the destructor tries it
    // again.
    state_ = State::Closed;
    grid_ = GridData();
    return hr;
  }

  HRESULT OpenGridFile(const char* path) override {
    if (!path || !*path) return E_INVALIDARG;
    if (HRESULT hr = Finish(); FAILED(hr)) return hr;
    // Reads into a local grid, so a failed read leaves the object closed and empty.
    GridData grid;
    if (HRESULT hr = ReadGrid(path, &grid, &error_); FAILED(hr)) return hr;
    grid_ = std::move(grid);
    path_ = path;
    state_ = State::Reading;
    return S_OK;
  }

  HRESULT GetGridSize(int32_t* rows, int32_t* cols) override {
    if (!rows || !cols) return E_POINTER;
    if (state_ != State::Reading) return E_UNEXPECTED;
    *rows = grid_.rows;
    *cols = grid_.cols;
    return S_OK;
  }

  HRESULT GetNode(int32_t row, int32_t col, float* x, float* y, float* z) override {
    if (!x || !y || !z) return E_POINTER;
    if (state_ != State::Reading) return E_UNEXPECTED;
    if (row < 0 || col < 0 || row >= grid_.rows || col >= grid_.cols) return E_INVALIDARG;
    *x = grid_.x0 + static_cast<float>(col) * grid_.dx;
    *y = grid_.y0 + static_cast<float>(row) * grid_.dy;
    *z = grid_.values[static_cast<size_t>(row) * grid_.cols + col];
    return S_OK;
  }

 private:
  enum class State { Closed, Writing, Reading };
  State state_ = State::Closed;
  GridData grid_;
  std::string path_;
  std::string error_;
};

IUnknown* CreateGridFileServer() { return new GridFileServer(); }

zfw::ComponentFactory factory(zfw::ThisModule(), CLSID_GridFileServer, "Ostrova.GridFileServer.1",
                              "Ostrova Grid File Server", CreateGridFileServer);

class OstrovaModule final : public zfw::OleControlModule {
 public:
  OstrovaModule() : OleControlModule({"Ostrova", {}, {}, {}}) {}
};

}  // namespace

}  // namespace gridfile

ZFW_DEFINE_MODULE(gridfile::OstrovaModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()
