/*
 * Turns the text form of a type library into a TypeLibrary, swaps methods of an interface already
 * parsed, and wraps an interface description in a counted ITypeInfo. ParseTypeLibrary goes through
 * the text once: NextLine takes off a line, WithoutComment trims it, Words splits it, and the open
 * interface or the keyword decides how the rest is read. ReplaceMethods takes the same line steps
 * and shares ParseMethod, so both accept the same method syntax. The helpers answer false with a
 * fault text, to which these two add the line number.
 */
#include "platform/com/type_library.h"

#include "platform/com/c_locale.h"
#include "platform/com/single_interface_object.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// Splits a line into words; a double-quoted string is one word without its quotes.
class Words {
 public:
  // Keeps only a view, so the text behind line must outlive this object.
  explicit Words(std::string_view line) : rest_(line) {}

  bool Next(std::string* word) {
    while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.front()))) rest_.remove_prefix(1);
    if (rest_.empty()) return false;
    if (rest_.front() == '"') {
      size_t close = rest_.find('"', 1);
      // An opening quote without a partner ends the splitting: Next answers false and consumes
      // nothing of the quoted part.
      if (close == std::string_view::npos) return false;
      *word = std::string(rest_.substr(1, close - 1));
      rest_.remove_prefix(close + 1);
      return true;
    }
    size_t end = 0;
    while (end < rest_.size() && !std::isspace(static_cast<unsigned char>(rest_[end]))) ++end;
    *word = std::string(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return true;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Toggling at each quote lets a documentation text such as "no. #1" keep its '#'; only a '#'
// outside quotes cuts the line.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == '#' && !quoted)
      return line.substr(0, i);
  }
  return line;
}

// Wants two decimal integers around the first dot: "1.0" gives 1 and 0, while "1" and "1.2.3" are
// refused. *major may already be written when the answer is false.
bool ParseVersion(const std::string& text, int* major, int* minor) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  char* end;
  *major = static_cast<int>(std::strtol(text.c_str(), &end, 10));
  // The number must end exactly at the dot, which refuses "1x.0".
  if (end != text.c_str() + dot) return false;
  *minor = static_cast<int>(std::strtol(text.c_str() + dot + 1, &end, 10));
  return *end == '\0';
}

// "1 void AddPoint(I4 row, R8 z)"
bool ParseMethod(std::string_view line, MethodInfo* method, std::string* fault) {
  size_t open = line.find('(');
  size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    *fault = "a method needs a parameter list in parentheses";
    return false;
  }
  // Exactly three words may stand before the parenthesis, so the fourth Next has to fail.
  Words head(line.substr(0, open));
  std::string id, result, name, extra;
  if (!head.Next(&id) || !head.Next(&result) || !head.Next(&name) || head.Next(&extra)) {
    *fault = "a method is written as: DISPID result-type Name(params)";
    return false;
  }
  char* end;
  long dispid = std::strtol(id.c_str(), &end, 10);
  // The whole word must be a number: for "5a" strtol stops at the 'a' and the line is refused.
  if (*end != '\0' || id.empty()) {
    *fault = "bad DISPID '" + id + "'";
    return false;
  }
  method->dispid = static_cast<DISPID>(dispid);
  method->name = name;
  // void is mapped here because ParseVarType does not know the word and would answer
  // VT_ILLEGAL_TYPE.
  method->result = result == "void" ? VARTYPE{VT_EMPTY} : ParseVarType(result);
  if (method->result == VT_ILLEGAL_TYPE || (method->result & VT_BYREF)) {
    *fault = "bad result type '" + result + "'";
    return false;
  }
  std::string_view params = line.substr(open + 1, close - open - 1);
  // Each pass takes one parameter off the front. For "I4 row, R8 z" the first pass reads "I4 row"
  // and leaves " R8 z"; the second finds no comma, empties params and so ends the loop.
  while (!params.empty()) {
    size_t comma = params.find(',');
    std::string_view one = params.substr(0, comma);
    params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
    Words words(one);
    std::string type, pname;
    if (!words.Next(&type)) {
      // A blank list such as "( )" means no parameters, but a blank in front of a comma is a
      // fault.
      if (comma == std::string_view::npos) break;
      *fault = "empty parameter";
      return false;
    }
    // The name is optional: if Next fails, pname stays empty and the parameter is still stored.
    words.Next(&pname);
    VARTYPE vt = ParseVarType(type);
    if (vt == VT_ILLEGAL_TYPE) {
      *fault = "bad parameter type '" + type + "'";
      return false;
    }
    method->params.push_back({vt, pname});
  }
  if (line.substr(close + 1).find_first_not_of(" \t") != std::string_view::npos) {
    *fault = "text after the parameter list";
    return false;
  }
  return true;
}

// Takes the first line off text; false when nothing is left.
bool NextLine(std::string_view* text, std::string_view* line) {
  if (text->empty()) return false;
  // Without a newline the whole text is the line and nothing remains, so the last line needs no
  // newline at its end.
  size_t newline = text->find('\n');
  *line = text->substr(0, newline);
  *text = newline == std::string_view::npos ? std::string_view() : text->substr(newline + 1);
  return true;
}

bool ParseGuidWord(const std::string& word, GUID* guid, std::string* fault) {
  auto parsed = GuidFromString(word);
  if (!parsed) {
    *fault = "bad GUID '" + word + "'";
    return false;
  }
  *guid = *parsed;
  return true;
}

}  // namespace

VARTYPE ParseVarType(std::string_view name) {
  VARTYPE byRef = 0;
  std::string_view base = name;
  // A P is cut off only when something follows it, so "P" alone ends as an unknown type. "PI4"
  // becomes VT_I4 with VT_BYREF: 3 | 0x4000 = 0x4003.
  if (base.size() > 1 && base.front() == 'P') {
    byRef = VT_BYREF;
    base.remove_prefix(1);
  }
  VARTYPE vt;
  if (base == "I2")
    vt = VT_I2;
  else if (base == "I4")
    vt = VT_I4;
  else if (base == "INT")
    vt = VT_INT;
  else if (base == "R4")
    vt = VT_R4;
  else if (base == "R8")
    vt = VT_R8;
  else if (base == "BSTR")
    vt = VT_BSTR;
  else if (base == "BOOL")
    vt = VT_BOOL;
  else
    return VT_ILLEGAL_TYPE;
  return static_cast<VARTYPE>(vt | byRef);
}

// The result points into methods and goes stale when that vector grows or is replaced, as
// ReplaceMethods does.
const MethodInfo* InterfaceInfo::FindByDispid(DISPID dispid) const {
  for (const MethodInfo& m : methods)
    if (m.dispid == dispid) return &m;
  return nullptr;
}

const MethodInfo* InterfaceInfo::FindByName(std::string_view wanted) const {
  for (const MethodInfo& m : methods)
    if (EqualsIgnoringCase(m.name, wanted)) return &m;
  return nullptr;
}

// The name must match in case too, unlike the method lookup in FindByName.
const InterfaceInfo* TypeLibrary::FindInterface(std::string_view wanted) const {
  for (const InterfaceInfo& i : interfaces)
    if (i.name == wanted) return &i;
  return nullptr;
}

const InterfaceInfo* TypeLibrary::FindInterface(REFIID iid) const {
  for (const InterfaceInfo& i : interfaces)
    if (i.iid == iid) return &i;
  return nullptr;
}

// The first coclass that has itf as its default and also names a source decides; a match without a
// source is passed over.
const InterfaceInfo* TypeLibrary::SourceOf(const InterfaceInfo& itf) const {
  for (const CoclassInfo& c : coclasses)
    if (c.defaultInterface == itf.name && !c.sourceInterface.empty()) return FindInterface(c.sourceInterface);
  return nullptr;
}

std::unique_ptr<TypeLibrary> ParseTypeLibrary(std::string_view text, std::string* error) {
  auto library = std::make_unique<TypeLibrary>();
  // Interface whose method lines are being read, null outside a dispinterface block. It points
  // into library->interfaces and stays valid because nothing is added to that vector until "end"
  // resets it.
  InterfaceInfo* open = nullptr;
  bool haveLibrary = false;
  int lineNumber = 0;
  std::string fault;
  auto fail = [&](const std::string& why) {
    if (error) *error = "type library line " + std::to_string(lineNumber) + ": " + why;
    return nullptr;
  };

  std::string_view line;
  while (NextLine(&text, &line)) {
    // Blank and comment lines count too, so the number in an error matches the text as written.
    ++lineNumber;
    line = WithoutComment(line);
    Words words(line);
    std::string keyword;
    if (!words.Next(&keyword)) continue;

    if (open) {
      if (keyword == "end") {
        open = nullptr;
        continue;
      }
      MethodInfo method;
      // ParseMethod gets the complete line: taking the keyword moved only the view inside words,
      // and that keyword is the DISPID.
      if (!ParseMethod(line, &method, &fault)) return fail(fault);
      // Keeps DISPIDs unique within an interface, so a lookup by DISPID has one possible answer.
      if (open->FindByDispid(method.dispid))
        return fail("DISPID " + std::to_string(method.dispid) + " used twice");
      open->methods.push_back(std::move(method));
      continue;
    }

    std::string name, guid, doc;
    if (keyword == "library") {
      std::string version;
      if (!words.Next(&name) || !words.Next(&guid) || !words.Next(&version))
        return fail("library needs a name, a GUID and a version");
      words.Next(&doc);
      if (!ParseGuidWord(guid, &library->libid, &fault)) return fail(fault);
      if (!ParseVersion(version, &library->major, &library->minor))
        return fail("bad version '" + version + "'");
      library->name = name;
      library->doc = doc;
      haveLibrary = true;
    } else if (keyword == "dispinterface") {
      InterfaceInfo info;
      if (!words.Next(&info.name) || !words.Next(&guid)) return fail("dispinterface needs a name and a GUID");
      words.Next(&info.doc);
      if (!ParseGuidWord(guid, &info.iid, &fault)) return fail(fault);
      library->interfaces.push_back(std::move(info));
      // The address is taken after the push_back, since info itself is a local that has been moved
      // from.
      open = &library->interfaces.back();
    } else if (keyword == "coclass") {
      CoclassInfo info;
      if (!words.Next(&info.name) || !words.Next(&guid)) return fail("coclass needs a name and a GUID");
      if (!ParseGuidWord(guid, &info.clsid, &fault)) return fail(fault);
      std::string word;
      // default and source each take the word after them. Another word becomes the documentation,
      // and one more after that is an error.
      while (words.Next(&word)) {
        if (word == "default" && words.Next(&info.defaultInterface)) continue;
        if (word == "source" && words.Next(&info.sourceInterface)) continue;
        if (info.doc.empty())
          info.doc = word;
        else
          return fail("unexpected '" + word + "' in coclass");
      }
      library->coclasses.push_back(std::move(info));
    } else {
      return fail("unknown keyword '" + keyword + "'");
    }
  }
  if (open) return fail("dispinterface " + open->name + " has no end");
  if (!haveLibrary) return fail("no library line");
  // Names are resolved only after the last line, so a coclass may stand before the interfaces it
  // refers to.
  for (const CoclassInfo& c : library->coclasses) {
    if (!c.defaultInterface.empty() && !library->FindInterface(c.defaultInterface))
      return fail("coclass " + c.name + " names an unknown interface");
    if (!c.sourceInterface.empty() && !library->FindInterface(c.sourceInterface))
      return fail("coclass " + c.name + " names an unknown source interface");
  }
  return library;
}

bool ReplaceMethods(InterfaceInfo* itf, std::string_view lines, std::string* error) {
  // Edits go to a copy that is moved in after the last line has succeeded, which is what keeps itf
  // unchanged on failure. When two lines carry the same DISPID, the later one wins.
  std::vector<MethodInfo> methods = itf->methods;
  int lineNumber = 0;
  std::string fault;
  std::string_view line;
  while (NextLine(&lines, &line)) {
    ++lineNumber;
    line = WithoutComment(line);
    std::string first;
    // This temporary splitter only detects blank lines; ParseMethod reads the line again from its
    // start.
    if (!Words(line).Next(&first)) continue;
    MethodInfo method;
    if (!ParseMethod(line, &method, &fault)) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + fault;
      return false;
    }
    // A replacement keeps the position of the method it replaces; methods cannot be added this
    // way.
    auto declared = std::find_if(methods.begin(), methods.end(),
                                 [&](const MethodInfo& m) { return m.dispid == method.dispid; });
    if (declared == methods.end()) {
      if (error)
        *error = "line " + std::to_string(lineNumber) + ": " + itf->name + " has no DISPID " +
                 std::to_string(method.dispid);
      return false;
    }
    *declared = std::move(method);
  }
  // Method pointers obtained from itf before this are invalid from here on.
  itf->methods = std::move(methods);
  return true;
}

namespace {

// The shared pointer keeps the library alive and with it the description behind info_, so info
// must belong to that same library.
class TypeInfo final : public SingleInterfaceObject<ITypeInfo, IID_ITypeInfo> {
 public:
  TypeInfo(std::shared_ptr<const TypeLibrary> library, const InterfaceInfo* info)
      : library_(std::move(library)), info_(info) {}

  const InterfaceInfo* GetInterfaceInfo() override { return info_; }
  std::shared_ptr<const TypeLibrary> GetContainingTypeLib() override { return library_; }

 private:
  std::shared_ptr<const TypeLibrary> library_;
  const InterfaceInfo* info_;
};

}  // namespace

// The reference count starts at 1: the caller owns that reference and gives it up with Release.
ITypeInfo* CreateTypeInfo(std::shared_ptr<const TypeLibrary> library, const InterfaceInfo* info) {
  return new TypeInfo(std::move(library), info);
}
