// Room dates, login grants and message reassembly of the server core.
#include <gtest/gtest.h>

#include <vector>

#include "diz/conference/RoomDates.h"
#include "diz/conference/SessionGrants.h"
#include "diz/relay/MessageAssembler.h"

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

TEST(SessionGrants, TokenLivesWithLoginAndSessionGraces) {
  uint64_t now = 1000;
  SessionGrants grants([&] { return now; });
  int login = 0;
  const std::string token = grants.Issue("alice", 0x7F000001, &login, false, 3);
  ASSERT_EQ(token.size(), 24u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(grants.CheckToken("alice", token));
  EXPECT_FALSE(grants.CheckToken("bob", token));
  EXPECT_FALSE(grants.CheckToken("alice", ""));

  grants.LoginClosed(&login);
  now += SessionGrants::kLoginGraceMs - 1;
  EXPECT_TRUE(grants.CheckToken("alice", token));
  grants.SessionStarted("alice", "1");
  now += 10 * SessionGrants::kLoginGraceMs;  // a session keeps it alive
  EXPECT_TRUE(grants.CheckToken("alice", token));
  grants.SessionEnded("alice");
  now += SessionGrants::kSessionGraceMs - 1;
  EXPECT_TRUE(grants.CheckToken("alice", token));
  now += 1;
  EXPECT_FALSE(grants.CheckToken("alice", token));
}

TEST(SessionGrants, NewerLoginMakesOlderTokenStale) {
  uint64_t now = 1;
  SessionGrants grants([&] { return now; });
  int a = 0, b = 0;
  const std::string first = grants.Issue("alice", 1, &a, false, 0);
  const std::string second = grants.Issue("alice", 1, &b, false, 0);
  EXPECT_NE(first, second);
  EXPECT_FALSE(grants.CheckToken("alice", first));
  EXPECT_TRUE(grants.CheckToken("alice", second));
  grants.SetAdmission(&b, "7");
  EXPECT_EQ(grants.FindLive("alice")->admittedRoom, "7");
  EXPECT_TRUE(grants.HasLiveGrant("alice", 1));
  EXPECT_FALSE(grants.HasLiveGrant("alice", 2));
}

namespace {
// Feeds one message as datagrams of at most 1008 payload bytes.
bool feed(MessageAssembler& m, const std::vector<uint8_t>& message) {
  size_t at = 0;
  bool complete = false;
  do {
    size_t n = std::min<size_t>(1008, message.size() - at);
    complete = m.Add(static_cast<uint32_t>(n + 16), message.data() + at, at + n == message.size());
    at += n;
  } while (at < message.size());
  return complete;
}
}  // namespace

TEST(MessageAssembler, SizesAtTheLimits) {
  MessageAssembler m;
  EXPECT_FALSE(feed(m, std::vector<uint8_t>(11, 1)));
  std::vector<uint8_t> twelve(12, 2);
  ASSERT_TRUE(feed(m, twelve));
  EXPECT_EQ(std::vector<uint8_t>(m.data(), m.data() + m.size()), twelve);
  ASSERT_TRUE(feed(m, std::vector<uint8_t>(3'999'999, 3)));
  EXPECT_EQ(m.size(), 3'999'999u);
  EXPECT_FALSE(feed(m, std::vector<uint8_t>(4'000'000, 4)));
  EXPECT_EQ(m.droppedOversized(), 1u);
  // The next message starts afresh.
  ASSERT_TRUE(feed(m, twelve));
  EXPECT_EQ(m.size(), 12u);
}

TEST(MessageAssembler, HeaderOnlyDatagramDoesNotEndAMessage) {
  MessageAssembler m;
  uint8_t bytes[20] = {};
  EXPECT_FALSE(m.Add(26, bytes, false));
  EXPECT_FALSE(m.Add(16, bytes, true));  // ignored whole, flag and all
  EXPECT_TRUE(m.Add(18, bytes, true));
  EXPECT_EQ(m.size(), 12u);
}

TEST(MessageAssembler, NeverFlaggedStreamStaysBounded) {
  MessageAssembler m;
  std::vector<uint8_t> chunk(1008, 5);
  for (int i = 0; i < 5000; ++i) EXPECT_FALSE(m.Add(1024, chunk.data(), false));  // ~5 MB, never flagged
  EXPECT_LT(m.size(), MessageAssembler::kMaxMessage);
  EXPECT_EQ(m.droppedOversized(), 1u);
  // Its last fragment ends the discarded message; the next one is whole.
  EXPECT_FALSE(m.Add(1024, chunk.data(), true));
  EXPECT_TRUE(m.Add(1024, chunk.data(), true));
  EXPECT_EQ(m.size(), 1008u);
}
