// A room's validity window: whole days from its begin and end texts.
// Dates are read as "YYYY-MM-DD" or "YYYY/M/D", optionally followed by a
// time; a text that is not such a date counts as 1899-12-30, the day the
// date value zero stands for, so it never opens a window that a real date
// would have closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace roomdates {

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int year, unsigned month, unsigned day);
// The date's day number; nullopt for a text that is no date.
std::optional<int64_t> ParseDay(std::string_view text);
// ParseDay, with the zero date for a text that is no date.
int64_t DayOf(std::string_view text);

// Valid on its first day, not on its end day; an empty text is no bound.
bool IsRoomTimeValid(std::string_view begin, std::string_view end, int64_t today);
// Edited dates: true when either is empty or the end is at least a day later.
bool CheckRoomDates(std::string_view begin, std::string_view end);

// Today's local day number.
int64_t LocalToday();

}  // namespace roomdates
