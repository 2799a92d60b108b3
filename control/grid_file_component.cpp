/*
 * Asks COM for the grid-file server in any class context and turns a failure into null.
 */
#include "control/grid_file_component.h"

#include "platform/com/runtime.h"

ComPtr<IGridFileServer> CreateGridFileComponent() {
  ComPtr<IGridFileServer> server;
  if (FAILED(CoCreateInstance(CLSID_GridFileServer, nullptr, CLSCTX_ALL, IID_IGridFileServer,
                              server.ReceiveVoid())))
    return nullptr;
  return server;
}
