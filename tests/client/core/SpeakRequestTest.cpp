// The floor asked for with a choice of media (the share-type dialog): the
// plan as a table, and the records and effects a scripted core shows for
// free mode, the chairman, chairman-control mode, a screen or documents
// shared already and a room without a chairman.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/MeetingFixture.h"
#include "client/protocol/SpeakRequestRules.h"

using namespace coretest;
using namespace speakrequest;

TEST(ScreenDialogsSpeakRequest, ScreenAndDocumentsExcludeEachOther) {
  Choice c;
  c = CheckScreen(c, true);
  EXPECT_TRUE(c.screen);
  c = CheckDocument(c, true);
  EXPECT_TRUE(c.document);
  EXPECT_FALSE(c.screen);
  c = CheckScreen(c, true);
  EXPECT_FALSE(c.document);
  c = CheckScreen(c, false);
  EXPECT_FALSE(c.screen || c.document);
  EXPECT_EQ((Choice{true, true, false}.Flags()), (std::array<bool, 4>{true, true, false, true}));
}

TEST(ScreenDialogsSpeakRequest, ThePlan) {
  const struct {
    const char* name;
    Facts facts;
    Choice choice;
    Step step;
    std::vector<uint8_t> media;
    std::string refusal;
  } cases[] = {
      {"free, audio only", {false, 0, false, false, ""}, {false, false, false}, Step::StartNow, {1}, ""},
      {"free, everything in order",
       {false, 0, false, false, ""},
       {true, true, false},
       Step::StartNow,
       {1, 2, 4},
       ""},
      {"chairman in control mode, documents",
       {true, 1, false, false, ""},
       {true, false, true},
       Step::StartNow,
       {1, 2, 3},
       ""},
      {"free, a screen shared",
       {false, 0, true, false, ""},
       {true, true, false},
       Step::Refuse,
       {},
       kScreenBusy},
      {"free, a screen shared, no screen asked",
       {false, 0, true, false, ""},
       {true, false, false},
       Step::StartNow,
       {1, 2},
       ""},
      {"control, documents shared",
       {false, 1, false, true, "alice"},
       {true, false, true},
       Step::Refuse,
       {},
       kDocumentBusy},
      {"control asks", {false, 1, false, false, "alice"}, {true, true, false}, Step::AskChairman, {}, ""},
      {"control without a chairman", {false, 1, false, false, ""}, {true, true, false}, Step::Close, {}, ""},
  };
  for (const auto& c : cases) {
    const Plan p = PlanRequest(c.facts, c.choice);
    EXPECT_EQ(p.step, c.step) << c.name;
    EXPECT_EQ(p.media, c.media) << c.name;
    EXPECT_EQ(p.refusal, c.refusal) << c.name;
  }
}

namespace {
using ScreenDialogsSpeakRequestCore = MeetingFixture;
}

TEST_F(ScreenDialogsSpeakRequestCore, TheRecordsAndEffectsOfEachMode) {
  struct Case {
    const char* name;
    std::function<void(MeetingFixture&)> arrange;
    Choice choice;
    std::vector<std::string> lines;
    // The control records: type, P40, P41, the names at 8 and 44.
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t, std::string, std::string>> sent;
    bool speaking;
    std::array<bool, 4> media;
  };
  const uint8_t sync = static_cast<uint8_t>(ControlType::ChairmanVideoSync);
  const uint8_t ask = static_cast<uint8_t>(ControlType::SpeakRequest);
  const std::array<bool, 4> none = {true, false, false, false};
  const std::vector<Case> cases = {
      {"free mode starts at once",
       [](auto& f) { f.AddMember("alice", {1}); },
       {true, true, false},
       {"system 您已经取得了发言权，正在发言"},
       {{sync, 1, 1, "me", "me"}, {sync, 2, 1, "me", "me"}, {sync, 4, 1, "me", "me"}},
       true,
       {true, true, false, true}},
      {"the chairman starts at once",
       [](auto& f) {
         f.BeChairman();
         f.State().SetConferenceMode(1);
       },
       {false, false, true},
       {"system 您已经取得了发言权，正在发言"},
       {{sync, 1, 1, "me", "me"}, {sync, 3, 1, "me", "me"}},
       true,
       {true, false, true, false}},
      {"control mode asks the chairman",
       [](auto& f) {
         f.AddMember("alice", {1});
         f.State().SetConferenceMode(1);
       },
       {true, true, false},
       {"ask 是否向主席申请发言"},
       {{ask, 1, 1, "alice", "me"}},
       false,
       {true, true, false, true}},
      {"a screen shared already",
       [](auto& f) { f.State().AddSubscription(Subscription::Screen, "bob"); },
       {true, true, false},
       {"message 提示 会议室里正在进行屏幕共享，请在其停止屏幕共享后再申请屏幕共享"},
       {},
       false,
       none},
      {"documents shared already",
       [](auto& f) {
         f.AddMember("alice", {1});
         f.State().SetConferenceMode(1);
         f.State().AddSubscription(Subscription::Share, "bob");
       },
       {true, false, true},
       {"message 提示 会议室里正在进行文档共享，请在其停止文档共享后再申请文档共享"},
       {},
       false,
       none},
      {"no chairman in control mode",
       [](auto& f) { f.State().SetConferenceMode(1); },
       {true, true, false},
       {},
       {},
       false,
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Fresh : MeetingFixture {
      void TestBody() override {}
    } f;
    f.SetUp();
    if (c.arrange) c.arrange(f);
    f.OnWindow([&] { f.Dispatcher().RequestSpeakWith(c.choice); });
    for (const std::string& line : c.lines) EXPECT_TRUE(f.h.effects.lines.Has(line)) << line;
    if (c.lines.empty()) {
      EXPECT_EQ(f.h.effects.lines.CountPrefix("ask "), 0u);
      EXPECT_EQ(f.h.effects.lines.CountPrefix("message "), 0u);
    }
    const auto sent = f.Sent(Port::Control);
    ASSERT_EQ(sent.size(), c.sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      const auto& [type, p40, p41, nameA, nameB] = c.sent[i];
      EXPECT_EQ(At(sent[i], 1), type) << i;
      EXPECT_EQ(At(sent[i], 40), p40) << i;
      EXPECT_EQ(At(sent[i], 41), p41) << i;
      if (type == ask) {
        EXPECT_EQ(Name(sent[i], 8), nameA);
        EXPECT_EQ(At(sent[i], 42), MeetingFixture::kRoom);
      }
      EXPECT_EQ(Name(sent[i], 44), nameB) << i;
    }
    EXPECT_EQ(f.State().IsSpeaking(), c.speaking);
    EXPECT_EQ(f.State().SpeakMedia(), c.media);
  }
}
