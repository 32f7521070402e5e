// The room change with real programs under Xvfb against a real DIZ: alice
// (chairman) and bob in room 1, carol in room 2 (password "pw2", two
// members at most). bob chooses "切换会议室", picks room 2 in the room
// dialog and types a wrong password: he is told why and stays. With the
// right one he moves: alice's list loses him, carol's gains him, his title
// names room 2 and his chat reaches carol only. alice then asks for the
// full room 2 and is told it is full. Pictures under
// build/artifacts/room-change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <set>

#include "ChildClient.h"
#include "FrameFixture.h"
#include "MeetingChildCommands.h"
#include "client/content/CTextDlg.h"
#include "client/content/rules/ChatFormat.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/core/MeetingDispatcher.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CIniFile.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using testsupport::JoinFields;

namespace {

constexpr const char* kMemberPart = "--room-change-client";
using Frame = CVideoConferenceMainFrame;

std::filesystem::path ArtifactDir() {
  return std::filesystem::path(ARTIFACT_DIR).parent_path() / "room-change";
}

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter& prompter) : m_app(app), m_prompter(prompter) {}

 private:
  std::vector<std::string> run(const std::vector<std::string>& f) {
    if (auto common = MainWindowCommand(m_app, f)) return *common;
    const std::string& c = f[0];
    Frame* frame = m_app.MainFrame();
    if (!frame) return {"no window"};
    if (auto meeting = MeetingWindowCommand(*frame, f)) return *meeting;
    const MeetingState& state = frame->Core().State();
    if (c == "room") return {std::to_string(state.Room())};
    // The member list's names in alphabetical order.
    if (c == "names") {
      std::set<std::string> sorted;
      for (const auto& e : state.Members()) sorted.insert(e.name);
      std::string names;
      for (const std::string& n : sorted) names += (names.empty() ? "" : ",") + n;
      return {names};
    }
    // The menu's item chosen, the room's row selected and "进入会议室"
    // pressed; the password typed when the dialog asks for it.
    if (c == "change" && f.size() == 3) {
      if (!frame->RunCommand(static_cast<int>(Command::ChangeRoom))) return {"refused"};
      CRoomNameDlg* dialog = frame->RoomChangeDialog();
      if (!dialog) return {"no dialog"};
      // The rows as the dialog's timer first fills them.
      Pump([&] { return dialog->List()->rowCount() > 0; }, 5000ms);
      int row = -1;
      const auto& rooms = frame->Rooms();
      for (size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i].id == std::stoi(f[1])) row = static_cast<int>(i);
      if (row < 0) return {"no room"};
      dialog->List()->selectRow(row);
      QApplication::processEvents();
      dialog->EnterButton()->click();
      if (CRoomPassWordDlg* password = dialog->PasswordDialog()) {
        password->Edit()->setText(QString::fromStdString(f[2]));
        password->findChild<QPushButton*>("1")->click();
      }
      return {"asked"};
    }
    if (c == "dialog") return {frame->RoomChangeDialog() ? "open" : "closed"};
    // The dialog's member counts, row by row.
    if (c == "counts") {
      CRoomNameDlg* dialog = frame->RoomChangeDialog();
      if (!dialog) return {"closed"};
      std::vector<std::string> out;
      for (int r = 0; r < dialog->List()->rowCount(); ++r)
        out.push_back(dialog->List()->item(r, 2)->text().toStdString());
      return out;
    }
    if (c == "grab-dialog" && f.size() == 2) {
      CRoomNameDlg* dialog = frame->RoomChangeDialog();
      return {dialog ? GrabChecked(dialog, f[1]) : "closed"};
    }
    if (c == "close-dialog") {
      if (CRoomNameDlg* dialog = frame->RoomChangeDialog()) dialog->close();
      return {"closed"};
    }
    if (c == "boxes") {
      std::vector<std::string> texts;
      for (const auto& b : m_prompter.ShownBoxes()) texts.push_back(b.text);
      return texts.empty() ? std::vector<std::string>{""} : texts;
    }
    if (c == "say" && f.size() == 2) {
      return {
          frame->Core().Dispatcher().SendChat(MeetingDispatcher::kEverybody, f[1], chatformat::NormalFormat())
              ? "sent"
              : "refused"};
    }
    if (c == "shown") {
      CTextDlg* chat = frame->TextDialog();
      return {chat ? chat->Display()->toPlainText().toStdString() : ""};
    }
    return {"unknown"};
  }

  CVideoConferenceApp& m_app;
  ui::ScriptedPrompter& m_prompter;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// ---------------------------------------------------------------------------
// The test.

class RoomChangeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
    testclient::TestRoom two = testclient::Room(2, "第二会议室", "1");
    two.password = "pw2";
    two.attendNum = 2;
    ASSERT_NO_FATAL_FAILURE(testclient::StartTestServer(
        server.path(), diz, {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}, {"carol", "c1", 0, 2}},
        {testclient::Room(1, "第一会议室"), two}, {{"PassWordValidate", "1"}, {"WebLogin", "3"}}));
    if (IsSkipped()) return;
    std::filesystem::create_directories(ArtifactDir());
  }
  void TearDown() override {
    for (ChildClient* c : started)
      if (c->process.Running()) {
        c->One({"quit"});
        c->process.WaitExit(20s);
      }
  }

  void Start(ChildClient& c, const std::string& name, const std::string& password, bool chairman, int room,
             const std::string& roomPassword = {}) {
    c.name = name;
    c.home = clients.path() / name;
    std::filesystem::create_directories(c.home);
    CIniFile((c.home / "Client.ini").string()).WriteString("Client", "isMultiExe", "1", true);
    ::setenv("XDG_CONFIG_HOME", (c.home / "config").c_str(), 1);
    std::vector<std::string> args = {kMemberPart, c.home.string(),      "127.0.0.1",         name,
                                     password,    chairman ? "1" : "0", std::to_string(room)};
    if (!roomPassword.empty()) args.push_back(roomPassword);
    ASSERT_TRUE(c.process.Start(args, c.home / "stderr.txt"));
    ::unsetenv("XDG_CONFIG_HOME");
    started.push_back(&c);
    ASSERT_EQ(c.First(
                  {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
              "1")
        << c.Log();
  }
  static std::string NamesOf(ChildClient& c, const std::string& want) {
    return c.First({"names"}, [&](const std::string& n) { return n == want; });
  }
  static std::string LastBox(ChildClient& c, size_t count) {
    const auto boxes = c.Until({"boxes"}, [&](const std::vector<std::string>& b) {
      return b.size() >= count && !(b.size() == 1 && b[0].empty());
    });
    return boxes.empty() ? std::string("(none)") : boxes.back();
  }
  void Grab(ChildClient& c, const std::string& what) {
    EXPECT_EQ(c.One({"grab", (ArtifactDir() / (c.name + "-" + what + ".png")).string()}), "1") << c.name;
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  ChildClient alice, bob, carol;
  std::vector<ChildClient*> started;
};

TEST_F(RoomChangeEndToEnd, AMemberMovesToRoom2AfterAWrongPasswordAndAFullRoomIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, 1));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, 1));
  ASSERT_NO_FATAL_FAILURE(Start(carol, "carol", "c1", false, 2, "pw2"));
  EXPECT_EQ(NamesOf(alice, "alice,bob"), "alice,bob") << alice.Log();
  EXPECT_EQ(NamesOf(bob, "alice,bob"), "alice,bob") << bob.Log();
  EXPECT_EQ(NamesOf(carol, "carol"), "carol") << carol.Log();

  // A wrong password: told why, still in room 1, the dialog open.
  EXPECT_EQ(bob.One({"change", "2", "wrong"}), "asked");
  EXPECT_EQ(LastBox(bob, 1), "会议室的密码不对") << bob.Log();
  EXPECT_EQ(bob.One({"dialog"}), "open");
  EXPECT_EQ(bob.One({"grab-dialog", (ArtifactDir() / "bob-room-dialog.png").string()}), "1");
  EXPECT_EQ(bob.One({"room"}), "1");
  EXPECT_EQ(NamesOf(alice, "alice,bob"), "alice,bob");

  // The right one: he moves.
  EXPECT_EQ(bob.One({"change", "2", "pw2"}), "asked");
  EXPECT_EQ(bob.First({"room"}, [](const std::string& r) { return r == "2"; }), "2") << bob.Log();
  EXPECT_EQ(NamesOf(bob, "bob,carol"), "bob,carol") << bob.Log();
  EXPECT_EQ(NamesOf(carol, "bob,carol"), "bob,carol") << carol.Log();
  EXPECT_EQ(NamesOf(alice, "alice"), "alice") << alice.Log();
  EXPECT_EQ(bob.First({"dialog"}, [](const std::string& d) { return d == "closed"; }), "closed");
  EXPECT_NE(bob.One({"title"}).find("第二会议室"), std::string::npos) << bob.One({"title"});

  // His chat reaches room 2 only.
  EXPECT_EQ(bob.One({"say", "换到二号会议室了"}), "sent");
  EXPECT_NE(carol.First({"shown"}, [](const std::string& t) { return t.find("换到二号会议室了") != t.npos; })
                .find("换到二号会议室了"),
            std::string::npos);
  EXPECT_EQ(carol.One({"say", "欢迎"}), "sent");
  EXPECT_NE(bob.First({"shown"}, [](const std::string& t) { return t.find("欢迎") != t.npos; }).find("欢迎"),
            std::string::npos);
  EXPECT_EQ(alice.One({"shown"}).find("换到二号会议室了"), std::string::npos);
  Grab(alice, "room1");
  Grab(bob, "moved");
  Grab(carol, "room2");

  // Room 2 holds its two: alice is told it is full and stays.
  EXPECT_EQ(alice.One({"change", "2", "pw2"}), "asked");
  EXPECT_EQ(LastBox(alice, 1), "会议室超过设定的最大人数") << alice.Log();
  EXPECT_EQ(alice.One({"room"}), "1");
  // The counts asked for as the dialog opened: alice alone in room 1, room 2 full.
  EXPECT_EQ(JoinFields(alice.Ask({"counts"})), JoinFields({"1", "2/2"}));
  EXPECT_EQ(alice.One({"grab-dialog", (ArtifactDir() / "alice-room-dialog.png").string()}), "1");
  EXPECT_EQ(alice.One({"close-dialog"}), "closed");
  EXPECT_EQ(NamesOf(carol, "bob,carol"), "bob,carol");
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
