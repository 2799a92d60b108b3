// The automation interface as a late-binding host sees it: every DISPID
// from 1 to 245 answers as the type library says.
#include <gtest/gtest.h>

#include "control_host.h"
#include "dispatch_check.h"
#include "message_recorder.h"

namespace {

// The methods as the dispatch map answers them.
const InterfaceInfo& DispatchView() {
  // Built once, on the first call, and shared by both tests by reference, so neither test may
  // depend on changing it.
  static const InterfaceInfo view =
      AnsweredInterface("resources/zarvo.typelib", "_DZarvo", "resources/zarvo_dispatch_differences.txt");
  return view;
}

}  // namespace

TEST(Dispatch, NamesAndTypeInformationFollowTheTypeLibrary) {
  ControlHost host;
  ASSERT_TRUE(host);
  const InterfaceInfo& map = DispatchView();
  // DISPIDs run from 1 to 245 with 4 left out, which makes 244 methods.
  ASSERT_EQ(map.methods.size(), 244u);
  ExpectNamesAnswer(host.Dispatch(), map);
  const char* typeLibraryName[] = {"GetTriangleNeighboursViaEdge"};
  DISPID id;
  // The name belongs to the type library but not to the dispatch map, so late binding must refuse
  // it.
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
    // The parameter counts are compared first, so the loop's index is in range for both lists;
    // `same` also ends the loop at the first difference.
    bool same = d->name == m.name && d->result == m.result && d->params.size() == m.params.size();
    for (size_t i = 0; same && i < m.params.size(); ++i)
      same = d->params[i].type == m.params[i].type && d->params[i].name == m.params[i].name;
    if (!same) differing.push_back(m.dispid);
  }
  // Collecting the DISPIDs instead of failing in the loop pins the exact set: a fourth difference
  // fails, and so does one that disappears.
  EXPECT_EQ(differing, (std::vector<DISPID>{112, 114, 196}));
  const InterfaceInfo* events = info->GetContainingTypeLib()->SourceOf(*declared);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->FindByDispid(1)->name, "AfterBPNeuTrainOneTime");
  EXPECT_EQ(events->FindByDispid(2)->params[1].type, VT_R4 | VT_BYREF);
}

TEST(Dispatch, EveryMethodAnswersAFreshControlWithoutHarm) {
  // Declared before the host, so it is destroyed after it and is still in place while the control
  // shuts down.
  MessageRecorder boxes;
  ControlHost host;
  ASSERT_TRUE(host);
  for (DISPID bad : {0, 4, 246, -1}) EXPECT_EQ(host.CallId(bad, {}), DISP_E_MEMBERNOTFOUND) << bad;
  ExpectEveryMethodAnswers(host.Dispatch(), DispatchView());
}
