// The member list's click logic as tables: each column for the chairman
// and a member, room-wide video on and off, one screen and one document at
// a time, no camera or microphone, the chairman-control refusal; the cell
// images, the caption and the column widths.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/MemberListRules.h"

namespace {

using memberlist::Action;
using A = Action;

UserListEntry Row(std::string name, std::array<uint8_t, 8> state) { return {std::move(name), state}; }

std::vector<UserListEntry> Rows() {
  return {Row("me", {1, 0, 0, 0, 0, 1, 1, 0}), Row("ann", {0, 0, 0, 0, 0, 1, 1, 0}),
          Row("bob", {0, 0, 0, 0, 0, 0, 0, 0}), Row("cat", {0, 1, 1, 1, 1, 1, 1, 0})};
}

TEST(MemberListClick, EachColumnForChairmanAndMember) {
  struct Case {
    const char* what;
    size_t row;
    int column;
    memberlist::ClickContext ctx;
    std::vector<Action> actions;
    uint8_t after;  // the clicked byte afterwards
  };
  const memberlist::ClickContext member{false, 0, true, false, false, "me"};
  const memberlist::ClickContext chair{true, 1, true, false, false, "me"};
  memberlist::ClickContext chairNoSync = chair;
  chairNoSync.autoVideoSync = false;
  memberlist::ClickContext memberSplit = member;
  memberSplit.splitSyncByChairman = true;
  memberlist::ClickContext memberSmall = member;
  memberSmall.smallVideoOpen = true;
  const std::vector<Case> cases = {
      {"member audio on", 1, 1, member, {{A::SwitchRecord, "ann", 1, 1}, {A::AudioSubscribe, "ann"}}, 1},
      {"member audio off", 3, 1, member, {{A::SwitchRecord, "cat", 1, 0}, {A::AudioUnsubscribe, "cat"}}, 0},
      {"chairman audio: the room record only", 1, 1, chair, {{A::RoomRecord, "ann", 1, 1}}, 1},
      {"member video on",
       1,
       2,
       member,
       {{A::FindFreeVideoWindow, "ann"},
        {A::OpenVideoInNextWindow, "ann"},
        {A::SwitchRecord, "ann", 2, 1},
        {A::ActivateVideoView, "ann"}},
       1},
      {"member video on, small windows open",
       1,
       2,
       memberSmall,
       {{A::FindFreeVideoWindow, "ann"}, {A::OpenVideoInNextWindow, "ann"}, {A::SwitchRecord, "ann", 2, 1}},
       1},
      {"member video on in split sharing",
       1,
       2,
       memberSplit,
       {{A::FindFreeVideoWindow, "ann"},
        {A::OpenVideoInNextSplitPane, "ann"},
        {A::SwitchRecord, "ann", 2, 1},
        {A::ActivateVideoView, "ann"}},
       1},
      {"member video off",
       3,
       2,
       member,
       {{A::CloseVideo, "cat"}, {A::SwitchRecord, "cat", 2, 0}, {A::VideoUnsubscribe, "cat"}},
       0},
      {"chairman video room-wide",
       1,
       2,
       chair,
       {{A::FindFreeVideoWindow, "ann"},
        {A::RoomRecord, "ann", 2, 1},
        {A::AdvanceVideoCursor, "ann"},
        {A::ActivateVideoView, "ann"}},
       1},
      {"chairman video off room-wide", 3, 2, chair, {{A::RoomRecord, "cat", 2, 0}}, 0},
      {"chairman without sync acts as a member",
       3,
       2,
       chairNoSync,
       {{A::CloseVideo, "cat"}, {A::SwitchRecord, "cat", 2, 0}, {A::VideoUnsubscribe, "cat"}},
       0},
      {"no camera", 2, 2, member, {}, 0},
      {"no microphone", 2, 1, member, {}, 0},
      {"role column", 1, 0, member, {}, 0},
      {"row outside", 9, 1, member, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rows = Rows();
    memberlist::Subscriptions subs;
    subs.audio = {"cat", "cat"};
    subs.video = {"cat"};
    const memberlist::ClickResult r = memberlist::Click(rows, c.row, c.column, c.ctx, subs);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.actions, c.actions);
    if (c.row >= rows.size()) continue;
    EXPECT_EQ(rows[c.row].state[c.column], c.after);
    if (c.column == 1) {
      const bool held = std::count(subs.audio.begin(), subs.audio.end(), rows[c.row].name) > 0;
      EXPECT_EQ(held, c.after == 1);
    }
    if (c.column == 2) {
      EXPECT_EQ(subs.video.count(rows[c.row].name) == 1, c.after == 1);
    }
  }
}

TEST(MemberListClick, OneScreenAndOneDocumentAtATime) {
  for (int column : {3, 4}) {
    for (bool chairman : {false, true}) {
      SCOPED_TRACE(std::to_string(column) + (chairman ? " chairman" : " member"));
      auto rows = Rows();  // cat's screen and document are taken
      memberlist::Subscriptions subs;
      (column == 3 ? subs.share : subs.screen) = {"cat"};
      const memberlist::ClickContext ctx{chairman, 0, true, false, false, "me"};
      const memberlist::ClickResult r = memberlist::Click(rows, 1, column, ctx, subs);
      const A::Kind on = column == 3 ? A::ShareSubscribe : A::WatchScreen;
      const A::Kind off = column == 3 ? A::ShareUnsubscribe : A::StopWatchingScreen;
      std::vector<Action> expected;
      if (chairman)
        expected = {{A::RoomRecord, "cat", column, 0}};
      else
        expected = {{A::SwitchRecord, "cat", column, 0}, {off, "cat"}};
      if (column == 3) expected.push_back({A::HidePageImage, "cat"});
      if (chairman) {
        expected.push_back({A::RoomRecord, "ann", column, 1});
      } else {
        expected.push_back({A::SwitchRecord, "ann", column, 1});
        expected.push_back({on, "ann"});
        if (column == 3) expected.push_back({A::HidePageImage, "ann"});
      }
      EXPECT_EQ(r.actions, expected);
      EXPECT_EQ(rows[3].state[column], 0);  // cat's icon turns to the struck image
      EXPECT_EQ(rows[1].state[column], 1);
      EXPECT_EQ((column == 3 ? subs.share : subs.screen), std::set<std::string>{"ann"});
      EXPECT_EQ(r.redraw, (std::vector<size_t>{1, 3}));
    }
  }
}

TEST(MemberListClick, ChairmanControlRefusesMembersAndChangesNothing) {
  auto rows = Rows();
  memberlist::Subscriptions subs;
  const memberlist::ClickResult r = memberlist::Click(rows, 1, 1, {false, 1, true, false, false, "me"}, subs);
  EXPECT_TRUE(r.refused);
  EXPECT_TRUE(r.actions.empty());
  EXPECT_EQ(rows[1].state[1], 0);
  EXPECT_TRUE(subs.audio.empty());
}

// In chairman-control mode a member who holds the floor may switch his own
// microphone and camera (the server takes his 6 then); nothing else.
TEST(MemberListClick, ChairmanControlLetsTheFloorsHolderSwitchHisOwnMedia) {
  memberlist::ClickContext holder{false, 1, true, false, true, "me"};
  holder.speaking = true;
  struct Case {
    size_t row;
    int column;
    bool refused;
    std::vector<Action> actions;
  } cases[] = {
      {0, 1, false, {{A::RoomRecord, "me", 1, 1}}},
      {0, 2, false, {{A::FindFreeVideoWindow, "me"}, {A::RoomRecord, "me", 2, 1}}},
      {1, 1, true, {}},  // another member's stream
      {0, 3, true, {}},  // the own documents are not media of the floor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column));
    auto rows = Rows();
    memberlist::Subscriptions subs;
    const memberlist::ClickResult r = memberlist::Click(rows, c.row, c.column, holder, subs);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(r.actions, c.actions);
    EXPECT_EQ(rows[c.row].state[static_cast<size_t>(c.column)], 0) << "the answer sets the cell";
  }
}

TEST(MemberList, CellImagesCaptionAndWidths) {
  const UserListEntry noDevices = Row("x", {2, 1, 1, 1, 1, 0, 0, 1});
  const UserListEntry all = Row("y", {1, 1, 0, 1, 0, 1, 1, 0});
  const int none = memberlist::kNoImage;
  const std::vector<int> a = {2, none, none, none, 1}, b = {1, 1, 0, 1, 0};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(memberlist::CellImage(noDevices, c), a[c]) << c;
    EXPECT_EQ(memberlist::CellImage(all, c), b[c]) << c;
  }
  EXPECT_EQ(memberlist::PaneCaption(3), "用户信息( 人数:3人)");
  EXPECT_EQ(memberlist::NameCellText("ann"), "ann" + std::string(68, '.'));
  struct W {
    int w, h, dpi, name;
  };
  for (const W& w : {W{1920, 1080, 96, 120}, W{1280, 1024, 96, 120}, W{3840, 2160, 96, 320},
                     W{1600, 1200, 96, int(1600 * 0.10416666666666667 * (1.77 / (1600.0f / 1200.0f))) - 80},
                     W{1920, 1080, 192, 400 - 160}}) {
    EXPECT_EQ(memberlist::NameColumnWidth(w.w, w.h, w.dpi), w.name) << w.w << "x" << w.h << "@" << w.dpi;
  }
  EXPECT_EQ(memberlist::IconColumnWidth(144), 27);
}

}  // namespace
