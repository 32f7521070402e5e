#include "db/Value.h"

#include <cmath>
#include <cstdio>

namespace db {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}

// 1899-12-30, day 0 of the OLE date.
const int64_t kOleEpochDays = daysFromCivil(1899, 12, 30);

bool daysInMonthOk(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  int max = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

bool readNumber(std::string_view s, size_t* pos, int maxDigits, int* out) {
  size_t start = *pos;
  int v = 0;
  while (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9' && static_cast<int>(*pos - start) < maxDigits) {
    v = v * 10 + (s[*pos] - '0');
    ++*pos;
  }
  if (*pos == start) return false;
  if (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9') return false;  // too many digits
  *out = v;
  return true;
}

}  // namespace

bool OleDateToParts(double oleDate, DateParts* out) {
  if (!std::isfinite(oleDate)) return false;
  // A negative OLE date counts its days backwards but its time forwards.
  double dayPart = std::trunc(oleDate);
  double frac = std::fabs(oleDate - dayPart);
  int64_t secs = std::llround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    dayPart += 1;  // the time runs forwards on both sides of day 0
  }
  if (dayPart < -657434.0 || dayPart > 2958465.0) return false;  // years 100 to 9999
  civilFromDays(kOleEpochDays + static_cast<int64_t>(dayPart), &out->year, &out->month, &out->day);
  out->hour = static_cast<int>(secs / 3600);
  out->minute = static_cast<int>((secs / 60) % 60);
  out->second = static_cast<int>(secs % 60);
  return out->year >= 100 && out->year <= 9999;
}

bool OleDateFromParts(const DateParts& p, double* out) {
  if (p.year < 100 || p.year > 9999 || !daysInMonthOk(p.year, p.month, p.day)) return false;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
    return false;
  double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kOleEpochDays);
  double frac = (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
  *out = days >= 0 ? days + frac : days - frac;
  return true;
}

std::string FormatOleDate(double oleDate) {
  DateParts p;
  if (!OleDateToParts(oleDate, &p)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

bool ParseDateText(std::string_view s, double* out) {
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  DateParts p;
  if (!readNumber(s, &pos, 4, &p.year)) return false;
  if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/')) return false;
  const char sep = s[pos++];
  if (!readNumber(s, &pos, 2, &p.month)) return false;
  if (pos >= s.size() || s[pos] != sep) return false;
  ++pos;
  if (!readNumber(s, &pos, 2, &p.day)) return false;
  if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (pos < s.size()) {
      if (!readNumber(s, &pos, 2, &p.hour)) return false;
      if (pos >= s.size() || s[pos] != ':') return false;
      ++pos;
      if (!readNumber(s, &pos, 2, &p.minute)) return false;
      if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readNumber(s, &pos, 2, &p.second)) return false;
      }
    }
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (pos != s.size()) return false;
  return OleDateFromParts(p, out);
}

}  // namespace db
