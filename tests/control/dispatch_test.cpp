// The automation interface as a late-binding host sees it: every DISPID
// from 1 to 245 answers as the type library says.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/dispatch_exception.h"
#include "platform/com/type_library.h"
#include "platform/framework/dialog.h"

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(ZARVO_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The dispatch-map view of the methods, as resources/zarvo_dispatch.txt lists them.
const InterfaceInfo& DispatchView() {
  static std::unique_ptr<TypeLibrary> library = [] {
    std::string text = "library V {00000000-0000-0000-0000-000000000001} 1.0\n"
                       "dispinterface D {00000000-0000-0000-0000-000000000002}\n" +
                       ReadSource("resources/zarvo_dispatch.txt") + "end\n";
    std::string error;
    auto parsed = ParseTypeLibrary(text, &error);
    EXPECT_TRUE(parsed) << error;
    return parsed;
  }();
  return library->interfaces[0];
}

// An argument of the declared type; by-reference ones point into cells.
Variant DefaultArgument(VARTYPE type, std::vector<Variant>& cells) {
  if (type & VT_BYREF) {
    cells.emplace_back();
    Variant& cell = cells.back();
    cell.vt = type & ~VT_BYREF;
    return Variant::ByRef(cell.vt, &cell.lVal);
  }
  switch (type) {
    case VT_BSTR: return Variant::Str("");
    case VT_R4: return Variant::R4(0);
    case VT_R8: return Variant::R8(0);
    case VT_I2: return Variant::I2(0);
    case VT_BOOL: return Variant::Bool(false);
    default: return Variant::I4(0);
  }
}

}  // namespace

TEST(Dispatch, NamesAndTypeInformationFollowTheTypeLibrary) {
  ControlHost host;
  ASSERT_TRUE(host);
  const InterfaceInfo& map = DispatchView();
  ASSERT_EQ(map.methods.size(), 244u);
  for (const MethodInfo& m : map.methods) {
    const char* name[] = {m.name.c_str()};
    DISPID id = 0;
    EXPECT_EQ(host.Dispatch()->GetIDsOfNames(GUID_NULL, name, 1, 0, &id), S_OK) << m.name;
    EXPECT_EQ(id, m.dispid) << m.name;
  }
  const char* typeLibraryName[] = {"GetTriangleNeighboursViaEdge"};
  DISPID id;
  EXPECT_EQ(host.Dispatch()->GetIDsOfNames(GUID_NULL, typeLibraryName, 1, 0, &id), DISP_E_UNKNOWNNAME);

  ComPtr<ITypeInfo> info;
  ASSERT_EQ(host.Dispatch()->GetTypeInfo(0, 0, info.Receive()), S_OK);
  const InterfaceInfo* declared = info->GetInterfaceInfo();
  EXPECT_EQ(declared->name, "_DZarvo");
  ASSERT_EQ(declared->methods.size(), 244u);
  std::vector<DISPID> differing;
  for (const MethodInfo& m : map.methods) {
    const MethodInfo* d = declared->FindByDispid(m.dispid);
    ASSERT_TRUE(d) << m.dispid;
    bool same = d->name == m.name && d->result == m.result && d->params.size() == m.params.size();
    for (size_t i = 0; same && i < m.params.size(); ++i)
      same = d->params[i].type == m.params[i].type && d->params[i].name == m.params[i].name;
    if (!same) differing.push_back(m.dispid);
  }
  EXPECT_EQ(differing, (std::vector<DISPID>{112, 114, 196}));
  const InterfaceInfo* events = info->GetContainingTypeLib()->SourceOf(*declared);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->FindByDispid(1)->name, "AfterBPNeuTrainOneTime");
  EXPECT_EQ(events->FindByDispid(2)->params[1].type, VT_R4 | VT_BYREF);
}

TEST(Dispatch, EveryMethodAnswersAFreshControlWithoutHarm) {
  MessageRecorder boxes;
  ControlHost host;
  ASSERT_TRUE(host);
  for (DISPID bad : {0, 4, 246, -1}) EXPECT_EQ(host.CallId(bad, {}), DISP_E_MEMBERNOTFOUND) << bad;
  for (const MethodInfo& m : DispatchView().methods) {
    std::vector<Variant> cells, args;
    cells.reserve(m.params.size());
    for (const ParamInfo& p : m.params) args.push_back(DefaultArgument(p.type, cells));
    std::vector<Variant> tooMany = args;
    tooMany.push_back(Variant::I4(0));
    EXPECT_EQ(host.CallId(m.dispid, tooMany), DISP_E_BADPARAMCOUNT) << m.name;

    Variant result;
    SCODE scode = S_OK;
    HRESULT hr = host.CallId(m.dispid, args, &result, &scode);
    const bool takesDc = std::any_of(m.params.begin(), m.params.end(), [](const ParamInfo& p) {
      return p.name == "dc" || p.name == "hdc" || p.name == "hDC";
    });
    if (hr == DISP_E_EXCEPTION) {
      // Pending methods say so; handle 0 is no device context.
      EXPECT_TRUE(scode == E_NOTIMPL || (takesDc && scode == E_HANDLE)) << m.name << " " << HResultText(scode);
    } else {
      EXPECT_EQ(hr, S_OK) << m.name;
      EXPECT_EQ(result.vt, m.result) << m.name;
    }
  }
}
