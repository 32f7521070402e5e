// A tagged value as the database classes hand them over: a type tag in the
// numbering of OLE variants (so the ADO classes keep their conversion rules)
// and the value. Texts are UTF-8; byte arrays are raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace db {

// Type tags, numbered as OLE variants number them.
namespace vt {
constexpr uint16_t kEmpty = 0;
constexpr uint16_t kNull = 1;
constexpr uint16_t kI2 = 2;
constexpr uint16_t kI4 = 3;
constexpr uint16_t kR4 = 4;
constexpr uint16_t kR8 = 5;
constexpr uint16_t kCy = 6;
constexpr uint16_t kDate = 7;
constexpr uint16_t kBstr = 8;
constexpr uint16_t kDispatch = 9;
constexpr uint16_t kError = 10;
constexpr uint16_t kBool = 11;
constexpr uint16_t kVariant = 12;
constexpr uint16_t kUnknown = 13;
constexpr uint16_t kDecimal = 14;
constexpr uint16_t kI1 = 16;
constexpr uint16_t kUi1 = 17;
constexpr uint16_t kUi2 = 18;
constexpr uint16_t kUi4 = 19;
constexpr uint16_t kI8 = 20;
constexpr uint16_t kUi8 = 21;
constexpr uint16_t kInt = 22;
constexpr uint16_t kUint = 23;
constexpr uint16_t kVoid = 24;
constexpr uint16_t kLpstr = 30;
constexpr uint16_t kLpwstr = 31;
constexpr uint16_t kBlob = 65;
constexpr uint16_t kBlobObject = 70;
constexpr uint16_t kArray = 0x2000;
constexpr uint16_t kUi1Array = kArray | kUi1;  // 8209
}  // namespace vt

struct Value {
  uint16_t type = vt::kEmpty;
  int64_t integer = 0;  // integers; bool as -1/0; currency in ten-thousandths
  double real = 0.0;    // floats, decimals and dates (days since 1899-12-30)
  std::string bytes;    // text (UTF-8) or byte array

  static Value Empty() { return Value{}; }
  static Value Null() { return Make(vt::kNull); }
  static Value I1(int8_t v) { return Int(vt::kI1, v); }
  static Value Ui1(uint8_t v) { return Int(vt::kUi1, v); }
  static Value I2(int16_t v) { return Int(vt::kI2, v); }
  static Value Ui2(uint16_t v) { return Int(vt::kUi2, v); }
  static Value I4(int32_t v) { return Int(vt::kI4, v); }
  static Value Ui4(uint32_t v) { return Int(vt::kUi4, v); }
  static Value I8(int64_t v) { return Int(vt::kI8, v); }
  static Value Ui8(uint64_t v) { return Int(vt::kUi8, static_cast<int64_t>(v)); }
  static Value Bool(bool v) { return Int(vt::kBool, v ? -1 : 0); }
  static Value Currency(int64_t tenThousandths) { return Int(vt::kCy, tenThousandths); }
  static Value R4(float v) { return Real(vt::kR4, v); }
  static Value R8(double v) { return Real(vt::kR8, v); }
  static Value Decimal(double v) { return Real(vt::kDecimal, v); }
  static Value Date(double oleDate) { return Real(vt::kDate, oleDate); }
  static Value Text(std::string utf8) {
    Value v = Make(vt::kBstr);
    v.bytes = std::move(utf8);
    return v;
  }
  static Value Bytes(std::string raw) {
    Value v = Make(vt::kUi1Array);
    v.bytes = std::move(raw);
    return v;
  }

  bool isNull() const { return type == vt::kNull; }
  bool isEmpty() const { return type == vt::kEmpty; }
  bool isText() const { return type == vt::kBstr || type == vt::kLpstr || type == vt::kLpwstr; }
  bool operator==(const Value& o) const {
    return type == o.type && integer == o.integer && real == o.real && bytes == o.bytes;
  }

 private:
  static Value Make(uint16_t t) {
    Value v;
    v.type = t;
    return v;
  }
  static Value Int(uint16_t t, int64_t i) {
    Value v = Make(t);
    v.integer = i;
    return v;
  }
  static Value Real(uint16_t t, double d) {
    Value v = Make(t);
    v.real = d;
    return v;
  }
};

// Calendar parts of a date value. False for a value outside years 100 to 9999.
struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool OleDateToParts(double oleDate, DateParts* out);
bool OleDateFromParts(const DateParts& parts, double* out);

// "%Y-%m-%d %H:%M:%S", or empty when the value is no valid date.
std::string FormatOleDate(double oleDate);

// Reads a date text: year, month and day separated by '-' or '/', with an
// optional time "H:M" or "H:M:S" after blanks or a 'T'. Anything else, or a
// day that does not exist, gives false.
bool ParseDateText(std::string_view text, double* out);

}  // namespace db
