#include "common/ado/AdoVariant.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "kernel/CZqKernel_String.h"

namespace {

std::atomic<unsigned> g_codePage{936};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Leading blanks, a sign and digits, as the C library reads an integer.
long leadingLong(const std::string& s) {
  errno = 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<long>(v);
}

double leadingDouble(const std::string& s) {
  // The C locale, so a locale's decimal comma cannot change the value.
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double d = 0.0;
  in >> d;
  return in.fail() ? 0.0 : d;
}

bool fitsLong(double d) { return std::isfinite(d) && d >= INT32_MIN - 0.5 && d < INT32_MAX + 0.5; }

}  // namespace

void SetAdoAnsiCodePage(unsigned codePage) { g_codePage = codePage == 65001 ? 65001 : 936; }
unsigned GetAdoAnsiCodePage() { return g_codePage; }

std::string AdoAnsiToUtf8(const std::string& ansi) {
  if (g_codePage == 65001 || ansi.empty()) return ansi;
  std::string out = CZqKernel_String::Ansi2UTF8(ansi);
  if (!out.empty()) return out;
  // Not valid GBK as a whole: convert character by character.
  for (size_t i = 0; i < ansi.size();) {
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::string part = i + 1 < ansi.size() ? CZqKernel_String::Ansi2UTF8(ansi.substr(i, 2)) : std::string();
    if (!part.empty()) {
      out += part;
      i += 2;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string AdoUtf8ToAnsi(const std::string& utf8) {
  if (g_codePage == 65001 || utf8.empty()) return utf8;
  std::string out = CZqKernel_String::UTF82Ansi(utf8);
  if (!out.empty()) return out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > utf8.size()) n = 1;
    std::string part =
        n == 1 && c < 0x80 ? utf8.substr(i, 1) : CZqKernel_String::UTF82Ansi(utf8.substr(i, n));
    out += part.empty() ? std::string("?") : part;
    i += n;
  }
  return out;
}

AdoValue AdoTextValue(const std::string& ansi) { return AdoValue::Text(AdoAnsiToUtf8(ansi)); }

std::string AdoVariantToString(const AdoValue& v) {
  using namespace db::vt;
  switch (v.type) {
    case kEmpty:
    case kNull:
      return {};
    case kI2:
      return format("%d", static_cast<int>(static_cast<int16_t>(v.integer)));
    case kI4:
    case kUi4:
    case kI8:
    case kUi8:
    case kInt:
    case kUint:
      return format("%d", static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.integer))));
    case kR4:
      return format("%.4f", static_cast<double>(static_cast<float>(v.real)));
    case kR8:
    case kDecimal:
      return format("%.8f", v.real);
    case kCy: {
      // The locale's currency text is left open; a plain decimal is kept.
      const int64_t whole = v.integer / 10000, frac = std::llabs(v.integer % 10000);
      return format("%s%" PRId64 ".%04" PRId64, v.integer < 0 && whole == 0 ? "-" : "", whole, frac);
    }
    case kDate: {
      std::string s = db::FormatOleDate(v.real);
      return s.empty() ? "Invalid DateTime" : s;
    }
    case kBstr:
    case kLpstr:
    case kLpwstr:
      return AdoUtf8ToAnsi(v.bytes);
    case kBool:
      return v.integer != 0 ? "TRUE" : "FALSE";
    case kI1:
    case kUi1:
      return format("%d", static_cast<int>(static_cast<uint8_t>(v.integer)));
    case kUi2:
      return format("%d", static_cast<int>(static_cast<uint16_t>(v.integer)));
    case kVoid:
      return format("%8x", static_cast<unsigned>(static_cast<uint32_t>(v.integer)));
    case kBlob:
    case kBlobObject:
    case kUi1Array:
      return "[BLOB]";
    default:
      return "UN_KNOW";
  }
}

bool TryAdoVariantToLong(const AdoValue& v, long* out) {
  using namespace db::vt;
  switch (v.type) {
    case kI2:
    case kBool:
    case kUi2:
      *out = static_cast<int16_t>(v.integer);
      return true;
    case kI4:
    case kUi4:
    case kInt:
      *out = static_cast<int32_t>(static_cast<uint32_t>(v.integer));
      return true;
    case kR4:
    case kR8:
      *out = fitsLong(v.real) ? static_cast<long>(v.real + 0.5) : 0;
      return true;
    case kCy: {
      const double d = std::nearbyint(static_cast<double>(v.integer) / 10000.0);
      if (!fitsLong(d)) return false;
      *out = static_cast<long>(d);
      return true;
    }
    case kDecimal: {
      const double d = std::nearbyint(v.real);
      if (!fitsLong(d)) return false;
      *out = static_cast<long>(d);
      return true;
    }
    case kBstr:
    case kLpstr:
    case kLpwstr:
      *out = leadingLong(v.bytes);
      return true;
    case kI1:
    case kUi1:
      *out = static_cast<uint8_t>(v.integer);
      return true;
    default:
      *out = 0;
      return true;
  }
}

long AdoVariantToLong(const AdoValue& v) {
  long out = 0;
  return TryAdoVariantToLong(v, &out) ? out : 0;
}

bool TryAdoVariantToDouble(const AdoValue& v, double* out) {
  using namespace db::vt;
  switch (v.type) {
    case kI2:
    case kBool:
    case kUi2:
      *out = static_cast<int16_t>(v.integer);
      return true;
    case kI4:
    case kUi4:
    case kInt:
      *out = static_cast<int32_t>(static_cast<uint32_t>(v.integer));
      return true;
    case kR4:
      *out = static_cast<float>(v.real);
      return true;
    case kR8:
    case kDecimal:
      *out = v.real;
      return true;
    case kCy:
      *out = static_cast<double>(v.integer) / 10000.0;
      return true;
    case kBstr:
    case kLpstr:
    case kLpwstr:
      *out = leadingDouble(v.bytes);
      return true;
    case kI1:
    case kUi1:
      *out = static_cast<uint8_t>(v.integer);
      return true;
    default:
      *out = 0.0;
      return true;
  }
}

double AdoVariantToDouble(const AdoValue& v) {
  double out = 0.0;
  return TryAdoVariantToDouble(v, &out) ? out : 0.0;
}

int16_t AdoVariantToShort(const AdoValue& v) {
  using namespace db::vt;
  switch (v.type) {
    case kI2:
    case kBool:
    case kUi2:
      return static_cast<int16_t>(v.integer);
    case kI1:
    case kUi1:
      return static_cast<uint8_t>(v.integer);
    default:
      return 0;
  }
}

uint8_t AdoVariantToByte(const AdoValue& v) {
  return v.type == db::vt::kI1 || v.type == db::vt::kUi1 ? static_cast<uint8_t>(v.integer) : 0;
}

bool AdoVariantToBool(const AdoValue& v) { return v.type == db::vt::kBool && v.integer != 0; }

AdoCurrency AdoVariantToCurrency(const AdoValue& v) {
  if (v.type == db::vt::kCy) return {v.integer, kAdoValid};
  return {0, kAdoNull};
}

AdoDate AdoVariantToDate(const AdoValue& v) {
  if (v.type == db::vt::kDate) return {v.real, kAdoValid};
  return {0.0, kAdoNull};
}
