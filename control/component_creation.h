// The outside components of the control and its engines, made by class
// identifier through the runtime.
#pragma once

#include "components/gridfile/grid_file_server.h"
#include "platform/com/runtime.h"

// Null when the component is not registered or does not load.
template <class Interface>
ComPtr<Interface> CreateComponent(REFCLSID clsid, REFIID iid) {
  ComPtr<Interface> component;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, component.ReceiveVoid()))) component.Reset();
  return component;
}

// The grid-file component that an engine writes its data file through.
inline ComPtr<IGridFileServer> CreateGridFileComponent() {
  return CreateComponent<IGridFileServer>(CLSID_GridFileServer, IID_IGridFileServer);
}
