// The text form of type libraries.
#include <gtest/gtest.h>

#include "platform/com/type_library.h"

namespace {

// Feeds text descriptions of type libraries to a parser and checks the model that comes out. The
// sample below declares two dispatch interfaces, one method per line as dispid, result, name and
// parameters, and a coclass that ties them together as default and source. Broken variants have to
// be refused with a line and a reason. The last test swaps single methods of a parsed interface
// for new declarations with the same dispid.
constexpr const char* kLibrary = R"(
# a comment
library DemoLib {11111111-2222-3333-4444-555555555555} 1.0 "Demo module"
dispinterface _DDemo {11111111-2222-3333-4444-555555555556} "Demo dispatch"
  1 void AddPoint(I4 row, I4 col, R4 x, R4 y, R8 z)
  3 I4 Count()
  5 void Get(I4 index, PR8 x, PBSTR name)
end
dispinterface _DDemoEvents {11111111-2222-3333-4444-555555555557} "Demo events"
  1 void Tick(I4 time, PI4 StopIt)
end
coclass Demo {11111111-2222-3333-4444-555555555558} "Demo Control" default _DDemo source _DDemoEvents
)";

}  // namespace

TEST(TypeLibrary, ParsesMethodsTypesAndTheCoclass) {
  std::string error;
  auto library = ParseTypeLibrary(kLibrary, &error);
  ASSERT_TRUE(library) << error;
  EXPECT_EQ(library->name, "DemoLib");
  EXPECT_EQ(library->doc, "Demo module");
  const InterfaceInfo* demo = library->FindInterface("_DDemo");
  ASSERT_TRUE(demo);
  ASSERT_EQ(demo->methods.size(), 3u);
  // Names are found whatever their case, as get finds Get.
  const MethodInfo* get = demo->FindByName("get");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->dispid, 5);
  EXPECT_EQ(get->result, VT_EMPTY);
  ASSERT_EQ(get->params.size(), 3u);
  // The P before a type marks a parameter passed by reference, so PR8 becomes VT_R8 with VT_BYREF.
  EXPECT_EQ(get->params[1].type, VT_R8 | VT_BYREF);
  EXPECT_EQ(get->params[2].type, VT_BSTR | VT_BYREF);
  EXPECT_EQ(get->params[2].name, "name");
  EXPECT_EQ(demo->FindByDispid(3)->result, VT_I4);
  EXPECT_EQ(demo->FindByDispid(4), nullptr);
  // The event interface is reached through the coclass line that names _DDemo as default and
  // _DDemoEvents as source.
  const InterfaceInfo* events = library->SourceOf(*demo);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->name, "_DDemoEvents");
}

TEST(TypeLibrary, RefusesBrokenTextWithTheLineAndTheReason) {
  const char* head = "library L {11111111-2222-3333-4444-555555555555} 1.0\n";
  struct Case {
    std::string body;
    const char* reason;
  } cases[] = {
      {"dispinterface D {11111111-2222-3333-4444-555555555556}\n 1 void A(\n", "parentheses"},
      {"dispinterface D {11111111-2222-3333-4444-555555555556}\n 1 void A()\n 1 void B()\nend\n", "twice"},
      {"dispinterface D {11111111-2222-3333-4444-555555555556}\n 1 void A(Q4 x)\nend\n", "type"},
      {"dispinterface D {11111111-2222-3333-4444-555555555556}\n 1 PI4 A()\nend\n", "result"},
      {"dispinterface D {11111111-2222-3333-4444-555555555556}\n 1 void A()\n", "no end"},
      {"dispinterface D {nonsense}\nend\n", "GUID"},
      {"coclass C {11111111-2222-3333-4444-555555555558} default Missing\n", "unknown interface"},
      {"widget W\n", "unknown keyword"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Every body follows a valid library line, so the refusal comes from the body alone.
    EXPECT_FALSE(ParseTypeLibrary(head + c.body, &error)) << c.body;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ParseTypeLibrary("", &error));
}

TEST(TypeLibrary, ReplacesMethodsOfTheSameDispidOrChangesNothing) {
  auto library = ParseTypeLibrary(kLibrary, nullptr);
  ASSERT_TRUE(library);
  // A copy, so replacing methods leaves the parsed library as it was.
  InterfaceInfo demo = *library->FindInterface("_DDemo");
  std::string error;
  ASSERT_TRUE(ReplaceMethods(&demo, "# answered otherwise\n\n  3 R4 Total(I4 from)  # not I4\n", &error))
      << error;
  ASSERT_EQ(demo.methods.size(), 3u);
  const MethodInfo* total = demo.FindByDispid(3);
  EXPECT_EQ(total->name, "Total");
  EXPECT_EQ(total->result, VT_R4);
  ASSERT_EQ(total->params.size(), 1u);
  EXPECT_EQ(demo.FindByDispid(5)->name, "Get");

  // The first text starts with a valid line for dispid 5 and fails only at dispid 4, which the
  // interface lacks; Get must still have its three parameters afterwards, so the good line may not
  // take effect on its own.
  for (const char* broken : {"5 void Get()\n4 void Missing()\n", "5 void Get(Q4 x)\n"}) {
    const InterfaceInfo before = demo;
    EXPECT_FALSE(ReplaceMethods(&demo, broken, &error)) << broken;
    EXPECT_NE(error.find("line "), std::string::npos) << error;
    EXPECT_EQ(demo.FindByDispid(5)->params.size(), 3u) << "a refused text changes nothing";
  }
}
