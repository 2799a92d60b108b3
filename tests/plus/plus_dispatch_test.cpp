// The plaque control as a late-binding host sees it: created by its class
// identifier, it describes itself and its page from its resources, answers
// every method of its type library and paints its placeholder.
#include <gtest/gtest.h>

#include "dispatch_check.h"
#include "platform/com/runtime.h"
#include "platform/framework/ole_control.h"
#include "platform/framework/property_page.h"
#include "plus/zarvoplus_ids.h"

namespace {

// Creates an object through its registered class without an aggregating outer object. A failure is
// only recorded, with the runtime's own error text, and an empty pointer comes back, so callers
// check the result with ASSERT_TRUE before using it.
template <class Interface>
ComPtr<Interface> Create(REFCLSID clsid, REFIID iid) {
  ComPtr<Interface> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object.ReceiveVoid()), S_OK) << ZcomLastError();
  return object;
}

}  // namespace

TEST(PlusDispatch, EveryMethodAnswersAsTheTypeLibrarySays) {
  ComPtr<IDispatch> control = Create<IDispatch>(CLSID_ZarvoPlus, IID_IDispatch);
  ASSERT_TRUE(control);
  const InterfaceInfo answered = AnsweredInterface("resources/zarvoplus.typelib", "_DZarvoPlus");
  ASSERT_EQ(answered.methods.size(), 18u);
  ExpectNamesAnswer(control.Get(), answered);
  // With 18 methods declared, neither 0 nor 18 is a member, so the identifiers do not simply run
  // from 1 to the method count.
  for (DISPID bad : {0, 18, -1}) EXPECT_EQ(InvokeById(control.Get(), bad, {}), DISP_E_MEMBERNOTFOUND) << bad;
  EXPECT_TRUE(ExpectEveryMethodAnswers(control.Get(), answered).empty());

  ComPtr<ITypeInfo> info;
  ASSERT_EQ(control->GetTypeInfo(0, 0, info.Receive()), S_OK);
  const InterfaceInfo* declared = info->GetInterfaceInfo();
  EXPECT_EQ(declared->name, "_DZarvoPlus");
  // The event interface is looked up from the control's own interface through the containing
  // library. It has to be declared even though it holds no method.
  const InterfaceInfo* events = info->GetContainingTypeLib()->SourceOf(*declared);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->iid, DIID__DZarvoPlusEvents);
  EXPECT_TRUE(events->methods.empty());
}

TEST(PlusDispatch, TheControlAndItsPageDescribeThemselvesFromTheirResources) {
  ComPtr<IOleControlHooks> control = Create<IOleControlHooks>(CLSID_ZarvoPlus, IID_IOleControlHooks);
  ASSERT_TRUE(control);
  CLSID clsid{};
  EXPECT_EQ(control->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZarvoPlus);
  DWORD status = 0;
  EXPECT_EQ(control->GetMiscStatus(&status), S_OK);
  EXPECT_EQ(status, 0x20191u);
  BSTR name = nullptr;
  ASSERT_EQ(control->GetUserTypeName(&name), S_OK);
  // A mismatch here does not stop the test, so the string that the caller owns is still freed on
  // the next line.
  EXPECT_EQ(BstrView(name), "ZarvoPlus Control");
  SysFreeString(name);
  CLSID pages[2];
  UINT count = 0;
  // The buffer has room for two pages although one is expected. The count is asserted before
  // pages[0] is read.
  ASSERT_EQ(control->GetPropertyPages(pages, 2, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(pages[0], CLSID_ZarvoPlusPropPage);

  // The page is created from the identifier the control answered, so the test follows the same
  // path as a host.
  ComPtr<IOlePropertyPage> page = Create<IOlePropertyPage>(pages[0], IID_IOlePropertyPage);
  ASSERT_TRUE(page);
  BSTR caption = nullptr;
  int32_t width = 0, height = 0;
  ASSERT_EQ(page->GetPageInfo(&caption, &width, &height), S_OK);
  EXPECT_EQ(BstrView(caption), "常规");
  EXPECT_EQ(page->Apply(), S_OK);
  SysFreeString(caption);
}

TEST(PlusDispatch, ThePlaceholderStacksTheStockBrushesAndTheName) {
  ComPtr<IOleControlHooks> control = Create<IOleControlHooks>(CLSID_ZarvoPlus, IID_IOleControlHooks);
  ASSERT_TRUE(control);
  HDC dc = CreateImageDC(120, 60);
  const RECT bounds{0, 0, 100, 60};
  // The bounds end at x = 100 in an image 120 wide, so the pixel at x = 110 shows whether painting
  // stays inside them.
  ASSERT_EQ(control->Draw(dc, &bounds), S_OK);
  // Brushes 0 to 4 fill rectangles 2 pixels narrower each; the null brush
  // and the pens fill nothing, so the black one stays on top.
  EXPECT_EQ(GetPixel(dc, 60, 50), 0x000000u);
  // Brush 3 fills up to x = 94 and brush 4 up to x = 92, so x = 93 still shows the dark grey one.
  EXPECT_EQ(GetPixel(dc, 93, 50), 0x404040u);
  EXPECT_EQ(GetPixel(dc, 99, 50), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 110, 50), 0xFFFFFFu);
  DeleteDC(dc);
}
