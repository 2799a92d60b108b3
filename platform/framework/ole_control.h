// The control base class: reference counting, IDispatch over the derived
// class's dispatch map and its module's type library, one connection point
// for its events, and the framework hooks (drawing, property exchange,
// reset, double click, class information).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch_map.h"
#include "platform/com/type_library.h"
#include "platform/framework/control_module.h"
#include "platform/framework/message_queue.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/gdi.h"

// The framework hooks of a control, for hosts that draw it, send it window
// messages or show its class information.
struct IOleControlHooks : IUnknown {
  virtual HRESULT Draw(HDC dc, const RECT* bounds) = 0;
  virtual HRESULT SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT GetMiscStatus(DWORD* status) = 0;
  virtual HRESULT GetUserTypeName(BSTR* name) = 0;
  virtual HRESULT GetPropertyPages(CLSID* pages, UINT capacity, UINT* count) = 0;
  virtual HRESULT InitNew() = 0;
  virtual HRESULT ResetState() = 0;

 protected:
  ~IOleControlHooks() = default;
};

namespace zfw {

// The property exchange of a control; the controls here persist only their version.
class PropExchange {
 public:
  explicit PropExchange(bool loading) : loading_(loading) {}
  bool IsLoading() const { return loading_; }
  DWORD Version() const { return version_; }
  void SetVersion(DWORD version) { version_ = version; }

 private:
  bool loading_;
  DWORD version_ = 0;
};

constexpr DWORD MakeVersion(WORD major, WORD minor) { return (DWORD{major} << 16) | minor; }

class OleControl : public Wnd, public IDispatch, public IConnectionPointContainer, public IOleControlHooks {
 public:
  explicit OleControl(OleControlModule& module);
  ~OleControl() override;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, const char** names, UINT count, LCID lcid, DISPID* dispids) override;
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // IOleControlHooks
  HRESULT Draw(HDC dc, const RECT* bounds) override;
  HRESULT SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT GetMiscStatus(DWORD* status) override;
  HRESULT GetUserTypeName(BSTR* name) override;
  HRESULT GetPropertyPages(CLSID* pages, UINT capacity, UINT* count) override;
  HRESULT InitNew() override;
  HRESULT ResetState() override;

  OleControlModule& Module() const { return module_; }

 protected:
  // The interface identifiers of the dispatch and event interfaces.
  void InitializeIIDs(const IID* dispatchIid, const IID* eventIid);
  void EnableSimpleFrame() {}

  // The derived class's dispatch map and the object its members are called on.
  virtual const DispatchMap& GetDispatchMap() const = 0;
  virtual void* DispatchTarget() = 0;

  virtual void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid);
  virtual void DoPropExchange(PropExchange* exchange);
  virtual void OnResetState() {}
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  virtual CLSID ClassId() const = 0;
  virtual int GetUserTypeNameID() const { return 0; }
  virtual DWORD MiscStatus() const { return 0; }
  virtual std::vector<CLSID> GetPropPageIDs() const { return {}; }

  void ExchangeVersion(PropExchange* exchange, DWORD version, bool convert);

  // Fires an event at every sink synchronously. Arguments: short, int,
  // float, double and pointers to int, float or double (by reference; the
  // caller presets them and reads them afterwards). Without sinks it costs a
  // test of one flag.
  template <class... Args>
  void FireEvent(DISPID dispid, Args... args);

 private:
  static Variant EventArg(short v) { return Variant::I2(v); }
  static Variant EventArg(int v) { return Variant::I4(v); }
  static Variant EventArg(float v) { return Variant::R4(v); }
  static Variant EventArg(double v) { return Variant::R8(v); }
  static Variant EventArg(int* v) { return Variant::ByRef(VT_I4, v); }
  static Variant EventArg(float* v) { return Variant::ByRef(VT_R4, v); }
  static Variant EventArg(double* v) { return Variant::ByRef(VT_R8, v); }

  OleControlModule& module_;
  RefCount refs_;
  IID dispatchIid_{};
  std::unique_ptr<ConnectionPoint> events_;
  DWORD version_ = 0;
};

template <class... Args>
void OleControl::FireEvent(DISPID dispid, Args... args) {
  if (!events_ || !events_->HasSinks()) return;
  std::array<Variant, sizeof...(Args)> reversed;
  size_t slot = sizeof...(Args);
  ((reversed[--slot] = EventArg(args)), ...);
  events_->Fire(dispid, sizeof...(Args) ? static_cast<VARIANTARG*>(reversed.data()) : nullptr,
                static_cast<UINT>(sizeof...(Args)));
}

}  // namespace zfw

// The two members that tie a control class to its dispatch map.
#define ZFW_DECLARE_DISPATCH_MAP()                    \
 protected:                                           \
  const DispatchMap& GetDispatchMap() const override; \
  void* DispatchTarget() override { return this; }    \
                                                      \
 private:
