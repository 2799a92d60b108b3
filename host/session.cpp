/*
 * Runs a parsed script against live controls and prints what happens. Run hands each statement to
 * Execute, which creates or releases a control, calls a method, draws on canvases or checks a
 * value. Variables, canvases, controls and event answers live in the session and link the
 * statements: a call stores results that later operands read through ValueOf, and the sinks look
 * up answers while a call is under way. Message boxes, dialogs and shell requests are printed and
 * answered at once, so a script never waits for a user.
 */
#include "host/session.h"

#include <cmath>

#include "host/event_sink.h"
#include "host/value_text.h"
#include "platform/com/dispatch_exception.h"
#include "platform/com/runtime.h"
#include "platform/framework/dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/picture_output.h"
#include "platform/framework/shell.h"

namespace host {

namespace {

std::string Describe(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::Number:
      return o.text;
    case Operand::Kind::Text:
      return ValueText(Variant::Str(o.text));
    case Operand::Kind::Variable:
      return o.text;
    case Operand::Kind::Reference:
      return "&" + o.text;
  }
  return o.text;
}

Variant Literal(const Operand& o) {
  if (o.kind == Operand::Kind::Text) return Variant::Str(o.text);
  // A whole number that fits 32 bits becomes I4, anything else R8: 5 is I4, while 5.0 and
  // 3000000000 are R8.
  if (o.integer && o.number >= INT32_MIN && o.number <= INT32_MAX)
    return Variant::I4(static_cast<int32_t>(o.number));
  return Variant::R8(o.number);
}

std::string FailureText(HRESULT hr, const EXCEPINFO& info, UINT argError, bool hasArgError) {
  std::string text = "-> FAILED " + HResultText(hr);
  if (hr == DISP_E_EXCEPTION) {
    text += " exception " + HResultText(info.scode);
    if (SysStringLen(info.bstrDescription))
      text += " " + ValueText(Variant::Str(BstrView(info.bstrDescription)));
  } else if (hasArgError) {
    // The argument number is already turned into script order, counted from 1, by Call.
    text += " at argument " + std::to_string(argError);
  }
  return text;
}

bool Compare(const Variant& a, const std::string& op, const Variant& b, std::string* why) {
  // Two strings are compared as text for == and != only; for the other operators both must convert
  // to numbers.
  if (a.vt == VT_BSTR && b.vt == VT_BSTR) {
    const bool same = BstrView(a.bstrVal) == BstrView(b.bstrVal);
    if (op == "==") return same;
    if (op == "!=") return !same;
  }
  Variant x, y;
  if (FAILED(VariantChangeType(&x, &a, VT_R8)) || FAILED(VariantChangeType(&y, &b, VT_R8))) {
    *why = "the values cannot be compared";
    return false;
  }
  const double u = x.dblVal, v = y.dblVal;
  if (op == "==") return u == v;
  if (op == "!=") return u != v;
  if (op == "<") return u < v;
  if (op == "<=") return u <= v;
  if (op == ">") return u > v;
  if (op == ">=") return u >= v;
  // What is left is ~=, whose tolerance grows with the larger magnitude: 1000000 and 1000001
  // differ by 1, within about 1.000001, and so match. The test for equality comes first because
  // the difference of two equal infinities is NaN.
  return u == v || std::fabs(u - v) <= 1e-6 * std::fmax(std::fabs(u), std::fabs(v));
}

}  // namespace

Session::Session(FILE* out) : out_(out) {
  // These handlers capture this session, so the destructor has to take them out again.
  zfw::SetMessageBoxHandler([this](std::string_view caption, std::string_view text, UINT) {
    Print("msgbox [" + OneLine(caption) + "] " + OneLine(text));
    return IDOK;
  });
  zfw::SetModalDialogHandler([this](zfw::Dialog& dialog) {
    Print("dialog [" + OneLine(dialog.Template().caption) + "]");
    return IDOK;
  });
  zfw::SetShellHandler([this](const ShellRequest& request) {
    Print("shell " + request.verb + " " + OneLine(request.file));
    return true;
  });
  zfw::SetPictureSavedHandler([this](std::string_view path) { Print("picture " + OneLine(path)); });
}

Session::~Session() {
  for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) Release(*it);
  for (const auto& [name, dc] : canvases_) DeleteDC(dc);
  // The handlers go only after the controls, so that a message box raised during a release is
  // still printed and answered.
  zfw::SetMessageBoxHandler(nullptr);
  zfw::SetModalDialogHandler(nullptr);
  zfw::SetShellHandler(nullptr);
  zfw::SetPictureSavedHandler(nullptr);
  std::fflush(out_);
}

void Session::Print(const std::string& line) {
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
}

// Answers are kept by the control's name, not by the object. An "on" line may therefore come
// before "new", and it still holds for a later control of the same name. Returns null when the
// script gave no answer.
const EventAnswer* Session::AnswerFor(const std::string& control, const std::string& event) const {
  auto c = answers_.find(control);
  if (c == answers_.end()) return nullptr;
  auto e = c->second.find(event);
  return e == c->second.end() ? nullptr : &e->second;
}

int Session::Run(const Script& script, bool strict) {
  strict_ = strict;
  for (size_t i = 0; i < script.StatementCount(); ++i) {
    const Statement s = script.StatementAt(i);
    // strict_ is read anew for each statement, since a "strict" line can set it midway. Without it
    // a failed statement is printed and the script goes on, with no effect on the exit status.
    if (!Execute(s) && strict_) {
      Print("strict: the script stops at line " + std::to_string(s.line));
      std::fflush(out_);
      return 1;
    }
  }
  std::fflush(out_);
  return expectFailed_ ? 1 : 0;
}

bool Session::Execute(const Statement& s) {
  switch (s.kind) {
    case Statement::Kind::Strict:
      strict_ = true;
      return true;
    case Statement::Kind::New:
      return New(s);
    case Statement::Kind::Call:
      return Call(s);
    case Statement::Kind::Release:
      if (Release(s.object)) {
        Print("release " + s.object);
        return true;
      }
      return Fail(s, "no control named " + s.object);
    case Statement::Kind::Canvas:
      return MakeCanvas(s);
    case Statement::Kind::Save:
      return Save(s);
    case Statement::Kind::Pixel:
      return Pixel(s);
    case Statement::Kind::On:
      Answer(s);
      return true;
    case Statement::Kind::Expect:
      // Counts as done even when the expectation fails, so strict does not stop there; the failure
      // shows in the status that Run returns.
      Expect(s);
      return true;
  }
  return true;
}

// The result is false in every case, so that callers can report and leave in one return.
bool Session::Fail(const Statement& s, const std::string& message) {
  Print("line " + std::to_string(s.line) + ": " + message);
  return false;
}

bool Session::New(const Statement& s) {
  const std::string head = "new " + s.object + " " + s.name;
  if (controls_.count(s.object) || canvases_.count(s.object))
    return Fail(s, "the name " + s.object + " is taken");
  CLSID clsid;
  // The name may be a class id in text form; it is looked up as a ProgID only when that fails.
  HRESULT hr = CLSIDFromString(s.name.c_str(), &clsid);
  if (FAILED(hr)) hr = CLSIDFromProgID(s.name.c_str(), &clsid);
  Control control;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, control.dispatch.ReceiveVoid());
  if (FAILED(hr)) {
    Print(head + " -> FAILED " + HResultText(hr) + " " + OneLine(ZcomLastError()));
    return false;
  }
  // Type information is optional: without it the control still works, but calls go out with the
  // operands' own types and no events are received.
  ComPtr<ITypeInfo> info;
  if (SUCCEEDED(control.dispatch->GetTypeInfo(0, 0, info.Receive())) && info) {
    control.methods = info->GetInterfaceInfo();
    control.library = info->GetContainingTypeLib();
  }
  ComPtr<IConnectionPointContainer> container;
  if (SUCCEEDED(control.dispatch.As(IID_IConnectionPointContainer, &container))) {
    const InterfaceInfo* source =
        control.library && control.methods ? control.library->SourceOf(*control.methods) : nullptr;
    if (source && SUCCEEDED(container->FindConnectionPoint(source->iid, control.events.Receive()))) {
      control.sink = new EventSink(*this, s.object, source);
      // An empty events pointer tells Release that there is no connection to undo.
      if (FAILED(control.events->Advise(control.sink, &control.cookie))) control.events.Reset();
      control.sink->Release();  // the connection point holds it now
    }
  }
  controls_[s.object] = std::move(control);
  creationOrder_.push_back(s.object);
  Print(head);
  return true;
}

bool Session::Release(const std::string& name) {
  auto it = controls_.find(name);
  if (it == controls_.end()) return false;
  // The sink is disconnected while the control is still held, before its entry goes.
  if (it->second.events) it->second.events->Unadvise(it->second.cookie);
  controls_.erase(it);  // releases the control
  std::erase(creationOrder_, name);
  return true;
}

// A variable hides a canvas of the same name. A canvas name gives its device context handle as an
// I4, which is how a script passes a canvas to a control. An unknown name is an error unless it is
// written with &.
bool Session::ValueOf(const Operand& o, Variant* value, std::string* error) const {
  if (o.kind == Operand::Kind::Number || o.kind == Operand::Kind::Text) {
    *value = Literal(o);
    return true;
  }
  if (auto v = variables_.find(o.text); v != variables_.end()) {
    *value = v->second;
    return true;
  }
  if (auto c = canvases_.find(o.text); c != canvases_.end()) {
    *value = Variant::I4(c->second);
    return true;
  }
  if (o.kind == Operand::Kind::Reference) {  // a new variable starts empty
    VariantClear(value);
    return true;
  }
  *error = "unknown variable " + o.text;
  return false;
}

bool Session::Call(const Statement& s) {
  std::string head = s.object + "." + s.name;
  for (const Operand& o : s.operands) head += " " + Describe(o);
  auto found = controls_.find(s.object);
  if (found == controls_.end()) return Fail(s, "no control named " + s.object);
  Control& control = found->second;

  const char* names[] = {s.name.c_str()};
  DISPID dispid;
  HRESULT hr = control.dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &dispid);
  if (FAILED(hr)) {
    Print(head + " -> FAILED " + HResultText(hr) + " unknown method");
    return false;
  }
  const MethodInfo* method = control.methods ? control.methods->FindByDispid(dispid) : nullptr;
  // "-> n" on a method without a result names its last, by-reference,
  // argument: "z.GetLineCount -> n".
  std::vector<Operand> operands = s.operands;
  // With one by-reference parameter and no operands, "z.GetLineCount -> n" meets 1 == 0 + 1 and is
  // called as if written "z.GetLineCount &n".
  if (method && s.resultVariable && method->result == VT_EMPTY &&
      method->params.size() == operands.size() + 1 && (method->params.back().type & VT_BYREF))
    operands.push_back({Operand::Kind::Reference, *s.resultVariable});
  // The declared types are used only when the counts agree; otherwise the operands are sent as
  // they are and the control judges them.
  const bool typed = method && method->params.size() == operands.size();

  // By-reference cells live here for the length of the call.
  const size_t count = operands.size();
  // Both vectors get their full size now, because the arguments point into cells and growth would
  // move them.
  std::vector<Variant> cells(count);
  std::vector<Variant> args(count);
  for (size_t i = 0; i < count; ++i) {
    const Operand& o = operands[i];
    Variant value;
    std::string error;
    if (!ValueOf(o, &value, &error)) return Fail(s, error);
    VARTYPE declared = typed ? method->params[i].type : VARTYPE{VT_EMPTY};
    VARTYPE type = declared & ~VT_BYREF;
    // With a declaration, the parameter decides whether a reference is passed, even if the script
    // wrote no &.
    const bool byRef = typed ? (declared & VT_BYREF) != 0 : o.kind == Operand::Kind::Reference;
    if (!typed) type = value.vt == VT_EMPTY ? VARTYPE{VT_I4} : value.vt;
    // A variable without a value goes in as 0, so a by-reference argument has a defined start.
    if (value.vt == VT_EMPTY) value = Variant::I4(0);
    Variant converted;
    hr = VariantChangeType(&converted, &value, type);
    if (FAILED(hr)) {
      Print(head + " -> FAILED " + HResultText(hr) + " argument " + std::to_string(i + 1) + " is not a " +
            VarTypeName(type));
      return false;
    }
    Variant& slot = args[count - 1 - i];  // COM order: last argument first
    if (byRef) {
      cells[i] = converted;
      // The value members of a VARIANT share one address, so the address of lVal serves for the
      // other types too.
      slot = Variant::ByRef(type, &cells[i].lVal);
    } else {
      slot = converted;
    }
  }

  DISPPARAMS params{count ? static_cast<VARIANTARG*>(args.data()) : nullptr, nullptr,
                    static_cast<UINT>(count), 0};
  Variant result;
  EXCEPINFO info{};
  UINT argError = 0;
  hr = control.dispatch->Invoke(dispid, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argError);
  if (FAILED(hr)) {
    const bool hasArgError = hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND;
    // The control counts from the last argument: with three arguments, index 2 is the script's
    // argument 1. Leaving here keeps the script's variables as they were.
    Print(head + " " + FailureText(hr, info, static_cast<UINT>(count) - argError, hasArgError));
    ClearExcepInfo(&info);
    return false;
  }
  ClearExcepInfo(&info);

  std::string line = head;
  if (result.vt != VT_EMPTY) line += " -> " + ValueText(result);
  // This has to come before the loop below: for "z.GetLineCount -> n" the result is empty, and the
  // loop then puts the by-reference value into n.
  if (s.resultVariable) variables_[*s.resultVariable] = result;
  std::string refs;
  for (size_t i = 0; i < count; ++i) {
    const Operand& o = operands[i];
    const bool byRef = typed ? (method->params[i].type & VT_BYREF) != 0 : o.kind == Operand::Kind::Reference;
    if (!byRef) continue;
    const std::string name =
        o.kind == Operand::Kind::Reference ? o.text : (typed ? method->params[i].name : o.text);
    refs += (refs.empty() ? "" : " ") + name + "=" + ValueText(cells[i]);
    // Only operands written with & are stored back; a plain value passed by reference is printed
    // but changes no variable.
    if (o.kind == Operand::Kind::Reference) variables_[o.text] = cells[i];
  }
  if (!refs.empty()) line += " [" + refs + "]";
  Print(line);
  return true;
}

bool Session::MakeCanvas(const Statement& s) {
  Variant w, h;
  std::string error;
  if (!ValueOf(s.operands[0], &w, &error) || !ValueOf(s.operands[1], &h, &error)) return Fail(s, error);
  Variant width, height;
  if (FAILED(VariantChangeType(&width, &w, VT_I4)) || FAILED(VariantChangeType(&height, &h, VT_I4)))
    return Fail(s, "a canvas size is two whole numbers");
  if (controls_.count(s.object)) return Fail(s, "the name " + s.object + " is taken");
  // The new canvas is made before the old one of that name is deleted, so a failure leaves the old
  // one usable.
  HDC dc = CreateImageDC(width.lVal, height.lVal);
  if (!dc) return Fail(s, "cannot make a canvas of " + ValueText(width) + " x " + ValueText(height));
  if (auto old = canvases_.find(s.object); old != canvases_.end()) DeleteDC(old->second);
  canvases_[s.object] = dc;
  Print("canvas " + s.object + " " + ValueText(width) + " " + ValueText(height));
  return true;
}

bool Session::Save(const Statement& s) {
  auto canvas = canvases_.find(s.object);
  if (canvas == canvases_.end()) return Fail(s, "no canvas named " + s.object);
  if (!SaveDCAsPNG(canvas->second, s.name.c_str())) return Fail(s, "cannot write " + s.name);
  Print("save " + s.object + " " + s.name);
  return true;
}

bool Session::Pixel(const Statement& s) {
  auto canvas = canvases_.find(s.object);
  if (canvas == canvases_.end()) return Fail(s, "no canvas named " + s.object);
  Variant x, y, xi, yi;
  std::string error;
  if (!ValueOf(s.operands[0], &x, &error) || !ValueOf(s.operands[1], &y, &error)) return Fail(s, error);
  if (FAILED(VariantChangeType(&xi, &x, VT_I4)) || FAILED(VariantChangeType(&yi, &y, VT_I4)))
    return Fail(s, "a pixel position is two whole numbers");
  COLORREF colour = GetPixel(canvas->second, xi.lVal, yi.lVal);
  if (colour == CLR_INVALID) return Fail(s, "the pixel lies outside the canvas");
  // Kept as I4, the type a hexadecimal literal also gets, so that "expect p == 0x0000FF00"
  // compares like with like.
  Variant value = Variant::I4(static_cast<int32_t>(colour));
  if (s.resultVariable) variables_[*s.resultVariable] = value;
  Print("pixel " + s.object + " " + ValueText(xi) + " " + ValueText(yi) + " -> " + ValueText(value));
  return true;
}

void Session::Answer(const Statement& s) {
  // Answers to one event add up: "quiet" after "stop" leaves both in force, and a second "stop"
  // replaces the limit. Assignments are appended, and since the sink applies them in order, the
  // last one for a name wins.
  EventAnswer& answer = answers_[s.object][s.name];
  const std::string& action = s.words[0];
  if (action == "quiet") {
    answer.quiet = true;
  } else if (action == "stop") {
    answer.stop = true;
    answer.stopFrom = s.operands[0].number;
  } else {
    for (size_t i = 0; i < s.operands.size(); ++i)
      answer.assignments.emplace_back(s.words[1 + 2 * i], s.operands[i]);
  }
}

void Session::Expect(const Statement& s) {
  Variant a, b;
  std::string why;
  // The chain ends at the first failure, which leaves its reason in why. An empty why means that
  // both values were read and the comparison itself did not hold, so the values are printed
  // instead.
  bool held =
      ValueOf(s.operands[0], &a, &why) && ValueOf(s.operands[1], &b, &why) && Compare(a, s.name, b, &why);
  if (held) return;
  expectFailed_ = true;
  std::string line = "expect failed at line " + std::to_string(s.line) + ": " + Describe(s.operands[0]) +
                     " " + s.name + " " + Describe(s.operands[1]);
  if (!why.empty())
    line += " (" + why + ")";
  else
    line += " (" + ValueText(a) + " vs " + ValueText(b) + ")";
  Print(line);
}

}  // namespace host
