// The meeting operations the window calls: the requests between members
// (the floor, the chairman role, screen sharing) with their questions and
// refusals, the modes, closing every stream, the chat and notice senders,
// the reopening of videos after a video reconnect, and the own screen
// sharing's end, and the quick dialog's marks of whom the room follows.
#include <gtest/gtest.h>

#include <tuple>

#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatRules.h"
#include "client/core/MeetingFixture.h"
#include "support/TestSupport.h"

using namespace coretest;

namespace {

using Ops = MeetingFixture;

struct RequestCase {
  const char* name;
  std::function<void(MeetingFixture&)> arrange;
  std::function<void(MeetingDispatcher&)> run;
  std::vector<std::string> lines;  // effects that must show
  // The control record sent: its type, P40, P41, the names at 8 and 44; none
  // when `type` is 0.
  uint8_t type = 0;
  uint8_t p40 = 0, p41 = 0;
  std::string nameA = {}, nameB = {};
};

TEST_F(Ops, RequestsAskTheirQuestionAndSendOrTellWhyNot) {
  const std::vector<RequestCase> cases = {
      {"speak without a chairman",
       {},
       [](auto& d) { d.RequestSpeak(); },
       {"system 会议室无主席，不能申请发言（提示：自由模式下主席自动批准，主席控制模式下主席手动批准）"}},
      {"speak in control mode",
       [](auto& f) {
         f.AddMember("alice", {1});
         f.State().SetConferenceMode(1);
       },
       [](auto& d) { d.RequestSpeak(); },
       {"ask 是否向主席申请发言"},
       static_cast<uint8_t>(ControlType::SpeakRequest),
       1,
       1,
       "alice",
       "me"},
      {"speak as chairman grants itself",
       [](auto& f) { f.BeChairman(); },
       [](auto& d) { d.RequestSpeak(); },
       {},
       static_cast<uint8_t>(ControlType::SpeakReply),
       0,
       0,
       "",
       "me"},
      {"give the floor up",
       [](auto& f) { f.State().SetSpeaking(true); },
       [](auto& d) { d.RequestSpeak(); },
       {"ask 是否确定取消发言？", "system 您已经取消自己的发言权", "pane 160 用户: me(观众)"},
       static_cast<uint8_t>(ControlType::ChairmanVideoSync),
       Medium::Audio,
       0,
       "",
       "me"},
      {"the role when chairman already",
       [](auto& f) { f.BeChairman(); },
       [](auto& d) { d.RequestChairman(); },
       {"message 提示 已经是主席,不用再申请"}},
      {"the role without a chairman",
       {},
       [](auto& d) { d.RequestChairman(); },
       {"system 会议室无主席，不能申请主席权限"}},
      {"the role",
       [](auto& f) { f.AddMember("alice", {1}); },
       [](auto& d) { d.RequestChairman(); },
       {"ask 是否向主席申请控制"},
       static_cast<uint8_t>(ControlType::ChairmanRequest),
       0,
       0,
       "",
       "me"},
      {"free mode when free",
       {},
       [](auto& d) { d.SetFreeMode(); },
       {"message 提示 现在会议室已经是自由模式"}},
      {"free mode",
       [](auto& f) { f.State().SetConferenceMode(1); },
       [](auto& d) { d.SetFreeMode(); },
       {"ask 是否采用自由模式", "pane 161 自由模式"},
       static_cast<uint8_t>(ControlType::ModeChange),
       0,
       0,
       "",
       "me"},
      {"chairman control mode",
       {},
       [](auto& d) { d.SetChairmanControlMode(); },
       {"pane 161 主席模式"},
       static_cast<uint8_t>(ControlType::ModeChange),
       1,
       0,
       "",
       "me"},
      {"screen while sharing",
       [](auto& f) { f.State().AddSubscription(Subscription::Screen, "me"); },
       [](auto& d) { d.RequestScreenShare(); },
       {"message 提示 您已经正在共享自己的屏幕"}},
      {"screen while another shares",
       [](auto& f) { f.State().AddSubscription(Subscription::Screen, "bob"); },
       [](auto& d) { d.RequestScreenShare(); },
       {"message 提示 其他的用户正在屏幕共享，请稍后再重试"}},
      {"screen without a chairman",
       {},
       [](auto& d) { d.RequestScreenShare(); },
       {"system 主席控制模式下，会议室无主席，不能申请屏幕共享"}},
      {"screen in free mode",
       [](auto& f) { f.AddMember("alice", {1}); },
       [](auto& d) { d.RequestScreenShare(); },
       {"system 您现在共享自己的屏幕"},
       static_cast<uint8_t>(ControlType::ChairmanVideoSync),
       Medium::Screen,
       1,
       "",
       "me"},
      {"screen in control mode",
       [](auto& f) {
         f.AddMember("alice", {1});
         f.State().SetConferenceMode(1);
       },
       [](auto& d) { d.RequestScreenShare(); },
       {"ask 是否向主席申请屏幕共享？"},
       static_cast<uint8_t>(ControlType::ScreenShareRequest),
       0,
       0,
       "alice",
       "me"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh core per case.
    struct Fresh : MeetingFixture {
      void TestBody() override {}
    } f;
    f.SetUp();
    if (c.arrange) c.arrange(f);
    f.OnWindow([&] { c.run(f.Dispatcher()); });
    for (const std::string& line : c.lines) EXPECT_TRUE(f.h.effects.lines.Has(line)) << line;
    const auto sent = f.Sent(Port::Control);
    if (!c.type) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_FALSE(sent.empty());
    const Blob& r = sent.front();
    EXPECT_EQ(At(r, 1), c.type);
    EXPECT_EQ(At(r, 40), c.p40);
    EXPECT_EQ(At(r, 41), c.p41);
    EXPECT_EQ(At(r, 42), MeetingFixture::kRoom);
    EXPECT_EQ(Name(r, 8), c.nameA);
    EXPECT_EQ(Name(r, 44), c.nameB);
  }
}

TEST_F(Ops, ANoToAQuestionSendsNothing) {
  AddMember("alice", {1});
  State().SetConferenceMode(1);
  h.effects.answer = false;
  OnWindow([&] {
    Dispatcher().RequestSpeak();
    Dispatcher().RequestChairman();
    Dispatcher().RequestScreenShare();
    Dispatcher().SetFreeMode();
  });
  EXPECT_EQ(h.effects.lines.CountPrefix("ask "), 4u);
  EXPECT_TRUE(Sent(Port::Control).empty());
  EXPECT_EQ(State().ConferenceMode(), 1);
}

TEST_F(Ops, CloseAllSwitchedUnsubscribesEverythingThenTellsTheRoom) {
  BeChairman();
  AddMember("bob", {0, 1, 1, 1, 1, 1, 1, 0});
  OnWindow([&] { Dispatcher().CloseAllSwitched(); });
  const auto c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(IsControl(c[0], ControlType::CloseAllSwitched));
  EXPECT_EQ(Name(c[0], 44), "me");
  EXPECT_EQ(Sent(Port::Audio).size(), 1u);
  EXPECT_EQ(Sent(Port::Video).size(), 1u);
  EXPECT_EQ(Sent(Port::Screen).size(), 2u) << "documents and screen";
  EXPECT_EQ(State().FindMember("bob")->state, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 1, 1, 0}));
  EXPECT_TRUE(State().IsChairman()) << "the sender stays chairman";
}

TEST_F(Ops, ChatAndNoticeRecords) {
  const CharFormat format =
      chatformat::Make(chatformat::kMaskBold | chatformat::kMaskSize | chatformat::kMaskFace,
                       chatformat::kMaskBold, 200, 0, "宋体");
  OnWindow([&] { EXPECT_TRUE(Dispatcher().SendChat("全部", "你好", format)); });
  auto c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 136u + 4u + 2u + 1u) << "head, GBK text, its line break and its zero";
  EXPECT_EQ(At(c[0], 1), static_cast<uint8_t>(ControlType::ChatText));
  EXPECT_EQ(Name(c[0], 8), "me");
  EXPECT_EQ(Name(c[0], 44), "全部");
  EXPECT_EQ(I32(c[0], 76), 60) << "cbSize";
  EXPECT_EQ(I32(c[0], 76 + 8) & 1, 1) << "bold";
  EXPECT_EQ(std::string(c[0].begin() + 140, c[0].end()), std::string("\r\n\0", 3));
  EXPECT_EQ(c[0], chat::MakeChatRecord("me", "全部", format, "你好")) << "the chat window's record";

  State().SetLastNotice({"会议开始", 30, 1, 0xFF, 0xFF00, 2});
  OnWindow([&] { EXPECT_TRUE(Dispatcher().SendInstantNoticeTo("bob")); });
  c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 96u + 8u) << "no terminating zero";
  EXPECT_EQ(At(c[0], 1), static_cast<uint8_t>(ControlType::InstantNotice));
  EXPECT_EQ(Name(c[0], 8), "bob");
  EXPECT_EQ(I32(c[0], 76), 30);
  EXPECT_EQ(I32(c[0], 92), 2);
}

// The probe and the window send by the same rules: what the chat window
// refuses goes nowhere, a line that just fits goes whole.
TEST_F(Ops, ChatIsSentByTheChatWindowsRules) {
  struct Case {
    std::string target, text;
    bool sent;
  };
  const Case cases[] = {
      {"全部", "", false},
      {"", "你好", false},
      {"全部", std::string(chat::kMaxTextBytes + 1, 'a'), false},
      {std::string(chat::kMaxTargetBytes + 1, 'b'), "你好", false},
      {"全部", std::string(chat::kMaxTextBytes, 'a'), true},
      {"bob", "😀", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 8) + "|" + c.text.substr(0, 8));
    bool sent = false;
    OnWindow([&] { sent = Dispatcher().SendChat(c.target, c.text, chatformat::NormalFormat()); });
    EXPECT_EQ(sent, c.sent);
    const auto records = Sent(Port::Control);
    ASSERT_EQ(records.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(records[0], chat::MakeChatRecord("me", c.target, chatformat::NormalFormat(), c.text));
    }
  }
}

TEST_F(Ops, TheVideoReconnectReopensEachWindowOfAWatchedMember) {
  AddMember("bob", {0, 0, 1});
  State().BindVideoWindow(5, {"bob", true, false});
  EXPECT_EQ(Dispatcher().VideoWindowSlot("bob"), 5);
  EXPECT_EQ(Dispatcher().VideoWindowSlot("carol"), 0);
  // From the reconnect thread: the window thread binds again and subscribes.
  Dispatcher().ReopenUserVideo("bob");
  ASSERT_TRUE(
      diz.video.WaitReceived([](const Blob& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Video); }));
  EXPECT_TRUE(h.effects.lines.Wait("video 5 bob"));
}

TEST_F(Ops, TheQuickMarksTellTheRoomOnlyWhatChanged) {
  BeChairman();
  State().SetAutoVideoSync(true);
  AddMember("ann", {0, 0, 0, 0, 0, 1, 1, 0});
  AddMember("bob", {0, 1, 0, 0, 0, 1, 1, 0});  // listened to already
  AddMember("cid", {0, 0, 1, 0, 0, 1, 1, 0});  // followed already
  // With the automatic switching the room follows the chairman's records.
  OnWindow([&] {
    Dispatcher().ApplySyncMarks(
        {{"ann", true, true}, {"bob", true, false}, {"cid", false, false}, {"zed", true, true}});
  });
  auto c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 3u);
  const std::tuple<const char*, uint8_t, uint8_t> want[] = {
      {"ann", Medium::Audio, 1}, {"ann", Medium::Video, 1}, {"cid", Medium::Video, 0}};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_TRUE(IsControl(c[i], ControlType::ChairmanVideoSync)) << i;
    EXPECT_EQ(Name(c[i], 44), std::get<0>(want[i])) << i;
    EXPECT_EQ(At(c[i], 40), std::get<1>(want[i])) << i;
    EXPECT_EQ(At(c[i], 41), std::get<2>(want[i])) << i;
  }
  EXPECT_TRUE(State().IsSubscribed(Subscription::Audio, "ann"));
  EXPECT_EQ(State().MemberByte("ann", MemberByte::Video), 1);
  EXPECT_EQ(State().MemberByte("cid", MemberByte::Video), 0);
  EXPECT_TRUE(Sent(Port::Video).empty()) << "the chairman's client opens no window itself";

  // Without it this client opens the video in its next window and asks the
  // member to send; unmarked, the window closes and the stream ends.
  State().SetAutoVideoSync(false);
  OnWindow([&] { Dispatcher().ApplySyncMarks({{"cid", false, true}}); });
  c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(IsControl(c[0], ControlType::MediaSendSwitch));
  EXPECT_EQ(At(c[0], 40), Medium::Video);
  EXPECT_EQ(At(c[0], 41), 1);
  ASSERT_EQ(State().VideoWindowsOf("cid").size(), 1u);
  EXPECT_EQ(h.effects.lines.CountPrefix("video "), 1u);
  ASSERT_TRUE(
      diz.video.WaitReceived([](const Blob& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Video); }));
  OnWindow([&] { Dispatcher().ApplySyncMarks({{"cid", false, false}}); });
  c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(IsControl(c[0], ControlType::MediaSendSwitch));
  EXPECT_EQ(At(c[0], 41), 0);
  EXPECT_TRUE(State().VideoWindowsOf("cid").empty());
  ASSERT_TRUE(diz.video.WaitReceived(
      [](const Blob& r) { return IsMedia(r, MediaOp::Unsubscribe, MediaKind::Video); }));
}

TEST_F(Ops, TheOwnScreenSharingEnds) {
  OnWindow([&] { Dispatcher().StopLocalScreenShare(); });
  EXPECT_TRUE(Sent(Port::Screen).empty()) << "nothing is shared";
  State().SetOwnScreenShared(true);
  OnWindow([&] { Dispatcher().StopLocalScreenShare(); });
  const auto s = Sent(Port::Screen);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].size(), 40u);
  EXPECT_TRUE(IsMedia(s[0], MediaOp::ScreenStopSharing, MediaKind::Share));
  EXPECT_EQ(Name(s[0], 8), "3") << "the room number as text";
  EXPECT_TRUE(h.effects.lines.Has("notice 停止本地的屏幕共享"));
  EXPECT_FALSE(State().OwnScreenShared());
}

}  // namespace
