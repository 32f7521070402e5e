// The value conversions of the ADO classes, and the date texts they rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ado/AdoVariant.h"

namespace {

struct TextCase {
  const char* what;
  AdoValue value;
  const char* text;
  long asLong;
  double asDouble;
};

double oleDate(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  double out = 0;
  EXPECT_TRUE(db::OleDateFromParts({y, m, d, hh, mm, ss}, &out));
  return out;
}

TEST(AdoValue, ConversionTable) {
  const TextCase cases[] = {
      {"empty", AdoValue::Empty(), "", 0, 0.0},
      {"null", AdoValue::Null(), "", 0, 0.0},
      {"i2 negative", AdoValue::I2(-5), "-5", -5, -5.0},
      {"i4", AdoValue::I4(123456), "123456", 123456, 123456.0},
      {"r4 1.5", AdoValue::R4(1.5f), "1.5000", 2, 1.5},
      {"r8 1.5", AdoValue::R8(1.5), "1.50000000", 2, 1.5},
      {"r8 -2.7", AdoValue::R8(-2.7), "-2.70000000", -2, -2.7},
      {"r8 2.5", AdoValue::R8(2.5), "2.50000000", 3, 2.5},
      {"bool true", AdoValue::Bool(true), "TRUE", -1, -1.0},
      {"bool false", AdoValue::Bool(false), "FALSE", 0, 0.0},
      {"ui1 200", AdoValue::Ui1(200), "200", 200, 200.0},
      {"ui2 above 32767", AdoValue::Ui2(40000), "40000", 40000 - 65536, 40000 - 65536.0},
      {"i8 2^32+1 keeps the low 32 bits", AdoValue::I8((int64_t{1} << 32) + 1), "1", 0, 0.0},
      {"text 12abc", AdoValue::Text("12abc"), "12abc", 12, 12.0},
      {"text letters", AdoValue::Text("abc"), "abc", 0, 0.0},
      {"text blanks and sign", AdoValue::Text("  -42x"), "  -42x", -42, -42.0},
      {"byte array", AdoValue::Bytes("\x01\x02"), "[BLOB]", 0, 0.0},
      {"date", AdoValue::Date(oleDate(2024, 3, 2, 8, 5, 9)), "2024-03-02 08:05:09", 0, 0.0},
      {"currency", AdoValue::Currency(12345), "1.2345", 1, 1.2345},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AdoVariantToString(c.value), c.text);
    EXPECT_EQ(AdoVariantToLong(c.value), c.asLong);
    EXPECT_NEAR(AdoVariantToDouble(c.value), c.asDouble, 1e-9);
  }
}

TEST(AdoValue, UnknownTypesAndFixedDefaults) {
  AdoValue dispatch;
  dispatch.type = db::vt::kDispatch;
  EXPECT_EQ(AdoVariantToString(dispatch), "UN_KNOW");
  AdoValue voidValue;
  voidValue.type = db::vt::kVoid;
  voidValue.integer = 0xabc;
  EXPECT_EQ(AdoVariantToString(voidValue), "     abc");
  EXPECT_EQ(AdoVariantToString(AdoValue::Date(1e12)), "Invalid DateTime");

  // Only a boolean is true; a number 1 is not.
  EXPECT_TRUE(AdoVariantToBool(AdoValue::Bool(true)));
  EXPECT_FALSE(AdoVariantToBool(AdoValue::I4(1)));
  EXPECT_EQ(AdoVariantToShort(AdoValue::Ui1(250)), 250);
  EXPECT_EQ(AdoVariantToShort(AdoValue::I4(7)), 0);
  EXPECT_EQ(AdoVariantToByte(AdoValue::Ui1(9)), 9);
  EXPECT_EQ(AdoVariantToByte(AdoValue::I2(9)), 0);

  const AdoCurrency nullCurrency = AdoVariantToCurrency(AdoValue::Null());
  EXPECT_EQ(nullCurrency.m_status, kAdoNull);
  EXPECT_EQ(AdoVariantToCurrency(AdoValue::Currency(5)).m_status, kAdoValid);
  const AdoDate nullDate = AdoVariantToDate(AdoValue::Null());
  EXPECT_EQ(nullDate.m_status, kAdoNull);
  EXPECT_EQ(nullDate.m_dt, 0.0);

  long out = 7;
  EXPECT_FALSE(TryAdoVariantToLong(AdoValue::Currency(int64_t{1} << 60), &out));
}

TEST(AdoValue, DateTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* formatted;
  } cases[] = {
      {"2024-05-01", true, "2024-05-01 00:00:00"},
      {"2024-5-1", true, "2024-05-01 00:00:00"},
      {"2024/05/01 08:00", true, "2024-05-01 08:00:00"},
      {"2024-05-01 23:59:59", true, "2024-05-01 23:59:59"},
      {"1899-12-29 06:00:00", true, "1899-12-29 06:00:00"},
      {"2024-02-30", false, ""},
      {"2024-13-01", false, ""},
      {"1.5.2024 - 3.5.2024", false, ""},
      {"2024-05-01 24:00", false, ""},
      {"", false, ""},
      {"2024-05-01x", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double d = 0;
    EXPECT_EQ(db::ParseDateText(c.text, &d), c.ok);
    if (c.ok) {
      EXPECT_EQ(db::FormatOleDate(d), c.formatted);
    }
  }
  // Day 0 of the OLE calendar, and a negative date whose time runs forwards.
  EXPECT_EQ(db::FormatOleDate(0.0), "1899-12-30 00:00:00");
  EXPECT_EQ(db::FormatOleDate(-1.25), "1899-12-29 06:00:00");
}

TEST(AdoValue, CodePageAtTheBoundary) {
  // "会议" in code page 936 and in UTF-8.
  const std::string gbk = "\xbb\xe1\xd2\xe9";
  const std::string utf8 = "\xe4\xbc\x9a\xe8\xae\xae";
  ASSERT_EQ(GetAdoAnsiCodePage(), 936u);
  EXPECT_EQ(AdoAnsiToUtf8(gbk), utf8);
  EXPECT_EQ(AdoUtf8ToAnsi(utf8), gbk);
  EXPECT_EQ(AdoVariantToString(AdoValue::Text(utf8)), gbk);
  // A character code page 936 lacks comes back as '?'.
  EXPECT_EQ(AdoUtf8ToAnsi("a\xf0\x9f\x98\x80"
                          "b"),
            "a?b");
  SetAdoAnsiCodePage(65001);
  EXPECT_EQ(AdoAnsiToUtf8(utf8), utf8);
  SetAdoAnsiCodePage(936);
}

}  // namespace
