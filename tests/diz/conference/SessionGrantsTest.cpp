// Login grants: the session token, its life with the login and session
// graces, and newer logins.
#include <gtest/gtest.h>

#include "diz/conference/SessionGrants.h"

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

// After a restart a member's registration and its media hellos come at
// once, each restoring the kept session: the second finds it restored and
// is taken, a token that is not the kept one still not.
TEST(HardeningRestart, ASessionRestoredByOneConnectionIsTakenByTheOthers) {
  uint64_t now = 5;
  SessionGrants grants([&] { return now; });
  const std::string token = SessionGrants::NewToken();
  EXPECT_TRUE(grants.Restore("alice", token, "1", false, false, 0, 60'000));
  EXPECT_TRUE(grants.Restore("alice", token, "1", false, false, 0, 60'000));
  EXPECT_FALSE(grants.Restore("alice", SessionGrants::NewToken(), "1", false, false, 0, 60'000));
  EXPECT_TRUE(grants.CheckToken("alice", token));
  // A newer login of the name makes the kept token stale for good.
  int login = 0;
  const std::string fresh = grants.Issue("alice", 1, &login, false, 0);
  EXPECT_FALSE(grants.Restore("alice", token, "1", false, false, 0, 60'000));
  EXPECT_TRUE(grants.CheckToken("alice", fresh));
}
