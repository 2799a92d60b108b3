/*
 * Compares what a live control answers through IDispatch with a method list built from text in the
 * source tree. AnsweredInterface parses the type library, copies one interface and lets a
 * differences file replace methods in that copy. The result drives the two Expect functions, which
 * walk its methods and report mismatches as non-fatal expectations, so one bad method does not
 * hide the next.
 */
#include "dispatch_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/com/dispatch_exception.h"

namespace {

// An argument of the declared type; by-reference ones point into cells.
Variant DefaultArgument(VARTYPE type, std::vector<Variant>& cells) {
  if (type & VT_BYREF) {
    // The caller reserves one cell for each parameter, so this never reallocates; a reallocation
    // would leave earlier by-reference arguments pointing at freed cells.
    cells.emplace_back();
    Variant& cell = cells.back();
    cell.vt = type & ~VT_BYREF;
    // The members of a VARIANT's value union share one address, so &lVal serves for whichever type
    // the cell has.
    return Variant::ByRef(cell.vt, &cell.lVal);
  }
  switch (type) {
    case VT_BSTR:
      return Variant::Str("");
    case VT_R4:
      return Variant::R4(0);
    case VT_R8:
      return Variant::R8(0);
    case VT_I2:
      return Variant::I2(0);
    case VT_BOOL:
      return Variant::Bool(false);
    default:
      return Variant::I4(0);
  }
}

bool TakesDeviceContext(const MethodInfo& m) {
  return std::any_of(m.params.begin(), m.params.end(),
                     [](const ParamInfo& p) { return p.name == "dc" || p.name == "hdc" || p.name == "hDC"; });
}

}  // namespace

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(ZARVO_SOURCE_DIR) + "/" + relative);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

InterfaceInfo AnsweredInterface(const std::string& typeLibraryFile, const std::string& interfaceName,
                                const std::string& differencesFile) {
  std::string error;
  auto library = ParseTypeLibrary(ReadSourceFile(typeLibraryFile), &error);
  EXPECT_TRUE(library) << error;
  const InterfaceInfo* declared = library ? library->FindInterface(interfaceName) : nullptr;
  EXPECT_TRUE(declared) << interfaceName;
  // An empty interface makes the later loops run zero times after the failure is reported here.
  if (!declared) return {};
  InterfaceInfo answered = *declared;
  if (!differencesFile.empty()) {
    EXPECT_TRUE(ReplaceMethods(&answered, ReadSourceFile(differencesFile), &error)) << error;
  }
  return answered;
}

void ExpectNamesAnswer(IDispatch* control, const InterfaceInfo& answered) {
  for (const MethodInfo& m : answered.methods) {
    const char* name[] = {m.name.c_str()};
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, name, 1, 0, &id), S_OK) << m.name;
    EXPECT_EQ(id, m.dispid) << m.name;
  }
}

std::vector<DISPID> ExpectEveryMethodAnswers(IDispatch* control, const InterfaceInfo& answered) {
  std::vector<DISPID> pending;
  for (const MethodInfo& m : answered.methods) {
    std::vector<Variant> cells, args;
    cells.reserve(m.params.size());
    for (const ParamInfo& p : m.params) args.push_back(DefaultArgument(p.type, cells));
    std::vector<Variant> tooMany = args;
    // One argument more than declared must be refused by its count, before the real call below.
    tooMany.push_back(Variant::I4(0));
    EXPECT_EQ(InvokeById(control, m.dispid, tooMany), DISP_E_BADPARAMCOUNT) << m.name;

    Variant result;
    SCODE scode = S_OK;
    HRESULT hr = InvokeById(control, m.dispid, args, &result, &scode);
    if (hr == DISP_E_EXCEPTION) {
      // A device context argument is passed as 0 here, so E_HANDLE is accepted from methods with
      // such a parameter and from no others.
      EXPECT_TRUE(scode == E_NOTIMPL || (TakesDeviceContext(m) && scode == E_HANDLE))
          << m.name << " " << HResultText(scode);
      if (scode == E_NOTIMPL) pending.push_back(m.dispid);
    } else {
      EXPECT_EQ(hr, S_OK) << m.name;
      EXPECT_EQ(result.vt, m.result) << m.name;
    }
  }
  return pending;
}
