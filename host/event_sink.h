// The host's sink for the events of one control: prints each event and
// answers its by-reference arguments as the script says.
#pragma once

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"

namespace host {

class Session;

class EventSink final : public IDispatch {
 public:
  EventSink(Session& session, std::string control, const InterfaceInfo* events);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, const char** names, UINT count, LCID lcid, DISPID* dispids) override;
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

 private:
  RefCount refs_;
  Session& session_;
  std::string control_;
  const InterfaceInfo* events_;
};

}  // namespace host
