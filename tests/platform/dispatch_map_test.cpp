// The dispatch adapter: argument checks and conversions, results and
// exceptions, without any control around it.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/com/dispatch_map.h"

namespace {

// The object behind the dispatch entries. Add leaves its result in sum, so a test can tell whether
// a refused call ran after all.
struct Target {
  double sum = 0;
  void Add(short a, int b, float c, double d) { sum = a + b + c + d; }
  // Changes what each pointer refers to, so a test sees both that the old value came in and that
  // the new one went out. The flag is a C++ bool here, while the caller holds a VARIANT_BOOL, so
  // the adapter has to convert in both directions.
  void Out(int* n, float* x, BSTR* text, bool* flag) {
    *n += 1;
    *x = 2.5f;
    // The string is an in-out value: the callee releases the old one before storing its own, and
    // the caller frees the new one.
    SysFreeString(*text);
    *text = SysAllocString("written");
    *flag = !*flag;
  }
  float Half(float v) { return v / 2; }
  BSTR Name() { return SysAllocString("zarvo"); }
  void Throw() { ThrowOleDispatchException(E_INVALIDARG, "bad"); }
  void Exhaust() { throw std::bad_alloc(); }
};

// Invokes one entry as an automation client would, with the arguments given in call order and
// reversed for DISPPARAMS. The guard turns a C++ exception into DISP_E_EXCEPTION, and this helper
// swaps that for the carried code, so tests compare a single HRESULT.
HRESULT Call(const DispatchEntry& entry, Target& target, std::vector<Variant> args, Variant* result = nullptr,
             UINT* argError = nullptr) {
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  EXCEPINFO info{};
  HRESULT hr = GuardAutomationCall(&info, [&] { return entry.Invoke(&target, &params, result, argError); });
  if (hr == DISP_E_EXCEPTION) {
    hr = info.scode;  // report the carried code
    ClearExcepInfo(&info);
  }
  return hr;
}

// Target's interface as a type library declares it: Half and Name are
// implemented, Missing is not, Other is implemented under another signature.
constexpr const char* kDeclared = R"(
library L {11111111-2222-3333-4444-555555555555} 1.0
dispinterface D {11111111-2222-3333-4444-555555555556}
  3 R4 Half(R4 v)
  4 BSTR Name()
  7 I4 Missing(I2 count, PR8 out)
  8 void Other(I4 x)
  -552 void AboutBox()
end
)";
// Must stay equal to the GUID of dispinterface D in the text above, ending in 56; the library's
// own GUID ends in 55.
constexpr IID kDeclaredIid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

constexpr DispatchEntry kAdd = DISP_FUNCTION(Target, Add, 1);
constexpr DispatchEntry kOut = DISP_FUNCTION(Target, Out, 2);
constexpr DispatchEntry kHalf = DISP_FUNCTION(Target, Half, 3);
constexpr DispatchEntry kName = DISP_FUNCTION(Target, Name, 4);
constexpr DispatchEntry kThrow = DISP_FUNCTION(Target, Throw, 5);
constexpr DispatchEntry kExhaust = DISP_FUNCTION(Target, Exhaust, 6);
// Half takes and returns a float, while DISPID 8 is declared as void with an I4 parameter. The
// mismatch is what the tests below need.
constexpr DispatchEntry kOther = DISP_FUNCTION(Target, Half, 8);
// Listed out of DISPID order and with the undeclared Add, so that both the sorting and the
// dropping of entries show in the results.
constexpr DispatchEntry kImplemented[] = {kName, kHalf, kOther, kAdd};

}  // namespace

TEST(DispatchMap, DescribesTheSignatureOfEachMember) {
  ASSERT_EQ(kAdd.params.size(), 4u);
  // The types come from the C++ signature: short gives VT_I2, int VT_I4, a pointer adds VT_BYREF,
  // and a void return is VT_EMPTY.
  EXPECT_EQ(kAdd.params[0], VT_I2);
  EXPECT_EQ(kAdd.params[1], VT_I4);
  EXPECT_EQ(kAdd.params[2], VT_R4);
  EXPECT_EQ(kAdd.params[3], VT_R8);
  EXPECT_EQ(kAdd.result, VT_EMPTY);
  EXPECT_EQ(kOut.params[0], VT_I4 | VT_BYREF);
  EXPECT_EQ(kOut.params[2], VT_BSTR | VT_BYREF);
  EXPECT_EQ(kOut.params[3], VT_BOOL | VT_BYREF);
  EXPECT_EQ(kHalf.result, VT_R4);
  EXPECT_EQ(kName.result, VT_BSTR);
}

TEST(DispatchMap, CoercesByValueArgumentsAndNamesTheOneThatFails) {
  Target t;
  // Each argument arrives in a type other than the parameter's, except none is refused: 1 + 2 + 3
  // + 0.5 makes 6.5.
  EXPECT_EQ(Call(kAdd, t, {Variant::R8(1), Variant::Str("2"), Variant::I4(3), Variant::R4(0.5f)}), S_OK);
  EXPECT_EQ(t.sum, 6.5);
  // Starts at a value no argument index reaches here, so a position left unset would be noticed.
  UINT argError = 99;
  EXPECT_EQ(
      Call(kAdd, t, {Variant::I4(1), Variant::I4(2), Variant::Str("x"), Variant::I4(4)}, nullptr, &argError),
      DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 1u);  // the third argument sits at rgvarg[1]
  // 40000 does not fit the short parameter, which stops the call before Add runs.
  EXPECT_EQ(Call(kAdd, t, {Variant::I4(40000), Variant::I4(2), Variant::I4(3), Variant::I4(4)}),
            DISP_E_OVERFLOW);
  EXPECT_EQ(Call(kAdd, t, {Variant::I4(1), Variant::I4(2)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(t.sum, 6.5) << "a refused call changes nothing";
}

TEST(DispatchMap, ByReferenceArgumentsMustHaveTheDeclaredTypeAndAreWrittenThrough) {
  Target t;
  int32_t n = 41;
  float x = 0;
  // Out frees this string and stores another in its place, so the test releases whatever text
  // holds at the end.
  BSTR text = SysAllocString("old");
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(Call(kOut, t,
                 {Variant::ByRef(VT_I4, &n), Variant::ByRef(VT_R4, &x), Variant::ByRef(VT_BSTR, &text),
                  Variant::ByRef(VT_BOOL, &flag)}),
            S_OK);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(x, 2.5f);
  EXPECT_EQ(BstrView(text), "written");
  EXPECT_EQ(flag, VARIANT_TRUE);
  double wrong = 0;
  UINT argError = 99;
  // A by-reference argument is not coerced, since the method writes through the pointer as a float
  // and the caller's variable is a double. The second of four arguments sits at rgvarg[2].
  EXPECT_EQ(Call(kOut, t,
                 {Variant::ByRef(VT_I4, &n), Variant::ByRef(VT_R8, &wrong), Variant::ByRef(VT_BSTR, &text),
                  Variant::ByRef(VT_BOOL, &flag)},
                 nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 2u);
  // A plain value is refused where a pointer is declared, as there would be nowhere to write the
  // answer.
  EXPECT_EQ(Call(kOut, t,
                 {Variant::I4(1), Variant::ByRef(VT_R4, &x), Variant::ByRef(VT_BSTR, &text),
                  Variant::ByRef(VT_BOOL, &flag)}),
            DISP_E_TYPEMISMATCH);
  // Still 42 after two refused calls, so Out did not run with part of its arguments.
  EXPECT_EQ(n, 42);
  SysFreeString(text);
}

TEST(DispatchMap, ReturnsResultsAndCarriesExceptionsOut) {
  Target t;
  Variant result;
  // The integer 3 becomes the float 3.0 on the way in, and half of it comes back as 1.5.
  EXPECT_EQ(Call(kHalf, t, {Variant::I4(3)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_R4);
  EXPECT_EQ(result.fltVal, 1.5f);
  EXPECT_EQ(Call(kName, t, {}, &result), S_OK);
  EXPECT_EQ(BstrView(result.bstrVal), "zarvo");
  EXPECT_EQ(Call(kName, t, {}), S_OK) << "a result nobody takes is freed";
  // Throw's own code and, for the exhausted memory below, E_OUTOFMEMORY appear here because Call
  // unwraps the exception info.
  EXPECT_EQ(Call(kThrow, t, {}), E_INVALIDARG);
  EXPECT_EQ(Call(kExhaust, t, {}), E_OUTOFMEMORY);
}

TEST(DispatchMap, AnswersEveryDeclaredMethodAndOnlyThose) {
  // Joins the declared members with the implemented entries. A declared member without an
  // implementation still gets an entry, and an implemented one without a declaration is left out.
  const DispatchMap map = DispatchMap::FromTypeLibrary(kImplemented, kDeclared, kDeclaredIid);
  std::vector<DISPID> ids;
  for (const DispatchEntry& e : map.Entries()) ids.push_back(e.dispid);
  // DISPIDs are signed, so -552 sorts before 3.
  EXPECT_EQ(ids, (std::vector<DISPID>{-552, 3, 4, 7, 8})) << "in DISPID order; Add is not declared";
  EXPECT_EQ(map.Find(1), nullptr);
  // The member is declared as Missing, so the lookup by name ignores case.
  EXPECT_EQ(map.Find("missing")->dispid, 7);

  Target t;
  Variant result;
  EXPECT_EQ(Call(*map.Find(3), t, {Variant::I4(3)}, &result), S_OK);
  EXPECT_EQ(result.fltVal, 1.5f);

  // A method not implemented yet checks its call like any other, then says so.
  const DispatchEntry& missing = *map.Find(7);
  EXPECT_EQ(missing.result, VT_I4);
  double out = 0;
  UINT argError = 99;
  EXPECT_EQ(Call(missing, t, {Variant::I2(1)}), DISP_E_BADPARAMCOUNT);
  // The count is right and 1 fits the I2 parameter, so the float pointer given for PR8 is what
  // fails. As the last argument it has index 0.
  EXPECT_EQ(Call(missing, t, {Variant::I4(1), Variant::ByRef(VT_R4, &out)}, nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);
  EXPECT_EQ(Call(missing, t, {Variant::I4(70000), Variant::ByRef(VT_R8, &out)}), DISP_E_OVERFLOW);
  // The text "2" converts to I2 and the pointer type matches, so each check passes and the call
  // gets as far as E_NOTIMPL.
  EXPECT_EQ(Call(missing, t, {Variant::Str("2"), Variant::ByRef(VT_R8, &out)}), E_NOTIMPL);
  EXPECT_EQ(Call(*map.Find(-552), t, {}), E_NOTIMPL);

  // An implementation that disagrees with its declaration never runs.
  EXPECT_EQ(Call(*map.Find("Other"), t, {Variant::I4(3)}, &result), E_UNEXPECTED);
}

TEST(DispatchMap, DifferencesOverrideTheDeclarationAndBrokenTextsLeaveTheImplementedEntries) {
  // The extra line replaces the declaration of DISPID 8. It now agrees with the signature bound
  // there, so the call that was refused before runs and halves 5 to 2.5.
  const DispatchMap answered =
      DispatchMap::FromTypeLibrary(kImplemented, kDeclared, kDeclaredIid, "8 R4 Half(R4 v)  # not Other\n");
  Target t;
  Variant result;
  EXPECT_EQ(answered.Find("Other"), nullptr);
  EXPECT_EQ(Call(*answered.Find(8), t, {Variant::I4(5)}, &result), S_OK);
  EXPECT_EQ(result.fltVal, 2.5f);

  // The first text changes a DISPID the library does not declare, and the second uses an unknown
  // type. Either one drops the whole merge: the four implemented entries remain, with Add present
  // and Missing absent.
  for (const char* differences : {"9 void Undeclared()\n", "8 void Half(Q4 v)\n"}) {
    const DispatchMap alone =
        DispatchMap::FromTypeLibrary(kImplemented, kDeclared, kDeclaredIid, differences);
    EXPECT_EQ(alone.Entries().size(), 4u) << differences;
    EXPECT_NE(alone.Find(1), nullptr) << differences;
    EXPECT_EQ(alone.Find(7), nullptr) << differences;
  }
}
