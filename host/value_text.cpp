/*
 * Turns automation values and plain strings into output text: ValueText picks the form from the
 * variant's type, reading through the pointer when VT_BYREF is set, and OneLine escapes line
 * breaks.
 */
#include "host/value_text.h"

#include "platform/com/c_locale.h"

namespace host {

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else
      line += c;
  }
  return line;
}

std::string ValueText(const VARIANT& v) {
  const bool byRef = (v.vt & VT_BYREF) != 0;
  // The cases below dereference the pointer unchecked, so a null one has to be answered first.
  if (byRef && !v.byref) return "null";
  switch (v.vt & ~VT_BYREF) {
    case VT_EMPTY:
      return "empty";
    case VT_I2:
      return std::to_string(byRef ? *v.piVal : v.iVal);
    case VT_I4:
    case VT_INT:
      return std::to_string(byRef ? *v.plVal : v.lVal);
    case VT_R4:
      return FormatFloatC(byRef ? *v.pfltVal : v.fltVal);
    case VT_R8:
      return FormatDoubleC(byRef ? *v.pdblVal : v.dblVal);
    case VT_BOOL:
      return (byRef ? *v.pboolVal : v.boolVal) ? "true" : "false";
    case VT_BSTR: {
      std::string quoted = "\"";
      for (char c : BstrView(byRef ? *v.pbstrVal : v.bstrVal)) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n')
          quoted += "\\n";
        else
          quoted += c;
      }
      return quoted + "\"";
    }
    default:
      // The type goes in with its VT_BYREF bit still set, unlike in the switch.
      return "<" + VarTypeName(v.vt) + ">";
  }
}

}  // namespace host
