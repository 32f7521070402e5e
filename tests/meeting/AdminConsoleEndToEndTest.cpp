// The administration consoles through the real programs: alice (chairman)
// and carol, each with a Tandora of her own, on host A, bob (a plain
// member) on host B (MeetingHosts.h), driven with xdotool through the
// menus and the dialogs. bob opens "会议管理（超级管理员）", gives a wrong
// password first ("超级管理员密码不正确"), then the administrator's; his
// console adds the department "研发部" with carol as its manager, switches
// the password check off and on (the server's DIZ.ini follows), lists the
// three logins and exports them to LoginInfo.xlsx; carol's
// "会议管理（部门管理员）" opens her console of one page (the rooms of her
// department); bob kicks carol from the settings page and her Tandora
// leaves the meeting and ends; carol, started again, changes her own
// password in "修改登录密码" and the server stores the new one. The screens
// go to build/artifacts/admin.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kCamera = "color=c=gray:s=320x240:r=5";

class AdminConsoleEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"sqlite3"}; }

  // The entry of "主席控制" that opens `title`: the enabled entries tried
  // from the first on (which are enabled depends on the role), a wrong
  // window closed with ESC.
  std::optional<testx11::Window> Open(const Child& client, const Host& host, const testx11::Window& main,
                                      const std::string& title) {
    for (int downs = 0; downs < 14; ++downs) {
      std::string keys = "alt+m";
      for (int i = 0; i < downs; ++i) keys += " Down";
      host.X("xdotool windowactivate --sync " + main.id + " key --delay 200 " + keys + " Return");
      if (auto w = WaitForOwn(client, host, title, 3s)) return w;
      host.X("xdotool key --delay 200 Escape Escape");
    }
    return std::nullopt;
  }
  void Keys(const Host& host, const std::string& keys) { host.X("xdotool key --delay 150 " + keys); }
  void Type(const Host& host, const std::string& text) { host.X("xdotool type --delay 80 '" + text + "'"); }
  std::string Sql(const std::string& query) {
    for (const auto& entry : fs::recursive_directory_iterator(hosts.server)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".db" && ext != ".mdb" && ext != ".sqlite") continue;
      const std::string out =
          testx11::Shell("sqlite3 '" + entry.path().string() + "' \"" + query + "\" 2>/dev/null");
      if (!out.empty()) return out;
    }
    return {};
  }

  std::optional<testx11::Window> aliceWindow, bobWindow, carolWindow;
};

TEST_F(AdminConsoleEndToEnd, ConsolesOfTheAdministratorAndADepartmentManager) {
  ASSERT_FALSE(hosts.adminPassword.empty());
  const auto started = StartAliceAndBob(TANDORA_PATH, kCamera);
  ASSERT_TRUE(started.failure.empty()) << started.failure;
  bobWindow = started.bob;
  ASSERT_TRUE(hosts.StartCarolClient(TANDORA_PATH, kCamera));
  carolWindow = hosts.MainWindowOf(hosts.carolClient, a);
  ASSERT_TRUE(carolWindow) << hosts.CarolOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms))
      << "not all three in the room";

  // A wrong password first: the server's answer says so.
  auto login = Open(hosts.bob, bob, *bobWindow, "管理员登录");
  ASSERT_TRUE(login) << "no log-in at bob";
  Type(bob, "wrong");
  Grab(bob, "bob-login.png");
  Keys(bob, "Return");
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "no answer to the wrong password";
  Grab(bob, "bob-wrong-password.png");
  ASSERT_TRUE(Acknowledge(hosts.bob, bob));

  login = Open(hosts.bob, bob, *bobWindow, "管理员登录");
  ASSERT_TRUE(login) << "no log-in at bob";
  Type(bob, hosts.adminPassword);
  Keys(bob, "Return");
  const auto console = WaitForOwn(hosts.bob, bob, "远程会议管理(超级管理员)");
  ASSERT_TRUE(console) << "no console at bob";
  Grab(bob, "bob-console.png");
  const Place c = PlaceOf(bob, *console);
  auto click = [&](const Host& host, const Place& p, int dx, int dy) {
    host.X("xdotool mousemove " + std::to_string(p.x + dx) + " " + std::to_string(p.y + dy) + " click 1");
  };

  // The navigator's rows, 15 pixels apart: user accounts, departments,
  // rooms, room membership, settings, login records.
  // The department "研发部" with carol as its manager.
  // The plain letters first; the Chinese name after them, then Return on
  // the page's default button "添加", in the order the keys are typed.
  click(bob, c, 44, 12);
  click(bob, c, 606, 467);
  Type(bob, "carol");
  click(bob, c, 324, 467);
  Type(bob, "研发部");
  Grab(bob, "bob-department-typed.png");
  Keys(bob, "Return");
  ASSERT_TRUE(
      waitUntil([&] { return !Sql("SELECT dept_name FROM t_departmentmanager").empty(); }, 15s, 200ms))
      << "no department stored";
  EXPECT_EQ(Sql("SELECT dept_name, dept_manager FROM t_departmentmanager"), "研发部|carol\n");
  Grab(bob, "bob-department.png");
  click(bob, c, 44, 27);
  Grab(bob, "bob-rooms.png");
  click(bob, c, 54, 57);
  Grab(bob, "bob-settings.png");

  // The password check switched off and on: the server's settings follow,
  // and so does the combo box, read back from the server.
  const fs::path ini = hosts.server / "DIZ.ini";
  for (const auto& [keys, value] :
       {std::pair<std::string, std::string>{"Up Return", "0"}, {"Down Return", "1"}}) {
    click(bob, c, 629, 166);
    Keys(bob, keys);
    click(bob, c, 1027, 166);
    ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "no answer to the switch " << value;
    Grab(bob, "bob-switch-" + value + ".png");
    ASSERT_TRUE(Acknowledge(hosts.bob, bob));
    EXPECT_TRUE(waitUntil(
        [&] { return testsupport::readFile(ini).find("PassWordValidate=" + value) != std::string::npos; },
        10s, 100ms))
        << testsupport::readFile(ini);
  }

  // The login records: the three logins, listed.
  click(bob, c, 44, 72);
  Grab(bob, "bob-login-records.png");
  // Exported: the sheet holds them.
  click(bob, c, 1038, 11);
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "导出到excel")) << "no file chooser";
  const fs::path file = bob.dir / "LoginInfo.xlsx";
  Keys(bob, "ctrl+a");
  Type(bob, file.string());
  Keys(bob, "Return");
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "the export gave no answer";
  Grab(bob, "bob-login-records-exported.png");
  // After the file chooser, Return does not reach this box (the keyboard
  // stays with the console that holds the page): its OK is clicked.
  const auto done = WaitForOwn(hosts.bob, bob, "提示");
  ASSERT_TRUE(done);
  const Place box = PlaceOf(bob, *done);
  bob.X("xdotool mousemove " + std::to_string(box.x + box.width / 2 + 25) + " " +
        std::to_string(box.y + box.height - 40) + " click 1");
  ASSERT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.bob, bob, "提示").empty(); }, 10s, 100ms));
  const std::string strings = testx11::Shell(
      "python3 -c \"import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml')"
      ".decode())\" '" +
      file.string() + "'");
  for (const char* text : {"登录ID", "会议名称", "alice", "bob", "carol", "上线"})
    EXPECT_NE(strings.find(text), std::string::npos) << text << " in " << strings;

  // carol manages it: her console holds the user accounts, rooms and
  // room membership pages.
  const auto carols = Open(hosts.carolClient, a, *carolWindow, "远程会议管理(部门管理员)");
  ASSERT_TRUE(carols) << "no console at carol";
  Grab(a, "carol-console.png");
  a.X("xdotool windowactivate --sync " + carols->id + " key Escape");
  ASSERT_TRUE(waitUntil(
      [&] { return hosts.WindowsOf(hosts.carolClient, a, "远程会议管理(部门管理员)").empty(); }, 10s, 100ms));

  // bob kicks carol from the settings page: her program leaves and ends.
  bob.X("xdotool windowactivate --sync " + console->id);
  click(bob, c, 54, 57);
  click(bob, c, 619, 236);
  Type(bob, "carol");
  click(bob, c, 1027, 236);
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "no question before the kick";
  Grab(bob, "bob-kick-question.png");
  ASSERT_TRUE(AnswerYes(bob));
  const bool ended = waitUntil([&] { return !hosts.carolClient.Running(); }, 30s, 200ms);
  Grab(a, "carol-after-kick.png");
  ASSERT_TRUE(ended) << "carol's program runs on; the server's log:\n"
                     << CZqKernel_String::Ansi2UTF8Lossy(testsupport::readFile(hosts.server / "DIZ_log.txt"));
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 30s, 100ms));
  Grab(bob, "bob-after-kick.png");

  // carol, back, changes her own password in "修改登录密码", the last entry
  // but one of "系统设置".
  ASSERT_TRUE(hosts.StartCarolClient(TANDORA_PATH, kCamera)) << hosts.CarolOutput();
  carolWindow = hosts.MainWindowOf(hosts.carolClient, a);
  ASSERT_TRUE(carolWindow) << hosts.CarolOutput();
  const std::string before = Sql("SELECT userpw FROM t_usermanager WHERE username = 'carol'");
  std::optional<testx11::Window> change;
  for (int ups = 1; ups <= 3 && !change; ++ups) {
    std::string keys = "alt+e";
    for (int i = 0; i < ups; ++i) keys += " Up";
    a.X("xdotool windowactivate --sync " + carolWindow->id + " key --delay 200 " + keys + " Return");
    change = WaitForOwn(hosts.carolClient, a, "修改用户登录密码", 4s);
    if (!change) a.X("xdotool key --delay 200 Escape Escape");
  }
  ASSERT_TRUE(change) << "no password dialog at carol";
  Type(a, "carol-pw");
  Keys(a, "Tab");
  Type(a, "carol-new");
  Keys(a, "Tab");
  Type(a, "carol-new");
  Grab(a, "carol-own-password.png");
  Keys(a, "Tab space");
  ASSERT_TRUE(WaitForOwn(hosts.carolClient, a, "提示")) << "no question at carol";
  Grab(a, "carol-own-password-question.png");
  ASSERT_TRUE(Acknowledge(hosts.carolClient, a));  // Return: yes
  ASSERT_TRUE(WaitForOwn(hosts.carolClient, a, "提示")) << "no answer at carol";
  Grab(a, "carol-own-password-changed.png");
  ASSERT_TRUE(Acknowledge(hosts.carolClient, a));
  EXPECT_TRUE(
      waitUntil([&] { return Sql("SELECT userpw FROM t_usermanager WHERE username = 'carol'") != before; },
                10s, 200ms));
}

}  // namespace
