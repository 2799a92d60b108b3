/*
 * Implements the COM side of a control once, so that a derived class supplies only its dispatch
 * map, identifiers and drawing. Automation calls go from a name to a dispid to a dispatch entry,
 * which runs on DispatchTarget. Events leave through a single connection point, which exists only
 * after InitializeIIDs got an event identifier. Hooks that reach derived code run inside
 * GuardAutomationCall, as Invoke does, while the plain queries only check their pointers and
 * answer. The module counts each control from constructor to destructor.
 */
#include "platform/framework/ole_control.h"

#include <strings.h>

namespace zfw {

OleControl::OleControl(OleControlModule& module) : module_(module) { module_.ObjectCreated(); }

OleControl::~OleControl() {
  if (events_) events_->DisconnectAll();
  module_.ObjectDestroyed();
}

// A null identifier leaves its part unset. Without an event identifier there is no connection
// point, so FindConnectionPoint answers CONNECT_E_NOCONNECTION and FireEvent returns at once.
void OleControl::InitializeIIDs(const IID* dispatchIid, const IID* eventIid) {
  if (dispatchIid) dispatchIid_ = *dispatchIid;
  if (eventIid) events_ = std::make_unique<ConnectionPoint>(static_cast<IDispatch*>(this), *eventIid);
}

HRESULT OleControl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // dispatchIid_ equals GUID_NULL until InitializeIIDs sets it; the second test keeps a request
  // for GUID_NULL from matching then.
  if (riid == IID_IUnknown || riid == IID_IDispatch || (riid == dispatchIid_ && riid != GUID_NULL))
    *object = static_cast<IDispatch*>(this);
  else if (riid == IID_IConnectionPointContainer)
    *object = static_cast<IConnectionPointContainer*>(this);
  else if (riid == IID_IOleControlHooks)
    *object = static_cast<IOleControlHooks*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG OleControl::AddRef() { return refs_.Increment(); }

ULONG OleControl::Release() {
  // The count is kept in a local because refs_ is gone once the object deletes itself.
  ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT OleControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT OleControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  auto library = module_.TypeLib();
  if (!library) return TYPE_E_LIBNOTREGISTERED;
  const InterfaceInfo* itf = library->FindInterface(dispatchIid_);
  if (!itf) return TYPE_E_ELEMENTNOTFOUND;
  *info = CreateTypeInfo(library, itf);
  return S_OK;
}

HRESULT OleControl::GetIDsOfNames(REFIID, const char** names, UINT count, LCID, DISPID* dispids) {
  if (!names || !dispids) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) dispids[i] = DISPID_UNKNOWN;
  // Only the first name is looked up, as the member. With count 3 and a known member, dispids[0]
  // gets its id, the other two stay DISPID_UNKNOWN and the result is DISP_E_UNKNOWNNAME.
  const DispatchEntry* entry = names[0] ? GetDispatchMap().Find(std::string_view(names[0])) : nullptr;
  if (!entry) return DISP_E_UNKNOWNNAME;
  dispids[0] = entry->dispid;
  // Parameter names are not supported.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT OleControl::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) {
  // A call that only sets a property is turned away here, before any lookup. The entry itself is
  // not told which flags were given.
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  const DispatchEntry* entry = GetDispatchMap().Find(dispid);
  if (!entry) return DISP_E_MEMBERNOTFOUND;
  // The object stays alive until the call returns, whatever the host does
  // to it from inside (a message box or a modal dialog may re-enter it).
  AddRef();
  HRESULT hr = GuardAutomationCall(exception,
                                   [&] { return entry->Invoke(DispatchTarget(), params, result, argError); });
  // This may be the last reference and destroy the control, so only the local hr is used
  // afterwards.
  Release();
  return hr;
}

HRESULT OleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!events_) return CONNECT_E_NOCONNECTION;
  IID eventIid;
  events_->GetConnectionInterface(&eventIid);
  // IID_IDispatch is accepted beside the event interface's own identifier, so a host can connect a
  // plain dispatch sink without knowing that identifier.
  if (iid != eventIid && iid != IID_IDispatch) return CONNECT_E_NOCONNECTION;
  *point = events_.get();
  events_->AddRef();
  return S_OK;
}

HRESULT OleControl::Draw(HDC dc, const RECT* bounds) {
  if (!bounds) return E_POINTER;
  int width, height;
  // Called only to find out whether dc is usable; the size is not used.
  if (!GetDCSize(dc, &width, &height)) return E_HANDLE;
  return GuardAutomationCall(nullptr, [&] {
    OnDraw(dc, *bounds, *bounds);
    return S_OK;
  });
}

HRESULT OleControl::SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardAutomationCall(nullptr, [&] {
    if (message != WM_LBUTTONDBLCLK) return S_FALSE;
    // The position is packed as two signed 16-bit halves, x low and y high. The casts keep
    // negative values: lParam 0x0014FFFB gives x = -5 and y = 20.
    POINT point{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
    AddRef();
    OnLButtonDblClk(static_cast<UINT>(wParam), point);
    Release();
    return S_OK;
  });
}

HRESULT OleControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = ClassId();
  return S_OK;
}

HRESULT OleControl::GetMiscStatus(DWORD* status) {
  if (!status) return E_POINTER;
  *status = MiscStatus();
  return S_OK;
}

HRESULT OleControl::GetUserTypeName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = SysAllocString(module_.LoadString(GetUserTypeNameID()));
  return S_OK;
}

HRESULT OleControl::GetPropertyPages(CLSID* pages, UINT capacity, UINT* count) {
  if (!count) return E_POINTER;
  std::vector<CLSID> ids = GetPropPageIDs();
  *count = static_cast<UINT>(ids.size());
  // count receives the full number even when fewer fit: with three pages and a capacity of 2, two
  // are copied and count is 3. A host can therefore pass null pages first to learn the size.
  for (UINT i = 0; i < capacity && i < ids.size() && pages; ++i) pages[i] = ids[i];
  return S_OK;
}

HRESULT OleControl::InitNew() {
  return GuardAutomationCall(nullptr, [&] {
    // State is reset before the exchange, so whatever a derived DoPropExchange loads is not
    // overwritten by the reset. The exchange is a loading one, which lets ExchangeVersion record
    // the version.
    OnResetState();
    PropExchange exchange(true);
    DoPropExchange(&exchange);
    return S_OK;
  });
}

HRESULT OleControl::ResetState() {
  return GuardAutomationCall(nullptr, [&] {
    OnResetState();
    return S_OK;
  });
}

void OleControl::OnDraw(HDC, const RECT&, const RECT&) {}

void OleControl::DoPropExchange(PropExchange*) {}

void OleControl::OnLButtonDblClk(UINT, POINT) {}

void OleControl::ExchangeVersion(PropExchange* exchange, DWORD version, bool) {
  if (!exchange) return;
  if (exchange->IsLoading()) version_ = version;
  exchange->SetVersion(version);
}

}  // namespace zfw
