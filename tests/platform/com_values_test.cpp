// GUIDs, strings and automation values.
#include <gtest/gtest.h>

#include <cfloat>

#include "platform/com/bstr.h"
#include "platform/com/c_locale.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "tests/support/comma_decimal_locale.h"

TEST(Guid, FormatsAndParsesTheRegistrySpelling) {
  const GUID g = {0x6F1D2A40, 0x8C3B, 0x4E27, {0xB5, 0x19, 0x3A, 0x72, 0xC4, 0x0E, 0x95, 0x01}};
  // The last eight bytes print in array order, B5 19 before the final dash and the other six after
  // it. Output is upper case, while parsing takes either case.
  EXPECT_EQ(GuidToString(g), "{6F1D2A40-8C3B-4E27-B519-3A72C40E9501}");
  EXPECT_EQ(GuidFromString("{6f1d2a40-8c3b-4e27-b519-3a72c40e9501}"), g);
  // Each bad spelling breaks one rule: empty, no braces, eleven digits in the last group, a plus
  // for a dash, a G among the hex digits.
  for (const char* bad : {"", "6F1D2A40-8C3B-4E27-B519-3A72C40E9501", "{6F1D2A40-8C3B-4E27-B519-3A72C40E950}",
                          "{6F1D2A40+8C3B-4E27-B519-3A72C40E9501}", "{6F1D2A4G-8C3B-4E27-B519-3A72C40E9501}"})
    EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(Bstr, KeepsLengthAndEmbeddedNulAndTreatsNullAsEmpty) {
  // The explicit length carries the text past its NUL. Measured up to the terminator, the string
  // would be just "a".
  BSTR text = SysAllocStringLen("a\0b", 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(BstrView(text), std::string_view("a\0b", 3));
  SysFreeString(text);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(BstrToString(nullptr), "");
  SysFreeString(nullptr);
}

// One row of the conversion table. The value is compared when the call succeeds, so rows that
// expect an error hold 0 as filler.
struct Coercion {
  Variant from;
  VARTYPE to;
  HRESULT expected;
  double value;  // of the result, read as a double
};

// Reads the union member that vt selects. No row expects -12345, so a result of another type
// cannot match by accident. VT_BOOL gives -1 for VARIANT_TRUE.
double AsDouble(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return v.iVal;
    case VT_I4:
      return v.lVal;
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    case VT_BOOL:
      return v.boolVal;
    default:
      return -12345;
  }
}

TEST(Variant, CoercesLikeAutomation) {
  int32_t target = 77;
  // 40000 is past the 16-bit maximum of 32767, while -32768 is the lowest value that still fits.
  // The R4 row expects 0.1f because 0.1 narrowed to float no longer equals the double 0.1. The
  // ByRef row reads through a pointer, so target has to outlive the table.
  const Coercion cases[] = {
      {Variant::R8(2.5), VT_I4, S_OK, 2},  // half to even
      {Variant::R8(3.5), VT_I4, S_OK, 4},
      {Variant::R8(-2.5), VT_I2, S_OK, -2},
      {Variant::I4(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {Variant::I4(-32768), VT_I2, S_OK, -32768},
      {Variant::R8(1e300), VT_R4, DISP_E_OVERFLOW, 0},
      {Variant::R8(0.1), VT_R4, S_OK, 0.1f},
      {Variant::R8(3e9), VT_I4, DISP_E_OVERFLOW, 0},
      {Variant::Str(" 12.5 "), VT_R8, S_OK, 12.5},
      {Variant::Str("1,5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {Variant::Str(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {Variant::Bool(true), VT_I4, S_OK, -1},
      {Variant::I4(2), VT_BOOL, S_OK, VARIANT_TRUE},
      {Variant::ByRef(VT_I4, &target), VT_R8, S_OK, 77},
  };
  for (const Coercion& c : cases) {
    Variant out;
    HRESULT hr = VariantChangeType(&out, &c.from, c.to);
    EXPECT_EQ(hr, c.expected) << VarTypeName(c.from.vt) << " to " << VarTypeName(c.to);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(out.vt, c.to);
      EXPECT_EQ(AsDouble(out), c.value) << VarTypeName(c.from.vt) << " to " << VarTypeName(c.to);
    }
  }
}

TEST(Variant, NumbersBecomeTextInTheCLocaleWhateverTheProcessLocale) {
  CommaDecimalLocale comma;
  // With a decimal point in the process locale the checks below would pass even for
  // locale-dependent code, so the test skips instead.
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  Variant number = Variant::R8(1.25), text;
  ASSERT_EQ(VariantChangeType(&text, &number, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(text.bstrVal), "1.25");
  double parsed = 0;
  EXPECT_TRUE(ParseDoubleC("2.5", &parsed));
  EXPECT_EQ(parsed, 2.5);
  EXPECT_EQ(FormatC("%.2f", 3.5), "3.50");
}

TEST(Variant, CopyOwnsItsOwnString) {
  Variant a = Variant::Str("contour");
  Variant b = a;
  // Overwriting the source releases its string. If the copy shared the pointer, b would now read
  // freed memory.
  a = Variant::I4(1);
  EXPECT_EQ(b.vt, VT_BSTR);
  EXPECT_EQ(BstrView(b.bstrVal), "contour");
}
