// Self-registration helpers: the registry entries of a type library, a
// control class and a property page (see platform/com/registry.h).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/framework/control_module.h"

namespace zfw {

constexpr int afxRegApartmentThreading = 0x0002;

// TypeLib/{libid}/1.0 with the library's path and documentation, and an
// Interface/{iid} entry for each of its interfaces.
bool AfxOleRegisterTypeLib(OleControlModule& module, REFGUID libid);
bool AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid);

// The control class: its ProgID, CLSID/{clsid} with InprocServer32,
// ThreadingModel, ToolboxBitmap32, MiscStatus, Control, TypeLib and Version.
bool AfxOleRegisterControlClass(OleControlModule& module, REFCLSID clsid, const char* progId, int typeNameId,
                                int bitmapId, int flags, DWORD miscStatus, REFGUID libid, WORD major,
                                WORD minor);
bool AfxOleRegisterPropertyPageClass(OleControlModule& module, REFCLSID clsid, int typeNameId);

// A plain component class: its ProgID and CLSID/{clsid} with InprocServer32
// and ThreadingModel.
bool AfxOleRegisterServerClass(OleControlModule& module, REFCLSID clsid, const char* progId,
                               const char* typeName);

// Self-registration of a server library with a type library: the type
// library first (failing: SELFREG_E_TYPELIB), then every factory of the
// module (failing: SELFREG_E_CLASS); unregistration in the same order.
HRESULT UpdateServerRegistration(OleControlModule& module, REFGUID libid, bool registering);

// Removes CLSID/{clsid} and, when given, the ProgID.
bool AfxOleUnregisterClass(REFCLSID clsid, const char* progId);

}  // namespace zfw
