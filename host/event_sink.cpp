/*
 * Turns the events of one control into script answers and printed lines. The control fires through
 * Invoke, which finds the event's name by dispid, asks the session for the script's answer, writes
 * that answer into the by-reference arguments and then prints the event unless it is to be quiet.
 * The sink is counted by reference and deletes itself, but it only borrows the session and the
 * event interface, so both must outlive its use.
 */
#include "host/event_sink.h"

#include "host/session.h"
#include "host/value_text.h"

namespace host {

namespace {

// Writes value into a by-reference argument of its own type.
void Assign(VARIANT& target, const Variant& value) {
  Variant converted;
  const VARTYPE type = target.vt & ~VT_BYREF;
  // A value that does not convert, or an argument without a pointer, leaves the caller's variable
  // as it was.
  if (FAILED(VariantChangeType(&converted, &value, type)) || !target.byref) return;
  switch (type) {
    case VT_I2:
      *target.piVal = converted.iVal;
      break;
    case VT_I4:
    case VT_INT:
      *target.plVal = converted.lVal;
      break;
    case VT_R4:
      *target.pfltVal = converted.fltVal;
      break;
    case VT_R8:
      *target.pdblVal = converted.dblVal;
      break;
    case VT_BOOL:
      *target.pboolVal = converted.boolVal;
      break;
    case VT_BSTR:
      // The argument's old string is freed before its pointer is overwritten, or it would leak.
      SysFreeString(*target.pbstrVal);
      *target.pbstrVal = SysAllocString(BstrView(converted.bstrVal));
      break;
    default:
      break;
  }
}

Variant LiteralValue(const Operand& operand) {
  if (operand.kind == Operand::Kind::Text) return Variant::Str(operand.text);
  return Variant::R8(operand.number);
}

}  // namespace

EventSink::EventSink(Session& session, std::string control, const InterfaceInfo* events)
    : session_(session), control_(std::move(control)), events_(events) {}

HRESULT EventSink::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || (events_ && riid == events_->iid)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::AddRef() { return refs_.Increment(); }

ULONG EventSink::Release() {
  ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT EventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT EventSink::GetIDsOfNames(REFIID, const char**, UINT, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

HRESULT EventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                          UINT*) {
  if (!params) return E_POINTER;
  const MethodInfo* event = events_ ? events_->FindByDispid(dispid) : nullptr;
  const std::string name = event ? event->name : "event" + std::to_string(dispid);
  const UINT count = params->cArgs;
  // Arguments arrive last first: of three, argument 0 is rgvarg[2].
  auto arg = [&](UINT i) -> VARIANT& { return params->rgvarg[count - 1 - i]; };
  auto paramName = [&](UINT i) {
    return event && i < event->params.size() ? event->params[i].name : "arg" + std::to_string(i);
  };

  const EventAnswer* answer = session_.AnswerFor(control_, name);
  if (answer) {
    Variant first;
    if (count > 0) VariantChangeType(&first, &arg(0), VT_R8);
    // With "stop 50", a first argument of 49 changes nothing, while 50 or more sets each
    // by-reference I4 to 1. The vt test keeps stop off when the first argument is no number.
    const bool stopNow = answer->stop && count > 0 && first.vt == VT_R8 && first.dblVal >= answer->stopFrom;
    for (UINT i = 0; i < count; ++i) {
      VARIANT& a = arg(i);
      if (!(a.vt & VT_BYREF)) continue;
      if (stopNow && (a.vt & ~VT_BYREF) == VT_I4) Assign(a, Variant::I4(1));
      // Assignments follow the stop value, so a "set" for the same argument wins.
      for (const auto& [target, value] : answer->assignments)
        if (target == paramName(i)) Assign(a, LiteralValue(value));
    }
    if (answer->quiet) return S_OK;
  }

  // Built after the answers are written, so the bracketed values are those the control gets back.
  std::string line = "event " + control_ + "." + name;
  std::string refs;
  for (UINT i = 0; i < count; ++i) {
    const VARIANT& a = arg(i);
    if (a.vt & VT_BYREF)
      refs += (refs.empty() ? "" : " ") + paramName(i) + "=" + ValueText(a);
    else
      line += " " + ValueText(a);
  }
  if (!refs.empty()) line += " [" + refs + "]";
  session_.Print(line);
  return S_OK;
}

}  // namespace host
