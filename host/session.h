// Runs a parsed script against the controls it creates, printing one line
// per call, event, message box and dialog.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/com/connection_point.h"
#include "platform/com/type_library.h"
#include "platform/com/variant.h"

namespace host {

class EventSink;

// What the script wants done when a control fires an event.
struct EventAnswer {
  bool quiet = false;
  bool stop = false;
  double stopFrom = 0;
  std::vector<std::pair<std::string, Operand>> assignments;
};

class Session {
 public:
  explicit Session(FILE* out);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Exit status: 0 when every expectation held, 1 when one failed or a
  // call failed under strict (from the start when strict is set).
  int Run(const Script& script, bool strict);

  // One output line.
  void Print(const std::string& line);
  const EventAnswer* AnswerFor(const std::string& control, const std::string& event) const;

 private:
  struct Control {
    ComPtr<IDispatch> dispatch;
    std::shared_ptr<const TypeLibrary> library;
    const InterfaceInfo* methods = nullptr;
    ComPtr<IConnectionPoint> events;
    DWORD cookie = 0;
    EventSink* sink = nullptr;
  };

  bool Execute(const Statement& s);  // false: the call failed
  bool New(const Statement& s);
  bool Call(const Statement& s);
  bool Release(const std::string& name);
  bool MakeCanvas(const Statement& s);
  bool Save(const Statement& s);
  bool Pixel(const Statement& s);
  void Answer(const Statement& s);
  void Expect(const Statement& s);

  // The value of an operand (a literal, a variable or a canvas).
  bool ValueOf(const Operand& operand, Variant* value, std::string* error) const;
  bool Fail(const Statement& s, const std::string& message);

  FILE* out_;
  bool strict_ = false;
  bool expectFailed_ = false;
  std::map<std::string, Control> controls_;
  std::vector<std::string> creationOrder_;
  std::map<std::string, int32_t> canvases_;
  std::map<std::string, Variant> variables_;
  std::map<std::string, std::map<std::string, EventAnswer>> answers_;
};

}  // namespace host
