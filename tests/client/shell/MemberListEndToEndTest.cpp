// The member list and the own-media panel of two running clients under
// Xvfb against a real DIZ in this test's network namespace: a chairman and
// a member, each the program's start-up in a child process of this binary
// (ChildClient.h), driven by QTest on their windows. Both lists show both
// members with their images and the caption; the chairman's click on the
// member's audio cell switches it in both lists; the member's microphone
// icon off empties that cell in the chairman's list. The windows are
// grabbed under build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDockWidget>
#include <QLabel>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "ChildClient.h"
#include "FrameFixture.h"
#include "MeetingChildCommands.h"
#include "client/controls/CQuickList.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CUserListView.h"
#include "common/util/CIniFile.h"
#include "support/BuildPath.h"
#include "support/ServerProcess.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kMemberPart = "--member-list-client";

// The child's commands.
std::vector<std::string> Run(CVideoConferenceApp& app, const std::vector<std::string>& f) {
  if (auto common = MainWindowCommand(app, f)) return *common;
  const std::string& c = f[0];
  CVideoConferenceMainFrame* frame = app.MainFrame();
  if (!frame || !frame->UserListView()) return {"no window"};
  CUserListDlg* list = frame->UserListView()->Dialog();
  const auto members = frame->Core().State().Members();
  auto rowOf = [&](const std::string& name) {
    for (size_t i = 0; i < members.size(); ++i)
      if (members[i].name == name) return static_cast<int>(i);
    return -1;
  };
  if (auto meeting = MeetingWindowCommand(*frame, f)) return *meeting;
  if (c == "caption")
    return {frame->Pane(CVideoConferenceMainFrame::kUserInfoPane)->windowTitle().toStdString()};
  if (c == "images" && f.size() == 2) {
    // What the five cells of the member's row show, as drawn.
    const int row = rowOf(f[1]);
    if (row < 0) return {"absent"};
    std::string images;
    for (int column = 0; column < 5; ++column) {
      const CQuickListItemInfo info = list->List()->GetCellInfo(row, column);
      images += std::to_string(info.imageIndex);
    }
    return {images};
  }
  if (c == "microphone") {
    QTest::mouseClick(frame->UserControlView()->Dialog()->findChild<QLabel*>("1086"), Qt::LeftButton);
    return {std::to_string(frame->UserControlView()->Dialog()->MicrophoneIcon())};
  }
  return {"unknown"};
}

struct Driver {
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter&)
      : commands([&app](const std::vector<std::string>& f) { return Run(app, f); }) {}
  LineCommands commands;
};

class MemberListEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        StartRoomServer(server.path(), diz, {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}}));
    if (IsSkipped()) return;
    std::filesystem::create_directories(ARTIFACT_DIR);
  }
  void Start(ChildClient& c, const std::string& name, const std::string& password, bool chairman) {
    c.name = name;
    c.home = clients.path() / c.name;
    std::filesystem::create_directories(c.home);
    CIniFile((c.home / "Client.ini").string()).WriteString("Client", "isMultiExe", "1", true);
    ASSERT_TRUE(c.process.Start(
        {kMemberPart, c.home.string(), "127.0.0.1", c.name, password, chairman ? "1" : "0", "1"},
        c.home / "stderr.txt"));
    ASSERT_EQ(c.Until(
                  {"ready"}, [](const auto& r) { return !r.empty() && r[0] == "1"; }, 60s),
              std::vector<std::string>{"1"})
        << c.Log();
  }
  // Waits until the member's images in `c`'s list are `images`.
  std::string WaitImages(ChildClient& c, const std::string& member, const std::string& images) {
    const auto reply =
        c.Until({"images", member}, [&](const auto& r) { return !r.empty() && r[0] == images; });
    return reply.empty() ? "(no reply)" : reply[0];
  }
  static std::string Artifact(const std::string& file) {
    return (std::filesystem::path(ARTIFACT_DIR) / file).string();
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  ChildClient chair, member;
};

TEST_F(MemberListEndToEnd, TheChairmansAudioClickReachesBothListsAndTheMicrophoneIconEmptiesTheCell) {
  ASSERT_NO_FATAL_FAILURE(Start(chair, "alice", "a1", true));
  ASSERT_NO_FATAL_FAILURE(Start(member, "bob", "b1", false));
  // Both lists: both members, the chairman's red figure, the media struck
  // through (nothing taken yet), the count.
  const auto two = [](const auto& r) { return !r.empty() && r[0] == "用户信息( 人数:2人)"; };
  EXPECT_FALSE(chair.Until({"caption"}, two).empty());
  EXPECT_FALSE(member.Until({"caption"}, two).empty());
  EXPECT_EQ(WaitImages(chair, "bob", "00000"), "00000") << chair.Log();
  EXPECT_EQ(WaitImages(chair, "alice", "10000"), "10000");
  EXPECT_EQ(WaitImages(member, "alice", "10000"), "10000") << member.Log();
  EXPECT_EQ(WaitImages(member, "bob", "00000"), "00000");

  // The chairman switches bob's audio for the room: both lists show it.
  EXPECT_EQ(chair.One({"click", "bob", "1"}), "clicked");
  EXPECT_EQ(WaitImages(chair, "bob", "01000"), "01000");
  EXPECT_EQ(WaitImages(member, "bob", "01000"), "01000") << member.Log();
  EXPECT_EQ(chair.One({"grab", Artifact("e2e-member-list-chairman.png")}), "1");

  // bob's microphone off: no microphone image in the chairman's list.
  EXPECT_EQ(member.One({"microphone"}), "195");
  EXPECT_EQ(WaitImages(chair, "bob", "03000"), "03000") << chair.Log();
  EXPECT_EQ(member.One({"grab", Artifact("e2e-member-list-member.png")}), "1");
  // And on again.
  EXPECT_EQ(member.One({"microphone"}), "194");
  EXPECT_EQ(WaitImages(chair, "bob", "01000"), "01000");
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
