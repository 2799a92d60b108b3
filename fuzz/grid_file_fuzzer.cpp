// Grid files as the GridFileServer reads them back: the first byte of the
// input chooses the format (by the file name's extension), the rest is the
// file. A grid that opens answers its size and every corner node.
#include <cstdint>
#include <cstdlib>

#include "components/gridfile/grid_file_server.h"
#include "fuzz_support.h"
#include "platform/com/runtime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const names[] = {"grid.txt", "grid.asc", "grid.grd", "grid.tif"};
  const std::string path = fuzz::WriteScratch(names[data[0] % 4], data + 1, size - 1);
  ComPtr<IGridFileServer> server;
  if (CoCreateInstance(CLSID_GridFileServer, nullptr, CLSCTX_ALL, IID_IGridFileServer,
                       server.ReceiveVoid()) != S_OK)
    std::abort();
  if (server->OpenGridFile(path.c_str()) == S_OK) {
    int32_t rows = -1, cols = -1;
    if (server->GetGridSize(&rows, &cols) != S_OK || rows < 1 || cols < 1) std::abort();
    float x, y, z;
    for (int32_t r : {0, rows - 1})
      for (int32_t c : {0, cols - 1})
        if (server->GetNode(r, c, &x, &y, &z) != S_OK) std::abort();
    if (server->GetNode(rows, 0, &x, &y, &z) == S_OK) std::abort();
  }
  server->Finish();
  return 0;
}
