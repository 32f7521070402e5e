#include "diz/rooms/RoomDates.h"

#include <cctype>
#include <chrono>
#include <ctime>

namespace roomdates {

int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days d{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return d.time_since_epoch().count();
}

namespace {

bool readNumber(std::string_view& s, int maxDigits, int& out) {
  int n = 0, digits = 0;
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front())) && digits < maxDigits) {
    n = n * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  out = n;
  return digits > 0;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<int64_t> ParseDay(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  int year = 0, month = 0, day = 0;
  if (!readNumber(s, 4, year) || s.empty() || (s.front() != '-' && s.front() != '/')) return std::nullopt;
  const char sep = s.front();
  s.remove_prefix(1);
  if (!readNumber(s, 2, month) || s.empty() || s.front() != sep) return std::nullopt;
  s.remove_prefix(1);
  if (!readNumber(s, 2, day)) return std::nullopt;
  // What may follow is a time; it does not change the day.
  if (!s.empty() && s.front() != ' ' && s.front() != 'T') return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 100 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const int limit = kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
  if (day > limit) return std::nullopt;
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

int64_t DayOf(std::string_view text) {
  auto d = ParseDay(text);
  return d ? *d : DaysFromCivil(1899, 12, 30);
}

bool IsRoomTimeValid(std::string_view begin, std::string_view end, int64_t today) {
  if (!begin.empty() && DayOf(begin) > today) return false;
  if (!end.empty() && !(today < DayOf(end))) return false;
  return true;
}

bool CheckRoomDates(std::string_view begin, std::string_view end) {
  if (begin.empty() || end.empty()) return true;
  return DayOf(end) - DayOf(begin) >= 1;
}

int64_t LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday));
}

}  // namespace roomdates
