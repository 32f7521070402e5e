// A room's validity window and the check of edited room dates.
#include <gtest/gtest.h>

#include "diz/rooms/RoomDates.h"

using roomdates::DaysFromCivil;

TEST(RoomDates, ValidityWindowIsWholeDays) {
  const int64_t today = DaysFromCivil(2026, 12, 15);
  struct Case {
    const char* begin;
    const char* end;
    bool valid;
  } cases[] = {
      {"", "", true},
      {"2026-12-15", "2026-12-16", true},            // first day counts
      {"2026-12-14 08:00:00", "2026-12-15", false},  // not on its end day
      {"2026-12-16", "", false},
      {"", "2026-12-16 00:00:00", true},
      {"2026/12/1", "2027/1/1", true},
      {"garbage", "", true},   // no date: the zero date, long past
      {"", "garbage", false},  // an end that is no date has passed
      {"2026-02-30", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(roomdates::IsRoomTimeValid(c.begin, c.end, today), c.valid) << c.begin << " .. " << c.end;
}

TEST(RoomDates, EditedDatesNeedADayBetween) {
  EXPECT_TRUE(roomdates::CheckRoomDates("", "2026-01-01"));
  EXPECT_FALSE(roomdates::CheckRoomDates("2026-01-01 08:00", "2026-01-01 20:00"));
  EXPECT_TRUE(roomdates::CheckRoomDates("2026-01-01", "2026-01-02"));
  EXPECT_FALSE(roomdates::ParseDay("2026-13-01"));
  EXPECT_EQ(roomdates::ParseDay("2024-02-29"), DaysFromCivil(2024, 2, 29));
}
