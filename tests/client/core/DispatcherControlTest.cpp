// The control dispatcher, one case per record: each record as given changes
// the meeting state, tells the window and sends the replies the case
// expects; the same record one byte shorter than its type needs, for another
// room, reaching a client that is not chairman or naming a sender who is
// not the chairman (where those tests apply) changes nothing, tells nothing
// and sends nothing.
#include <gtest/gtest.h>

#include "client/content/rules/ChatFormat.h"
#include "client/core/MeetingFixture.h"
#include "support/TestSupport.h"

using namespace coretest;

namespace {

using F = MeetingFixture;
constexpr auto kRoom = MeetingFixture::kRoom;

enum Check : unsigned { kNone = 0, kRoomTest = 1, kChairmanTest = 2, kSenderTest = 4 };

struct ControlCase {
  const char* name;
  std::function<void(F&)> arrange;
  std::function<Blob()> record;
  unsigned checks = kNone;
  size_t senderOffset = 44;             // where kSenderTest puts a member who is not chairman
  std::function<void(F&)> expect = {};  // empty: the record changes nothing
  size_t need = 0;                      // bytes the type needs (0: the record's size)
};

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += s + ",";
  return out;
}

// Everything a record could change that the window or a later record sees.
std::string Snapshot(F& f) {
  MeetingState& s = f.State();
  const AdminLists l = s.Lists();
  const MeetingFlags fl = s.Flags();
  return s.Describe() + " controller=" + s.DesktopController() + " watched=" + s.WatchedScreenUser() +
         " controlled=" + s.ControlledUser() + " pending=" + Joined(s.PendingSpeakRequests()) +
         " polling=" + std::to_string(s.PollingPosition()) + " notice=" + s.LastNotice().text + " lists=" +
         std::to_string(l.users.size() + l.allUsers.size() + l.rooms.size() + l.departments.size() +
                        l.votes.size() + l.voteResults.size() + l.signRecords.size()) +
         " flags=" + std::to_string(fl.messageSound) + std::to_string(fl.recordingAllowed) +
         std::to_string(fl.messageBoxes) + " split=" + std::to_string(s.SplitScreenSync()) +
         " timers=" + std::to_string(f.h.window().IsTimerActive(MeetingDispatcher::kPollingTimer)) +
         std::to_string(f.h.window().IsTimerActive(MeetingDispatcher::kForcedCloseTimer));
}

void SetNameField(Blob& r, size_t offset, const std::string& name) {
  std::memset(r.data() + offset, 0, 30);
  std::memcpy(r.data() + offset, name.data(), name.size());
}

bool IsType(const Blob& r, ControlType t) { return IsControl(r, t); }

// Effects and sends.
bool Has(F& f, const std::string& line) { return f.h.effects.lines.Has(line); }
bool SinkHas(F& f, const std::string& line) { return f.sinks.lines.Has(line); }

// A switch of the own camera, and what it leaves: the state and the device.
Blob OwnCamera(ControlType type, uint8_t on) {
  return Ctl(type, [on](ControlPacket& p) {
    SetName(p.nameB, "me");
    p.p40 = Medium::Video;
    p.p41 = on;
  });
}
void ExpectOwnCamera(F& f, bool on) {
  EXPECT_EQ(f.State().CameraOn(), on);
  EXPECT_TRUE(SinkHas(f, on ? "camera 1" : "camera 0"));
}

void AliceChairs(F& f) {
  f.AddMember("alice", {1, 0, 0, 0, 0, 1, 1, 0});
  f.AddMember("bob");
}

const std::vector<ControlCase>& Cases() {
  static const std::vector<ControlCase> cases = {
      // --- Identity and members.
      {"AssignUserIdFirst", [](F& f) { f.State().SetOwnUserId(-1); },
       [] { return Text(ControlType::AssignUserId, "42"); }, kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().OwnUserId(), 42);
         EXPECT_EQ(f.State().UserId("me"), 42);
         EXPECT_TRUE(Has(f, "step 6"));
         auto audio = f.Sent(Port::Audio);
         ASSERT_EQ(audio.size(), 1u);
         EXPECT_TRUE(IsMedia(audio[0], MediaOp::AudioAfterUserId, MediaKind::Audio));
         EXPECT_EQ(Name(audio[0], 8), "me");
         // The first number goes to the room too.
         auto control = f.Sent(Port::Control);
         ASSERT_EQ(control.size(), 1u);
         EXPECT_TRUE(IsType(control[0], ControlType::UserStateUpdate));
         EXPECT_EQ(I32(control[0], 4), 42);
         EXPECT_EQ(Name(control[0], 8), "me");
         EXPECT_EQ(Name(control[0], 44), "");
       }},
      {"AssignUserIdAgain", [](F& f) { f.State().SetOwnUserId(42); },
       [] { return Text(ControlType::AssignUserId, "42"); }, kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.Sent(Port::Audio).size(), 1u);
         EXPECT_TRUE(f.Sent(Port::Control).empty()) << "the same number is not told again";
       }},
      {"AssignUserIdChanged", [](F& f) { f.State().SetOwnUserId(42); },
       [] { return Text(ControlType::AssignUserId, "43"); }, kNone, 44,
       [](F& f) {
         auto control = f.Sent(Port::Control);
         ASSERT_EQ(control.size(), 1u);
         EXPECT_EQ(I32(control[0], 4), 43);
       }},
      {"UserLoggedInGreetedByTheChairmanStateFirst",
       [](F& f) {
         f.BeChairman();
         f.State().SetConferenceMode(1);
         f.State().SetLayoutModel(105);
         f.State().SetActiveLayout(3);
         f.State().SetVideoDeviceOk(true);
       },
       [] { return Text(ControlType::UserLoggedIn, "bob"); }, kNone, 44,
       [](F& f) {
         ASSERT_TRUE(f.State().FindMember("bob"));
         EXPECT_TRUE(Has(f, "system bob 已经登陆"));
         EXPECT_TRUE(SinkHas(f, "arrived bob"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 4u);
         EXPECT_TRUE(IsType(c[0], ControlType::UserStateUpdate));
         EXPECT_EQ(Name(c[0], 44), "bob");
         EXPECT_EQ(At(c[0], 41), 1);
         // Who is chairman comes before the chairman's layout.
         EXPECT_TRUE(IsType(c[1], ControlType::NewcomerState));
         EXPECT_EQ(Name(c[1], 8), "me");
         EXPECT_EQ(At(c[1], 40), Medium::Chairman);
         EXPECT_EQ(At(c[1], 41), 1);
         EXPECT_EQ(At(c[1], 0), 0);
         EXPECT_TRUE(IsType(c[2], ControlType::ViewSync));
         EXPECT_EQ(At(c[2], 40), 105);
         EXPECT_EQ(At(c[2], 43), 123);
         EXPECT_EQ(Name(c[2], 8), "bob");
         EXPECT_EQ(At(c[3], 40), 3);
       }},
      {"UserLoggedInGetsTheNoticeWhileItIsShown",
       [](F& f) {
         f.BeChairman();
         f.State().SetLastNotice({"会议开始", 30, 2, 0xFF, 0xFF00, 3});
         f.State().SetNoticeShown(true);
       },
       [] { return Text(ControlType::UserLoggedIn, "bob"); }, kNone, 44,
       [](F& f) {
         auto c = f.Sent(Port::Control);
         ASSERT_FALSE(c.empty());
         EXPECT_TRUE(IsType(c.back(), ControlType::InstantNotice));
         EXPECT_EQ(Name(c.back(), 8), "bob");
         EXPECT_EQ(I32(c.back(), 80), 2);
       }},
      {"UserLoggedInAgainWhileListedGetsTheNotice",
       [](F& f) {
         f.BeChairman();
         f.AddMember("bob");
         f.State().SetLastNotice({"会议开始", 30, 2, 0xFF, 0xFF00, 3});
         f.State().SetNoticeShown(true);
       },
       [] { return Text(ControlType::UserLoggedIn, "bob"); }, kNone, 44,
       [](F& f) {
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u) << "not greeted twice, but the notice goes";
         EXPECT_TRUE(IsType(c[0], ControlType::InstantNotice));
       }},
      {"UserLoggedInAfterTheNoticeClosedGetsNone",
       [](F& f) {
         f.BeChairman();
         f.State().SetLastNotice({"会议开始", 30, 2, 0xFF, 0xFF00, 3});
       },
       [] { return Text(ControlType::UserLoggedIn, "bob"); }, kNone, 44,
       [](F& f) {
         for (const auto& r : f.Sent(Port::Control)) EXPECT_FALSE(IsType(r, ControlType::InstantNotice));
       }},
      {"UserLoggedInOwnEntry",
       [](F& f) {
         f.State().RemoveMember("me");
         f.State().SetChairmanFlag(true);
         f.State().SetVideoDeviceOk(true);
       },
       [] { return Text(ControlType::UserLoggedIn, "me"); }, kNone, 44,
       [](F& f) {
         auto me = f.State().FindMember("me");
         ASSERT_TRUE(me);
         EXPECT_EQ(me->state, (std::array<uint8_t, 8>{1, 0, 0, 0, 0, 1, 0, 0}));
         EXPECT_FALSE(Has(f, "system me 已经登陆"));
         EXPECT_TRUE(f.Sent(Port::Control).empty());
       }},
      {"UserLoggedInTwiceListedOnce", [](F& f) { f.AddMember("bob"); },
       [] { return Text(ControlType::UserLoggedIn, "bob"); }},
      {"UserLoggedOut",
       [](F& f) {
         f.AddMember("bob", {0, 1, 1, 0, 0, 1, 1, 0});
         f.State().AddSubscription(Subscription::Audio, "bob");
         f.State().AddSubscription(Subscription::Video, "bob");
         f.State().BindVideoWindow(4, {"bob", true, false});
         f.State().SetUserId("bob", 8);
       },
       [] { return Text(ControlType::UserLoggedOut, "bob"); }, kNone, 44,
       [](F& f) {
         EXPECT_FALSE(f.State().FindMember("bob"));
         EXPECT_FALSE(f.State().UserId("bob"));
         EXPECT_TRUE(Has(f, "system bob 已经退出"));
         EXPECT_TRUE(Has(f, "close 4"));
         EXPECT_TRUE(f.State().Subscriptions(Subscription::Video).empty());
         EXPECT_TRUE(f.State().Subscriptions(Subscription::Audio).empty());
       }},
      {"UserListChangeJoinsInNumberOrder",
       [](F& f) {
         f.State().RemoveMember("me");
         f.AddMember("ab");
         f.AddMember("3a");
       },
       [] {
         return Ctl(ControlType::UserListChange, [](ControlPacket& p) {
           SetName(p.nameA, "12x");
           p.value = 7;
         });
       },
       kNone, 44,
       [](F& f) {
         const auto m = f.State().Members();
         ASSERT_EQ(m.size(), 3u);
         EXPECT_EQ(m[0].name + m[1].name + m[2].name, "ab3a12x") << "3 before 12, letters count 0";
         EXPECT_EQ(m[2].state, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 1, 1, 1}));
         EXPECT_EQ(f.State().UserId("12x"), 7);
         EXPECT_TRUE(Has(f, "system 12x 已经登陆"));
       }},
      {"UserListChangeLeaves", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::UserListChange, [](ControlPacket& p) {
           SetName(p.nameA, "bob");
           p.p40 = 1;
         });
       },
       kNone, 44, [](F& f) { EXPECT_FALSE(f.State().FindMember("bob")); }},
      {"RoomListCount",
       {},
       [] {
         ControlPacketEx e(ControlType::RoomList);
         e.roomId = 9;
         e.control.p40 = 4;
         return scripted::Image(e);
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "room 9 4")); },
       348},
      {"UserStateUpdate",
       [](F& f) {
         f.AddMember("bob", {0, 0, 1, 0, 0, 1, 0, 0});
         f.State().BindVideoWindow(4, {"bob", true, false});
       },
       [] {
         return Ctl(ControlType::UserStateUpdate, [](ControlPacket& p) {
           SetName(p.nameA, "bob");
           p.p41 = 0;  // camera gone
           p.p40 = 1;
           p.value = 8;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_EQ(f.State().FindMember("bob")->state, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 1, 0}));
         EXPECT_EQ(f.State().UserId("bob"), 8);
         EXPECT_TRUE(Has(f, "close 4")) << "a camera that went away closes the member's video";
       }},
      {"UserStateUpdateWithoutANumberKeepsNone", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::UserStateUpdate, [](ControlPacket& p) {
           SetName(p.nameA, "bob");
           p.p41 = 1;
           p.value = -1;
         });
       },
       kRoomTest, 44, [](F& f) { EXPECT_FALSE(f.State().UserId("bob")); }},

      // --- The chairman.
      {"OnlyOneChairmanTheJuniorGivesWay",
       [](F& f) {
         f.BeChairman();
         f.AddMember("alice", {1});
       },
       [] {
         return Ctl(ControlType::OnlyOneChairman, [](ControlPacket& p) {
           p.value = 3;
           SetName(p.nameA, "alice");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_FALSE(f.State().IsChairman());
         EXPECT_EQ(f.State().MemberByte("me", MemberByte::Role), 0);
         EXPECT_TRUE(Has(f, "notice 一个会议室里面只能由一位主席，已自动退出当前的主席权限"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::NewcomerState));
         EXPECT_EQ(At(c[0], 41), 0);
         EXPECT_EQ(Name(c[0], 44), "alice");
       }},
      {"OnlyOneChairmanTheSeniorStays", [](F& f) { f.BeChairman(); },
       [] { return Ctl(ControlType::OnlyOneChairman, [](ControlPacket& p) { p.value = 9; }); }},
      {"OnlyOneChairmanTheCreatorKeepsTheRole",
       [](F& f) {
         f.BeChairman();
         f.State().SetRoomCreator("me");
       },
       [] { return Ctl(ControlType::OnlyOneChairman, [](ControlPacket& p) { p.value = 3; }); }, kNone, 44,
       [](F& f) {
         EXPECT_TRUE(f.State().IsChairman());
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::AdminCancelsChairman));
         EXPECT_EQ(Name(c[0], 44), "me");
         EXPECT_EQ(At(c[0], 42), kRoom);
       }},
      {"AdminCancelsChairman", [](F& f) { f.BeChairman(); },
       [] { return Ctl(ControlType::AdminCancelsChairman); }, kRoomTest | kChairmanTest, 44,
       [](F& f) {
         EXPECT_FALSE(f.State().IsChairman());
         EXPECT_TRUE(Has(f, "notice 会议管理员登陆，您的主席权限被取消"));
         EXPECT_TRUE(Has(f, "pane 160 用户: me(观众)"));
       }},
      {"ChairmanReplyGrant", [](F& f) { f.AddMember("bob"); },
       [] { return Ctl(ControlType::ChairmanReply, [](ControlPacket& p) { p.p41 = 1; }); }, kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(f.State().IsChairman());
         EXPECT_EQ(f.State().MemberByte("me", MemberByte::Role), 1);
         EXPECT_TRUE(Has(f, "notice  您已经有主席权限"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u) << "the role told to the other member";
         EXPECT_EQ(Name(c[0], 44), "bob");
         EXPECT_EQ(At(c[0], 41), 1);
       }},
      {"ChairmanReplyWithoutGrantGivesNothing",
       {},
       [] { return Ctl(ControlType::ChairmanReply, [](ControlPacket& p) { p.p41 = 0; }); }},
      {"ChairmanRequestAnsweredYes",
       [](F& f) {
         f.BeChairman();
         f.AddMember("bob");
       },
       [] { return Ctl(ControlType::ChairmanRequest, [](ControlPacket& p) { SetName(p.nameB, "bob"); }); },
       kRoomTest | kChairmanTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "request 1 bob"));
         EXPECT_FALSE(f.State().IsChairman());
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 2u);
         EXPECT_TRUE(IsType(c[0], ControlType::ChairmanReply));
         EXPECT_EQ(At(c[0], 41), 1) << "a grant carries 1";
         EXPECT_EQ(Name(c[0], 44), "bob");
         EXPECT_TRUE(IsType(c[1], ControlType::NewcomerState));
         EXPECT_EQ(At(c[1], 41), 0);
       }},
      {"SpeakRequestAnsweredYes", [](F& f) { f.BeChairman(); },
       [] {
         return Ctl(ControlType::SpeakRequest, [](ControlPacket& p) {
           SetName(p.nameA, "me");
           SetName(p.nameB, "bob");
         });
       },
       kRoomTest | kChairmanTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "request 0 bob"));
         EXPECT_TRUE(f.State().PendingSpeakRequests().empty());
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::SpeakReply));
         EXPECT_EQ(Name(c[0], 44), "bob");
       }},
      {"SpeakReplyOpensTheChosenMedia",
       [](F& f) {
         f.State().SetSpeakMedia({true, true, false, false});
       },
       [] { return Ctl(ControlType::SpeakReply, [](ControlPacket& p) { SetName(p.nameB, "me"); }); },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(f.State().IsSpeaking());
         EXPECT_TRUE(Has(f, "pane 160 用户: me(主讲)"));
         EXPECT_TRUE(Has(f, "system 您已经取得发言权，正在发言"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 2u);
         for (size_t i = 0; i < 2; ++i) {
           EXPECT_TRUE(IsType(c[i], ControlType::ChairmanVideoSync));
           EXPECT_EQ(Name(c[i], 44), "me");
           EXPECT_EQ(At(c[i], 41), 1);
         }
         EXPECT_EQ(At(c[0], 40), Medium::Audio);
         EXPECT_EQ(At(c[1], 40), Medium::Video);
       }},

      // --- Modes and parameters.
      {"ModeChangeToChairmanControl",
       {},
       [] { return Ctl(ControlType::ModeChange, [](ControlPacket& p) { p.p40 = 1; }); },
       kRoomTest,
       44,
       [](F& f) {
         EXPECT_EQ(f.State().ConferenceMode(), 1);
         EXPECT_TRUE(Has(f, "notice 现在的工作模式更改成主席控制模式"));
         EXPECT_TRUE(Has(f, "pane 161 主席模式"));
       }},
      {"ModeChangeUnknownKeepsTheMode", [](F& f) { f.State().SetConferenceMode(1); },
       [] { return Ctl(ControlType::ModeChange, [](ControlPacket& p) { p.p40 = 5; }); }, kRoomTest, 44,
       [](F& f) {
         EXPECT_EQ(f.State().ConferenceMode(), 1);
         EXPECT_TRUE(Has(f, "notice "));
       }},
      {"SilenceDetection",
       {},
       [] { return Ctl(ControlType::SilenceDetection, [](ControlPacket& p) { p.p40 = 10; }); },
       kRoomTest,
       44,
       [](F& f) {
         EXPECT_TRUE(f.State().VoiceDetection());
         EXPECT_TRUE(Has(f, "voice 1"));
         EXPECT_TRUE(Has(f, "system 会议室设置为静音检测模式"));
       }},
      {"MeetingParametersOfAMember",
       {},
       [] {
         MeetingParametersMessage m;
         m.control.room = kRoom;
         m.parameters.room = 3;
         m.parameters.controlMode = 1;
         m.parameters.recordMode = 1;
         m.parameters.soundMode = 113;
         m.parameters.msgMode = 0;
         return scripted::Image(m);
       },
       kNone,
       44,
       [](F& f) {
         const MeetingFlags fl = f.State().Flags();
         EXPECT_EQ(fl.messageSound, 3);
         EXPECT_EQ(fl.interactiveAnnotation, 1);
         EXPECT_TRUE(fl.recordingAllowed);
         EXPECT_FALSE(fl.messageBoxes);
         EXPECT_TRUE(f.State().VoiceDetection());
         EXPECT_EQ(f.State().ConferenceMode(), 1);
         EXPECT_TRUE(Has(f, "pane 161 主席模式"));
       }},
      {"MeetingParametersMessageBoxesFromTheWholeValue",
       [](F& f) {
         MeetingFlags fl;
         fl.messageBoxes = false;
         f.State().SetFlags(fl);
       },
       [] {
         MeetingParametersMessage m;
         m.control.room = kRoom;
         m.parameters.soundMode = 0;
         m.parameters.msgMode = 10;  // the ones digit 0, the value not 0
         return scripted::Image(m);
       },
       kNone, 44,
       [](F& f) { EXPECT_TRUE(f.State().Flags().messageBoxes) << "the boxes follow offset 16 != 0"; }},
      {"MeetingParametersOfTheChairman", [](F& f) { f.BeChairman(); },
       [] {
         MeetingParametersMessage m;
         m.parameters.controlMode = 0;
         m.parameters.soundMode = 10;
         return scripted::Image(m);
       },
       kNone, 44,
       [](F& f) {
         EXPECT_FALSE(f.State().VoiceDetection()) << "the chairman's own microphone is not gated";
         EXPECT_EQ(f.State().Flags().silenceDetection, 1);
         EXPECT_EQ(f.State().ConferenceMode(), 0);
       }},
      {"CloseAllSwitched",
       [](F& f) {
         f.BeChairman();
         f.AddMember("bob", {0, 1, 0, 0, 1, 1, 1, 0});
       },
       [] { return Ctl(ControlType::CloseAllSwitched); }, kNone, 44,
       [](F& f) {
         EXPECT_FALSE(f.State().IsChairman());
         EXPECT_EQ(f.State().FindMember("bob")->state, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 1, 1, 0}));
         auto audio = f.Sent(Port::Audio);
         ASSERT_EQ(audio.size(), 1u);
         EXPECT_TRUE(IsMedia(audio[0], MediaOp::Unsubscribe, MediaKind::Audio));
         auto screen = f.Sent(Port::Screen);
         ASSERT_EQ(screen.size(), 1u);
         EXPECT_TRUE(IsMedia(screen[0], MediaOp::Unsubscribe, MediaKind::Screen));
         EXPECT_TRUE(Has(f, "titles"));
         EXPECT_TRUE(Has(f, "pane 160 用户: me(观众)"));
       }},
      {"ResetRemoteVideosFromTheChairman",
       [](F& f) {
         AliceChairs(f);
         f.State().SetMemberByte("bob", MemberByte::Video, 1);
         f.State().BindVideoWindow(3, {"bob", true, false});
       },
       [] {
         return Ctl(ControlType::ResetRemoteVideos, [](ControlPacket& p) { SetName(p.nameB, "alice"); });
       },
       kSenderTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "close 3"));
         EXPECT_EQ(f.State().MemberByte("bob", MemberByte::Video), 0);
         auto video = f.Sent(Port::Video);
         ASSERT_EQ(video.size(), 1u);
         EXPECT_TRUE(IsMedia(video[0], MediaOp::Unsubscribe, MediaKind::Video));
         EXPECT_EQ(Name(video[0], 8), "bob");
       }},

      // --- Layout.
      {"ViewSyncFromTheChairman",
       [](F& f) {
         AliceChairs(f);
         f.h.effects.fullScreen = true;
       },
       [] {
         return Ctl(ControlType::ViewSync, [](ControlPacket& p) {
           p.p40 = 3;
           p.flagA = 10;
           SetName(p.nameB, "alice");
         });
       },
       kSenderTest, 44,
       [](F& f) {
         const auto l = f.h.effects.lines.All();
         const std::vector<std::string> want = {"restore", "notice 主席正在进行控制，退出全屏模式",
                                                "command 32816", "command 32819", "command 32808"};
         EXPECT_EQ(std::vector<std::string>(l.end() - 5, l.end()), want);
       }},
      {"ViewSyncAllPanesClosedChangesNoLayout", [](F& f) { AliceChairs(f); },
       [] {
         return Ctl(ControlType::ViewSync, [](ControlPacket& p) {
           p.p40 = 125;
           p.flagA = 0;
           SetName(p.nameB, "alice");
         });
       },
       kSenderTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "command 32814"));
         EXPECT_EQ(f.h.effects.lines.CountPrefix("command"), 1u);
       }},
      {"ViewSyncLayoutModel", [](F& f) { AliceChairs(f); },
       [] {
         return Ctl(ControlType::ViewSync, [](ControlPacket& p) {
           p.p40 = 105;
           p.flagA = 7;
           SetName(p.nameB, "alice");
         });
       },
       kSenderTest, 44, [](F& f) { EXPECT_TRUE(Has(f, "layout 105")); }},
      {"ViewSyncIgnoredByTheChairmanInControl",
       [](F& f) {
         AliceChairs(f);
         f.State().SetChairmanFlag(true);
         f.State().SetConferenceMode(1);
       },
       [] {
         return Ctl(ControlType::ViewSync, [](ControlPacket& p) {
           p.p40 = 3;
           SetName(p.nameB, "alice");
         });
       }},
      {"SubtitleControl",
       [](F& f) {
         AliceChairs(f);
         f.State().BindVideoWindow(4, {"bob", true, false});
       },
       [] {
         return Ctl(ControlType::SubtitleControl, [](ControlPacket& p) {
           SetName(p.nameA, "alice");
           SetName(p.nameB, "bob");
           p.p43 = 4;
           p.p41 = 1;
         });
       },
       kRoomTest | kSenderTest, 8,
       [](F& f) {
         EXPECT_TRUE(Has(f, "subtitle 4 bob 1"));
         EXPECT_TRUE(f.State().VideoWindow(4)->subtitle);
       }},
      {"PollingControl", [](F& f) { AliceChairs(f); },
       [] {
         return Ctl(ControlType::PollingControl, [](ControlPacket& p) {
           SetName(p.nameA, "alice");
           p.p43 = 2;
           p.p41 = 1;
           p.p40 = 5;
         });
       },
       kRoomTest | kSenderTest, 8,
       [](F& f) {
         EXPECT_EQ(f.State().PollingPosition(), 2);
         EXPECT_TRUE(f.h.window().IsTimerActive(MeetingDispatcher::kPollingTimer));
       }},
      {"RemotePtzControl",
       {},
       [] {
         return Ctl(ControlType::RemotePtzControl, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p43 = 7;
           p.p41 = 1;
           p.p40 = 2;
         });
       },
       kRoomTest,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "ptz 7 1 2")); }},
      {"RemotePtzControlForAnother",
       {},
       [] {
         return Ctl(ControlType::RemotePtzControl, [](ControlPacket& p) {
           SetName(p.nameB, "bob");
           p.p43 = 7;
           p.p41 = 1;
         });
       },
       kNone,
       44,
       [](F& f) { EXPECT_FALSE(SinkHas(f, "ptz")); }},
      {"VideoSlotSync", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::VideoSlotSync, [](ControlPacket& p) {
           SetName(p.nameB, "bob");
           p.p41 = 1;
           p.p43 = 4;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "video 4 bob"));
         EXPECT_EQ(f.State().MemberByte("bob", MemberByte::Video), 1);
         auto v = f.Sent(Port::Video);
         ASSERT_EQ(v.size(), 1u);
         EXPECT_TRUE(IsMedia(v[0], MediaOp::Subscribe, MediaKind::Video));
       }},
      {"VideoSlotSyncBeyondTheLastWindow", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::VideoSlotSync, [](ControlPacket& p) {
           SetName(p.nameB, "bob");
           p.p41 = 1;
           p.p43 = MeetingState::kMaxVideoWindows;
         });
       }},

      // --- Media switches.
      {"ChairmanVideoSyncOpensAudio", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::ChairmanVideoSync, [](ControlPacket& p) {
           SetName(p.nameB, "bob");
           p.p40 = Medium::Audio;
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_EQ(f.State().MemberByte("bob", MemberByte::Audio), 1);
         EXPECT_EQ(f.State().Subscriptions(Subscription::Audio), std::vector<std::string>{"bob"});
         auto a = f.Sent(Port::Audio);
         ASSERT_EQ(a.size(), 1u);
         EXPECT_TRUE(IsMedia(a[0], MediaOp::Subscribe, MediaKind::Audio));
         EXPECT_EQ(Name(a[0], 8), "bob");
       }},
      // The chairman's switch of the own camera reaches the device.
      {"ChairmanVideoSyncSwitchesTheOwnCameraOn",
       {},
       [] { return OwnCamera(ControlType::ChairmanVideoSync, 1); },
       kRoomTest,
       44,
       [](F& f) { ExpectOwnCamera(f, true); }},
      {"ChairmanVideoSyncSwitchesTheOwnCameraOff",
       {},
       [] { return OwnCamera(ControlType::ChairmanVideoSync, 0); },
       kRoomTest,
       44,
       [](F& f) { ExpectOwnCamera(f, false); }},
      // The own screen's switch sets and clears the sharer's sending flag.
      {"ChairmanVideoSyncOwnScreenStartsAndStopsSending", [](F& f) { f.AddMember("me"); },
       [] {
         return Ctl(ControlType::ChairmanVideoSync, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p40 = Medium::Screen;
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(f.State().OwnScreenShared());
         EXPECT_TRUE(SinkHas(f, "sending 1"));
         f.Feed(Ctl(ControlType::ChairmanVideoSync, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p40 = Medium::Screen;
           p.p41 = 0;
         }));
         EXPECT_TRUE(SinkHas(f, "sending 0"));
       }},
      {"ChairmanVideoSyncAnotherScreenStopsTheWatchedOne",
       [](F& f) {
         f.AddMember("alice", {0, 0, 0, 0, 1, 1, 1, 0});
         f.AddMember("bob");
         f.State().AddSubscription(Subscription::Screen, "alice");
       },
       [] {
         return Ctl(ControlType::ChairmanVideoSync, [](ControlPacket& p) {
           SetName(p.nameB, "bob");
           p.p40 = Medium::Screen;
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::MediaSendSwitch));
         EXPECT_EQ(Name(c[0], 44), "alice");
         EXPECT_EQ(At(c[0], 40), Medium::Screen);
         EXPECT_EQ(At(c[0], 41), 0);
         auto s = f.Sent(Port::Screen);
         ASSERT_EQ(s.size(), 2u);
         EXPECT_TRUE(IsMedia(s[0], MediaOp::Unsubscribe, MediaKind::Screen));
         EXPECT_EQ(Name(s[0], 8), "alice");
         EXPECT_TRUE(IsMedia(s[1], MediaOp::Subscribe, MediaKind::Screen));
         EXPECT_EQ(Name(s[1], 8), "bob");
         EXPECT_EQ(f.State().Subscriptions(Subscription::Screen), std::vector<std::string>{"bob"});
         EXPECT_EQ(f.State().MemberByte("alice", MemberByte::Screen), 0);
       }},
      {"NewcomerStateMarksTheChairman", [](F& f) { f.AddMember("alice"); },
       [] {
         return Ctl(ControlType::NewcomerState, [](ControlPacket& p) {
           SetName(p.nameA, "alice");
           p.p40 = Medium::Chairman;
           p.p41 = 1;
         });
       },
       kRoomTest, 44, [](F& f) { EXPECT_EQ(f.State().ChairmanName(), "alice"); }},
      {"NewcomerStateOwnVideoShowsLocally", [](F& f) { f.State().SetP2pVideo(true); },
       [] {
         return Ctl(ControlType::NewcomerState, [](ControlPacket& p) {
           SetName(p.nameA, "me");
           p.p40 = Medium::Video;
           p.p41 = 1;
           p.p43 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(f.State().CameraOn());
         EXPECT_TRUE(Has(f, "video 1 本地视频"));
         EXPECT_TRUE(f.Sent(Port::Video).empty()) << "the own video is not subscribed";
       }},
      {"NewcomerStateOfAnotherChairmanAsksTheServer",
       [](F& f) {
         f.BeChairman();
         f.AddMember("alice");
       },
       [] {
         return Ctl(ControlType::NewcomerState, [](ControlPacket& p) {
           SetName(p.nameA, "alice");
           p.p40 = Medium::Chairman;
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::OnlyOneChairman));
         EXPECT_EQ(At(c[0], 0), 0) << "the whole record zeroed";
         EXPECT_EQ(Name(c[0], 8), "alice");
       }},
      {"NewcomerStateOfItselfToAChairmanSendsNothing", [](F& f) { f.BeChairman(); },
       [] {
         return Ctl(ControlType::NewcomerState, [](ControlPacket& p) {
           SetName(p.nameA, "me");
           p.p40 = Medium::Chairman;
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         for (Port port : {Port::Control, Port::Audio, Port::Video, Port::Screen})
           EXPECT_TRUE(f.Sent(port).empty());
         EXPECT_TRUE(f.State().IsChairman());
       }},
      {"MediaSendSwitchOpensTheOwnMicrophone", [](F& f) { f.State().SetMicrophoneOn(false); },
       [] {
         return Ctl(ControlType::MediaSendSwitch, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p40 = Medium::Audio;
           p.p41 = 1;
         });
       },
       kRoomTest, 44, [](F& f) { EXPECT_TRUE(f.State().MicrophoneOn()); }},
      {"MediaSendSwitchOpensTheOwnCamera",
       {},
       [] { return OwnCamera(ControlType::MediaSendSwitch, 1); },
       kRoomTest,
       44,
       [](F& f) { ExpectOwnCamera(f, true); }},
      {"MediaSendSwitchOffChangesNothing", [](F& f) { f.State().SetMicrophoneOn(false); },
       [] {
         return Ctl(ControlType::MediaSendSwitch, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p40 = Medium::Audio;
         });
       }},
      {"MediaSendSwitchScreenStartsTheOwnSharing",
       {},
       [] {
         return Ctl(ControlType::MediaSendSwitch, [](ControlPacket& p) {
           SetName(p.nameB, "me");
           p.p40 = Medium::Screen;
           p.p41 = 1;
         });
       },
       kRoomTest,
       44,
       [](F& f) {
         EXPECT_TRUE(f.State().OwnScreenShared());
         EXPECT_TRUE(Has(f, "sharing 状态：正在共享本机的屏幕"));
       }},
      {"OwnVideoRequestOpensTheNextWindow", [](F& f) { f.AddMember("bob"); },
       [] {
         return Ctl(ControlType::OwnVideoRequest, [](ControlPacket& p) {
           SetName(p.nameA, "bob");
           p.p41 = 1;
         });
       },
       kRoomTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "video 0 bob"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::MediaSendSwitch));
         EXPECT_EQ(At(c[0], 40), Medium::Video);
         EXPECT_EQ(At(c[0], 41), 1);
       }},
      {"ScreenShareRequestAnsweredYes", [](F& f) { f.BeChairman(); },
       [] { return Ctl(ControlType::ScreenShareRequest, [](ControlPacket& p) { SetName(p.nameB, "bob"); }); },
       kRoomTest | kChairmanTest, 44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "ask 用户bob 请求屏幕共享，是否同意其屏幕共享？"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::ScreenShareReply));
         EXPECT_EQ(Name(c[0], 44), "bob");
       }},
      {"ScreenShareReplyAnnouncesTheOwnScreen",
       {},
       [] { return Ctl(ControlType::ScreenShareReply); },
       kRoomTest,
       44,
       [](F& f) {
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::ChairmanVideoSync));
         EXPECT_EQ(At(c[0], 40), Medium::Screen);
         EXPECT_EQ(Name(c[0], 44), "me");
       }},
      {"RemoveUserEndsTheProgramASecondLater",
       {},
       [] { return Ctl(ControlType::RemoveUser); },
       kNone,
       44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "notice 您已经被主席请出了会议室"));
         EXPECT_FALSE(Has(f, "forced close")) << "not at once";
         EXPECT_TRUE(f.h.effects.lines.Wait("forced close", 5s));
       }},

      // --- Content and administration.
      {"ChatLineWithItsFormat",
       {},
       [] {
         ChatPacket c;
         SetName(c.control.nameA, "bob");
         c.format = chatformat::Make(
             chatformat::kMaskBold | chatformat::kMaskSize | chatformat::kMaskColour | chatformat::kMaskFace,
             chatformat::kMaskBold, 240, 0xFF, "黑体");
         return WithText(c, "hello");
       },
       kNone,
       44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "chat bob|hello|bold,黑体,240,255"));
         EXPECT_TRUE(f.h.effects.lines.WaitPrefix("notice bob  ", 0ms));
       },
       137},
      {"ChatLineWithABadFormatTakesTheDefault",
       {},
       [] {
         ChatPacket c;
         SetName(c.control.nameA, "bob");
         c.format.cbSize = 1000;
         c.format.dwMask = 0xFFFFFFFF;
         c.format.yHeight = 1 << 30;
         std::memset(c.format.szFaceName, 'A', sizeof c.format.szFaceName);
         return WithText(c, "hi");
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "chat bob|hi|宋体,200,0")); },
       137},
      {"AdminListOfUsersFillsBothLists",
       {},
       [] {
         return WithXml(
             ControlType::AdminMessage, 3,
             "<ConferenceManager><UserManagerMessage userID=\"1\" userName=\"甲\" deptID=\"1\"/>"
             "<UserManagerMessage userID=\"2\" userName=\"乙\" deptID=\"2\"/></ConferenceManager>");
       },
       kNone,
       44,
       [](F& f) {
         const AdminLists l = f.State().Lists();
         ASSERT_EQ(l.users.size(), 2u);
         EXPECT_EQ(l.users, l.allUsers);
         EXPECT_EQ(l.users[1].userName, "乙");
       },
       76},
      {"AdminUpdateOfAnUnknownUserChangesNothing",
       [](F& f) {
         UserRecord stored;
         stored.userID = "1";
         stored.userName = "甲";
         f.State().UpdateLists([&](AdminLists& l) { l.users.push_back(stored); });
       },
       [] {
         return WithXml(
             ControlType::AdminMessage, 2,
             "<ConferenceManager><UserManagerMessage userID=\"9\" userName=\"丙\"/></ConferenceManager>");
       },
       kNone, 44,
       [](F& f) {
         const AdminLists l = f.State().Lists();
         ASSERT_EQ(l.users.size(), 1u);
         EXPECT_EQ(l.users[0].userName, "甲");
         EXPECT_FALSE(l.usersChanged);
       },
       76},
      {"AdminPasswordChanged",
       {},
       [] { return WithXml(ControlType::AdminMessage, 19, "", 1); },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "message 提示 登录密码修改成功，请注意保存本用户的登陆密码")); },
       76},
      {"AdminDepartmentOfAManager",
       {},
       [] {
         ControlPacket p(ControlType::AdminMessage);
         p.p43 = 20;
         p.value = 6;
         return scripted::Image(p);
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "admin 20 6")); }},
      {"VoteList",
       {},
       [] {
         return WithXml(
             ControlType::VoteControl, 3,
             "<Vote><VoteMessage id=\"4\" MSG=\"午饭\"><voteNode id=\"1\" voteID=\"4\" name=\"面\"/>"
             "</VoteMessage></Vote>");
       },
       kNone,
       44,
       [](F& f) {
         const AdminLists l = f.State().Lists();
         ASSERT_EQ(l.votes.size(), 1u);
         EXPECT_EQ(l.votes[0].MSG, "午饭");
         ASSERT_EQ(l.votes[0].options.size(), 1u);
       },
       76},
      {"VoteAlreadyCast",
       {},
       [] { return WithXml(ControlType::VoteControl, 6, ""); },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "message 提示 您已经投票，不能再投票")); },
       76},
      {"RoomContent",
       {},
       [] {
         return WithXml(ControlType::RoomContent, 0,
                        "<ConfContent><ConfContentNode roomName=\"一号\" content=\"议程\"/></ConfContent>");
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "room settings 一号")); },
       76},
      {"NoteRequest",
       {},
       [] {
         return WithXml(ControlType::NoteRequest, 0,
                        "<Note><NoteNode roomID=\"3\" userName=\"me\" content=\"记\"/></Note>");
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "note 记")); },
       76},
      {"InstantNoticeTrimmedAndKept",
       {},
       [] {
         InstantNoticePacket n;
         n.duration = 30;
         n.speed = 2;
         const std::string text = CZqKernel_String::UTF82Ansi("  通知 \r\n");
         return WithPayload(n, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
       },
       kNone,
       44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "instant 通知"));
         EXPECT_EQ(f.State().LastNotice().duration, 30);
       },
       96},
      {"SignInNoticeAnsweredYes",
       {},
       [] { return Ctl(ControlType::SignInNotice, [](ControlPacket& p) { SetName(p.nameA, "alice"); }); },
       kNone,
       44,
       [](F& f) {
         EXPECT_TRUE(Has(f, "request 2 alice"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_TRUE(IsType(c[0], ControlType::SignInReply));
         EXPECT_EQ(Name(c[0], 8), "alice");
         EXPECT_EQ(Name(c[0], 44), "me");
       }},
      {"SignInReplyAddsTheSigner",
       {},
       [] { return Ctl(ControlType::SignInReply, [](ControlPacket& p) { SetName(p.nameB, "bob"); }); },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "signer bob")); }},
      {"WaitingListEntry",
       {},
       [] {
         return Ctl(ControlType::WaitingListQuery, [](ControlPacket& p) {
           SetName(p.nameA, "carol");
           p.p41 = 1;
         });
       },
       kNone,
       44,
       [](F& f) {
         EXPECT_EQ(f.State().WaitingList(), (std::vector<WaitingEntry>{{"carol", kRoom}}));
       }},
      {"WaitingListEnd",
       {},
       [] { return Ctl(ControlType::WaitingListQuery); },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(Has(f, "waiting ready")); }},
      {"RemoteVideoSettingsRequest",
       {},
       [] {
         return Ctl(ControlType::RemoteVideoSettingsRequest,
                    [](ControlPacket& p) { SetName(p.nameA, "alice"); });
       },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "settings requested 1 alice")); }},
      {"RemoteAudioSettingsApply",
       {},
       [] { return WithXml(ControlType::RemoteAudioSettingsApply, 0, "<x/>"); },
       kNone,
       44,
       [](F& f) { EXPECT_TRUE(SinkHas(f, "settings apply 0")); },
       76},

      // --- Remote desktop.
      {"RemoteControlRequestGranted",
       {},
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           SetName(p.nameA, "bob");
           SetName(p.nameB, "me");
         });
       },
       kNone,
       44,
       [](F& f) {
         EXPECT_EQ(f.State().DesktopController(), "bob");
         EXPECT_TRUE(Has(f, "system bob 已经远程控制您的桌面"));
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_EQ(At(c[0], 43), RemoteControlPhase::Granted);
         EXPECT_EQ(Name(c[0], 8), "bob");
       }},
      {"RemoteControlRequestWhileControlledIsBusy", [](F& f) { f.State().SetDesktopController("alice"); },
       [] { return Ctl(ControlType::RemoteControl, [](ControlPacket& p) { SetName(p.nameA, "bob"); }); },
       kNone, 44,
       [](F& f) {
         EXPECT_FALSE(f.h.effects.lines.WaitPrefix("ask", 0ms)) << "the user is not asked";
         auto c = f.Sent(Port::Control);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_EQ(At(c[0], 43), RemoteControlPhase::Busy);
         EXPECT_EQ(f.State().DesktopController(), "alice");
       }},
      {"RemoteControlGrantedAtTheRequester", [](F& f) { f.State().SetPendingControlRequest("bob"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Granted;
           SetName(p.nameA, "me");
           SetName(p.nameB, "bob");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().ControlledUser(), "bob");
         EXPECT_EQ(f.State().PendingControlRequest(), "");
         EXPECT_TRUE(Has(f, "controlling bob"));
       }},
      // A grant this client did not ask for, or from another sharer, is not taken.
      {"RemoteControlGrantNotAskedFor", [](F& f) { f.State().SetPendingControlRequest("carol"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Granted;
           SetName(p.nameA, "me");
           SetName(p.nameB, "bob");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().ControlledUser(), "");
         EXPECT_EQ(f.State().PendingControlRequest(), "carol");
         EXPECT_FALSE(Has(f, "controlling bob"));
       }},
      {"RemoteControlRefusalOfTheOwnRequest", [](F& f) { f.State().SetPendingControlRequest("bob"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Refused;
           SetName(p.nameA, "me");
           SetName(p.nameB, "bob");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().PendingControlRequest(), "");
         EXPECT_TRUE(Has(f, "system 对方不同意您进行远程控制"));
       }},
      {"RemoteControlEnded", [](F& f) { f.State().SetDesktopController("alice"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Ended;
           SetName(p.nameA, "alice");
           SetName(p.nameB, "me");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().DesktopController(), "");
         EXPECT_TRUE(Has(f, "system 对方退出远程控制"));
         EXPECT_TRUE(SinkHas(f, "control ended"));
       }},
      // Only the controller's own end counts.
      {"RemoteControlEndedByAnother", [](F& f) { f.State().SetDesktopController("alice"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Ended;
           SetName(p.nameA, "carol");
           SetName(p.nameB, "me");
         });
       },
       kNone, 44, [](F& f) { EXPECT_EQ(f.State().DesktopController(), "alice"); }},
      {"RemoteControlEndedByTheSharer", [](F& f) { f.State().SetControlledUser("bob"); },
       [] {
         return Ctl(ControlType::RemoteControl, [](ControlPacket& p) {
           p.p43 = RemoteControlPhase::Ended;
           SetName(p.nameA, "me");
           SetName(p.nameB, "bob");
         });
       },
       kNone, 44,
       [](F& f) {
         EXPECT_EQ(f.State().ControlledUser(), "");
         EXPECT_TRUE(Has(f, "controlling "));
       }},
      {"RemoteInputWhileControlled", [](F& f) { f.State().SetDesktopController("alice"); },
       [] {
         InputEventPacket e;
         std::strcpy(e.event, "move 10 20");
         return scripted::Image(e);
       },
       kNone, 44, [](F& f) { EXPECT_TRUE(SinkHas(f, "input move 10 20")); }},
      {"RemoteInputWhileNotControlledIsDropped",
       {},
       [] {
         InputEventPacket e;
         std::strcpy(e.event, "click");
         return scripted::Image(e);
       }},
  };
  return cases;
}

class Dispatch : public MeetingFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  // The record changes nothing anyone sees.
  void Quiet(const Blob& record, const char* variant) {
    SCOPED_TRACE(variant);
    const std::string before = Snapshot(*this);
    const size_t lines = h.effects.lines.All().size(), sunk = sinks.lines.All().size();
    Feed(record);
    EXPECT_EQ(Snapshot(*this), before);
    EXPECT_EQ(h.effects.lines.All().size(), lines);
    EXPECT_EQ(sinks.lines.All().size(), sunk);
    for (Port port : {Port::Control, Port::Audio, Port::Video, Port::Screen}) EXPECT_TRUE(Sent(port).empty());
  }
};

TEST_P(Dispatch, Record) {
  const ControlCase& c = Cases()[GetParam()];
  if (c.arrange) c.arrange(*this);
  const Blob record = c.record();
  const size_t need = c.need ? c.need : record.size();
  ASSERT_LE(need, record.size());
  Quiet(Blob(record.begin(), record.begin() + need - 1), "one byte short");
  if (c.checks & kRoomTest) {
    Blob other = record;
    other[42] = kRoom + 1;
    Quiet(other, "another room");
  }
  if (c.checks & kChairmanTest) {
    State().SetChairmanFlag(false);
    Quiet(record, "not chairman");
    State().SetChairmanFlag(true);
  }
  if (c.checks & kSenderTest) {
    Blob forged = record;
    SetNameField(forged, c.senderOffset, "bob");
    Quiet(forged, "a sender who is not the chairman");
  }
  if (!c.expect) {
    Quiet(record, "as given");
    return;
  }
  Feed(record);
  c.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Types, Dispatch, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return Cases()[info.param].name;
                         });

// --- Sequences --------------------------------------------------------------

TEST_F(MeetingFixture, ASecondSpeakRequestWhileOneWaitsAsksOnce) {
  BeChairman();
  h.effects.answer.reset();
  const Blob r = Ctl(ControlType::SpeakRequest, [](ControlPacket& p) { SetName(p.nameB, "bob"); });
  Feed(r);
  Feed(r);
  EXPECT_EQ(h.effects.lines.CountPrefix("request 0 bob"), 1u);
  EXPECT_EQ(State().PendingSpeakRequests(), std::vector<std::string>{"bob"});
  OnWindow([&] { EXPECT_TRUE(h.effects.AnswerPending(false)); });
  EXPECT_TRUE(State().PendingSpeakRequests().empty());
  EXPECT_TRUE(Sent(Port::Control).empty()) << "a refusal sends nothing";
}

TEST_F(MeetingFixture, AWaitingNameIsListedOnce) {
  const Blob r = Ctl(ControlType::WaitingListQuery, [](ControlPacket& p) {
    SetName(p.nameA, "carol");
    p.p41 = 1;
  });
  Feed(r);
  Feed(r);
  EXPECT_EQ(State().WaitingList().size(), 1u);
  // The answers go out in order; the list empties and is asked again.
  OnWindow([&] { Dispatcher().AnswerWaiting({"carol", "dave"}, true); });
  EXPECT_TRUE(State().WaitingList().empty());
  const auto c = Sent(Port::Control);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(Name(c[0], 8), "carol");
  EXPECT_EQ(Name(c[1], 8), "dave");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(IsControl(c[i], ControlType::WaitingRoomAnswer));
    EXPECT_EQ(At(c[i], 41), 1);
    EXPECT_EQ(At(c[i], 42), 0);
  }
  EXPECT_TRUE(IsControl(c[2], ControlType::WaitingListQuery));
  EXPECT_EQ(At(c[2], 41), 1);
  EXPECT_EQ(Name(c[2], 8), "me");
}

TEST_F(MeetingFixture, TwoWindowsOfOneMemberDropTheSubscriptionWithTheLast) {
  AddMember("bob");
  for (uint8_t slot : {3, 4})
    Feed(Ctl(ControlType::ChairmanVideoSync, [&](ControlPacket& p) {
      SetName(p.nameB, "bob");
      p.p40 = Medium::Video;
      p.p41 = 1;
      p.p43 = slot;
    }));
  EXPECT_EQ(State().VideoWindowsOf("bob"), (std::vector<int>{3, 4}));
  EXPECT_EQ(State().Subscriptions(Subscription::Video), std::vector<std::string>{"bob"});
  Sent(Port::Video);
  OnWindow([&] { Dispatcher().OpenUserVideo(3, MeetingDispatcher::kCloseVideo); });
  EXPECT_TRUE(Sent(Port::Video).empty()) << "another window still shows bob";
  OnWindow([&] { Dispatcher().OpenUserVideo(4, MeetingDispatcher::kCloseVideo); });
  const auto v = Sent(Port::Video);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(IsMedia(v[0], MediaOp::Unsubscribe, MediaKind::Video));
  EXPECT_EQ(State().MemberByte("bob", MemberByte::Video), 0);
}

// The screen viewer's picture-in-picture square: the sharer is asked to
// send his camera and it is subscribed; closed, both end unless a pane
// still shows him. The own name opens nothing.
TEST_F(MeetingFixture, ThePictureInPictureShowsTheSharersCameraWhileItIsOpen) {
  AddMember("bob");
  auto switches = [&](uint8_t on) {
    size_t n = 0;
    for (const Blob& r : Sent(Port::Control))
      n += IsControl(r, ControlType::MediaSendSwitch) && NameAt(r, 44) == "bob" &&
           At(r, 40) == Medium::Video && At(r, 41) == on;
    return n;
  };
  Sent(Port::Control);
  Sent(Port::Video);
  OnWindow([&] { Dispatcher().OpenPipVideo(kOwn); });
  EXPECT_FALSE(State().VideoWindow(MeetingState::kPipWindow));
  EXPECT_TRUE(Sent(Port::Video).empty());

  OnWindow([&] { Dispatcher().OpenPipVideo("bob"); });
  EXPECT_EQ(switches(1), 1u);
  auto v = Sent(Port::Video);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(IsMedia(v[0], MediaOp::Subscribe, MediaKind::Video));
  EXPECT_EQ(State().VideoWindowsOf("bob"), std::vector<int>{MeetingState::kPipWindow});
  EXPECT_EQ(State().DecodingWindowsOf("bob"), std::vector<int>{MeetingState::kPipWindow});
  EXPECT_EQ(State().MemberByte("bob", MemberByte::Video), 1);
  EXPECT_TRUE(h.effects.lines.Wait("video 28 bob"));

  // A pane shows bob too: closing the square keeps his stream.
  Feed(Ctl(ControlType::ChairmanVideoSync, [&](ControlPacket& p) {
    SetName(p.nameB, "bob");
    p.p40 = Medium::Video;
    p.p41 = 1;
    p.p43 = 3;
  }));
  Sent(Port::Control);
  Sent(Port::Video);
  OnWindow([&] { Dispatcher().ClosePipVideo(); });
  EXPECT_TRUE(h.effects.lines.Wait("close 28"));
  EXPECT_TRUE(Sent(Port::Video).empty()) << "the pane still shows bob";
  EXPECT_EQ(switches(0), 0u);
  EXPECT_EQ(State().MemberByte("bob", MemberByte::Video), 1);

  // Alone, the square's closing ends his stream and his sending.
  OnWindow([&] {
    Dispatcher().OpenUserVideo(3, MeetingDispatcher::kCloseVideo);
    Dispatcher().OpenPipVideo("bob");
  });
  Sent(Port::Control);
  Sent(Port::Video);
  OnWindow([&] { Dispatcher().ClosePipVideo(); });
  v = Sent(Port::Video);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(IsMedia(v[0], MediaOp::Unsubscribe, MediaKind::Video));
  EXPECT_EQ(switches(0), 1u);
  EXPECT_EQ(State().MemberByte("bob", MemberByte::Video), 0);
  EXPECT_FALSE(State().VideoWindow(MeetingState::kPipWindow));
}

// Split-screen synchronisation opens videos in the video view's panes in
// turn, wrapping after the last, and never in a small window, even while
// the small panes are open.
TEST_F(MeetingFixture, SplitPaneVideosGoToTheViewsPanesInTurn) {
  for (const char* name : {"bob", "carol", "dave"}) AddMember(name);
  State().SetSmallVideoOpen(true);
  State().SetVideoPaneCount(2);
  OnWindow([&] {
    for (const char* name : {"bob", "carol"}) Dispatcher().OpenUserVideoInNextSplitPane(name);
  });
  EXPECT_EQ(State().VideoWindowsOf("bob"), std::vector<int>{3});
  EXPECT_EQ(State().VideoWindowsOf("carol"), std::vector<int>{4});
  OnWindow([&] { Dispatcher().OpenUserVideoInNextSplitPane("dave"); });
  EXPECT_EQ(State().VideoWindowsOf("dave"), std::vector<int>{3}) << "the third wraps to the first pane";
  for (int small = 0; small < MeetingState::kSmallWindows; ++small) EXPECT_FALSE(State().VideoWindow(small));
  EXPECT_EQ(State().NextVideoWindowSlot(), 3);
}

TEST_F(MeetingFixture, AnswersAfterTheCoreEndedDoNothing) {
  BeChairman();
  h.effects.answer.reset();
  Feed(Ctl(ControlType::ChairmanRequest, [](ControlPacket& p) { SetName(p.nameB, "bob"); }));
  ASSERT_TRUE(h.effects.lines.Has("request 1 bob"));
  OnWindow([&] { h.core().Shutdown(); });
  OnWindow([&] { EXPECT_TRUE(h.effects.AnswerPending(true)); });
  EXPECT_TRUE(State().IsChairman()) << "a late answer hands nothing over";
}

TEST(MemberOrder, ByTheValueOfTheFirstTwoCharactersNewcomersFirst) {
  struct Case {
    const char* name;
    int value;
  };
  for (const Case c : {Case{"07x", 7}, Case{"12ab", 12}, Case{"3a", 3}, Case{"ab", 0}, Case{"1", 1},
                       Case{"", 0}, Case{"张三", 0}})
    EXPECT_EQ(UserNumberPrefix(c.name), c.value) << c.name;
  MeetingState s;
  for (const char* n : {"10a", "02b", "ab", "10c", "cd"}) EXPECT_TRUE(s.InsertMember({n, {}}));
  EXPECT_FALSE(s.InsertMember({"ab", {}})) << "listed once";
  std::string order;
  for (const auto& e : s.Members()) order += e.name + " ";
  EXPECT_EQ(order, "cd ab 02b 10c 10a ");
}

TEST(UserNumbers, SetReplacesAndFindByNumber) {
  MeetingState s;
  s.SetUserId("bob", 3);
  s.SetUserId("bob", 4);
  std::string name;
  EXPECT_FALSE(s.FindUserNameById(3, name));
  ASSERT_TRUE(s.FindUserNameById(4, name));
  EXPECT_EQ(name, "bob");
}

}  // namespace
