// The meeting's sign-in without a window: a link that keeps what it was
// asked to send and a clock the test moves. The count-down and its end, no
// limit, the two manners, late answers, newcomers asked at most every 2,999
// ms, the content copy, and the stored text.
#include <gtest/gtest.h>

#include "client/signin/SignInState.h"

namespace {

using namespace std::chrono_literals;

struct FakeLink : SignInLink {
  std::string own = "alice";
  std::vector<std::string> users{"alice", "bob", "carol"};
  std::vector<std::string> notices, records;
  int timerStarts = 0, timerStops = 0, ended = 0;
  bool timerOn = false;
  Clock::time_point now{};

  std::string OwnName() override { return own; }
  int Room() override { return 7; }
  std::vector<std::string> Users() override { return users; }
  void SendNotice(const std::string& name) override { notices.push_back(name); }
  void SendRecord(const std::string& wireText) override { records.push_back(wireText); }
  void StartCountTimer() override {
    ++timerStarts;
    timerOn = true;
  }
  void StopCountTimer() override {
    ++timerStops;
    timerOn = false;
  }
  void SignInEnded() override { ++ended; }
  Clock::time_point Now() override { return now; }
};

TEST(SignIn, OneMinuteCountsDownAndItsSixtiethTickEndsAndStoresIt) {
  FakeLink link;
  SignInState s(link);
  EXPECT_EQ(s.Shown(), (SignInState::Countdown{"00", "01", "00"}));
  s.Start(true, "到会", 60);
  EXPECT_TRUE(s.Running());
  EXPECT_TRUE(link.timerOn);
  s.Tick();
  EXPECT_EQ(s.Shown(), (SignInState::Countdown{"00", "00", "59"}));
  for (int i = 0; i < 58; ++i) s.Tick();
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(s.Shown(), (SignInState::Countdown{"00", "00", "01"}));
  EXPECT_EQ(link.ended, 0);
  s.Tick();
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(link.ended, 1);
  EXPECT_FALSE(link.timerOn);
  EXPECT_EQ(s.Live().state, 0);
  EXPECT_EQ(s.Elapsed(), 0);
  EXPECT_EQ(s.TimeLimit(), 60);
  ASSERT_EQ(link.records.size(), 1u);
  std::vector<CSignRecord> stored;
  CSignDoc::ParseSignMessages(link.records[0], stored);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].userNames, "alice(主席),bob,carol");
  EXPECT_EQ(stored[0].count, 3);
  EXPECT_EQ(stored[0].roomId, 7);
  EXPECT_EQ(stored[0].content, "到会");
  // The start page then notices the end: the live record stops, marked.
  s.TakeChanged();
  s.CountdownEnded();
  EXPECT_TRUE(s.TakeChanged());
  EXPECT_EQ(s.Shown(), (SignInState::Countdown{"00", "01", "00"}));
  // Five and fifteen minutes start at their own values.
  EXPECT_EQ(SignInState::CountdownOf(300), (SignInState::Countdown{"00", "05", "00"}));
  EXPECT_EQ(SignInState::CountdownOf(900 - 61), (SignInState::Countdown{"00", "13", "59"}));
}

TEST(SignIn, NoLimitRunsWithoutATimerUntilEndedByHand) {
  FakeLink link;
  SignInState s(link);
  s.Start(true, "", SignInState::kNoLimit);
  EXPECT_EQ(link.timerStarts, 0);
  EXPECT_EQ(s.Shown(), (SignInState::Countdown{"00", "00", "00"}));
  EXPECT_TRUE(s.Running());
  s.EndByHand();
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(link.records.size(), 1u);
  EXPECT_EQ(link.ended, 1);
  EXPECT_TRUE(s.TakeChanged());
  EXPECT_EQ(s.TimeLimit(), 60);
  EXPECT_TRUE(s.Automatic());
  // No radio ticked: the limit stays as it was.
  s.Start(true, "", std::nullopt);
  EXPECT_EQ(s.TimeLimit(), 60);
}

TEST(SignIn, AskedStartsWithTheChairmanAloneAndSignsEachAnswerOnceAlsoLate) {
  FakeLink link;
  SignInState s(link);
  s.Start(false, "", 60);
  EXPECT_EQ(link.notices, (std::vector<std::string>{""}));  // one notice to the room
  EXPECT_EQ(s.Live().signers, (std::vector<std::string>{"alice(主席)"}));
  s.TakeChanged();
  s.AddSigner("bob");
  s.AddSigner("bob");
  EXPECT_TRUE(s.TakeChanged());
  EXPECT_EQ(s.Live().count, 2);
  s.EndSignIn();
  s.AddSigner("carol");  // after the end: still signed
  EXPECT_EQ(s.Live().JoinedSigners(), "alice(主席),bob,carol");
  EXPECT_TRUE(s.TakeChanged());
}

TEST(SignIn, NewcomersAreSignedOrAskedAtMostEveryThreeSeconds) {
  FakeLink link;
  SignInState s(link);
  s.MemberArrived("dave");  // nothing runs
  EXPECT_TRUE(link.notices.empty());
  s.Start(true, "", 60);
  s.MemberArrived("dave");
  s.MemberArrived("bob");  // signed already
  EXPECT_EQ(s.Live().JoinedSigners(), "alice(主席),bob,carol,dave");
  s.EndByHand();

  s.Start(false, "", 60);
  link.notices.clear();
  s.MemberArrived("erin");
  link.now += 2999ms;
  s.MemberArrived("erin");  // 2,999 ms: not yet
  link.now += 1ms;
  s.MemberArrived("erin");
  s.MemberArrived("frank");
  EXPECT_EQ(link.notices, (std::vector<std::string>{"erin", "erin", "frank"}));
  s.AddSigner("erin");
  link.now += 10s;
  s.MemberArrived("erin");  // signed: not asked again
  EXPECT_EQ(link.notices.size(), 3u);
}

TEST(SignIn, AnEmptyContentLeavesTheRecordEmptyAndKeepsTheCopy) {
  FakeLink link;
  SignInState s(link);
  s.Start(true, "第一次", 60);
  s.EndByHand();
  s.Start(true, "", 60);
  EXPECT_TRUE(s.Live().content.empty());
  EXPECT_EQ(s.ContentCopy(), "第一次");
}

TEST(SignIn, ATextTooLongForTheControlBufferIsNotSent) {
  FakeLink link;
  for (int i = 0; i < 8000; ++i) link.users.push_back("member-with-a-long-name-" + std::to_string(i));
  SignInState s(link);
  s.Start(true, "", SignInState::kNoLimit);
  EXPECT_FALSE(s.SendSignInRecord());
  EXPECT_TRUE(link.records.empty());
  link.users.resize(200);
  s.Start(true, "", SignInState::kNoLimit);  // still running: a new start resets
  EXPECT_TRUE(s.SendSignInRecord());         // over 923 bytes, sized to its text
  ASSERT_EQ(link.records.size(), 1u);
  EXPECT_GT(link.records[0].size(), 923u);
}

}  // namespace
