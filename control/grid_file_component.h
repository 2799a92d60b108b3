// The grid-file component of the control's engines, made by class
// identifier through the runtime.
#pragma once

#include "components/gridfile/grid_file_server.h"

// Null when the component is not registered or does not load.
ComPtr<IGridFileServer> CreateGridFileComponent();
