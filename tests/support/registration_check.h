// Self-registration of a control library, as an installer sees it: exactly
// its entries, the same after registering twice, and all of them gone (and
// nothing else) after unregistration.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/guid.h"

struct ControlLibraryEntries {
  std::string libraryFile;  // in the build's lib folder
  std::string progId;
  std::string typeName;
  CLSID clsid;
  CLSID page;
  std::string pageTypeName;
  GUID libid;
  std::string libraryDoc;
  std::vector<std::pair<IID, std::string>> interfaces;  // of the type library, with their names
};

void ExpectRegistersOnceAndUnregistersCleanly(const ControlLibraryEntries& expected);
