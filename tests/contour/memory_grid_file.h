// A grid-file component that keeps in memory what the engine writes, so the
// engine's tests need no registry and no file. A refusal set beforehand
// answers CreateGridFile.
#pragma once

#include <string>
#include <vector>

#include "components/gridfile/grid_file_server.h"
#include "contour/grid_contour.h"
#include "platform/com/single_interface_object.h"

class MemoryGridFile final : public SingleInterfaceObject<IGridFileServer, IID_IGridFileServer> {
 public:
  HRESULT CreateGridFile(const char* path_, int32_t rows_, int32_t cols_, float x0_, float y0_, float dx_,
                         float dy_) override {
    if (FAILED(refusal)) return refusal;
    path = path_, rows = rows_, cols = cols_, x0 = x0_, y0 = y0_, dx = dx_, dy = dy_;
    ++created;
    return S_OK;
  }
  HRESULT SetValues(const float* values_, int64_t count) override {
    values.assign(values_, values_ + count);
    return S_OK;
  }
  HRESULT Finish() override {
    ++finished;
    return S_OK;
  }
  HRESULT OpenGridFile(const char*) override { return E_NOTIMPL; }
  HRESULT GetGridSize(int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetNode(int32_t, int32_t, float*, float*, float*) override { return E_NOTIMPL; }

  HRESULT refusal = S_OK;
  std::string path;
  int32_t rows = 0, cols = 0;
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  std::vector<float> values;
  int created = 0, finished = 0;
};

inline ComPtr<MemoryGridFile> NewMemoryGridFile() {
  return ComPtr<MemoryGridFile>(new MemoryGridFile(), false);
}

// A factory that hands the engine file, which the test keeps.
inline GridFileFactory FactoryOf(const ComPtr<MemoryGridFile>& file) {
  return [file] { return ComPtr<IGridFileServer>(file.Get()); };
}
