// The server's window, its dialogs and each page of the administration
// sheet under Xvfb, on a database with rows in every page, grabbed to PNG
// under build/artifacts/diz (the test prints the paths) to be looked at.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "diz/management/pages/CAboutDlg.h"
#include "diz/management/pages/CLocalIPDialog.h"
#include "diz/management/pages/CSelectP2PDlg.h"
#include "diz/window/CMainFrameWindow.h"
#include "diz/window/WindowMessages.h"
#include "support/BuildPath.h"
#include "tests/diz/window/ServerInProcess.h"

using namespace dizwindowtest;

namespace {

class WindowScreensTest : public ServerInProcess {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
    ServerInProcess::SetUp();
    std::filesystem::create_directories(ARTIFACT_DIR);
  }
  static void Save(QWidget* w, const std::string& name) {
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    const std::string path = std::string(ARTIFACT_DIR) + "/" + name;
    EXPECT_TRUE(w->grab().save(QString::fromStdString(path), "PNG")) << path;
    std::printf("screenshot: %s\n", path.c_str());
  }
};

TEST_F(WindowScreensTest, TheWindowItsDialogsAndEveryPage) {
  ASSERT_NO_FATAL_FAILURE(MakeServer({}, false));
  CMainFrameWindow window(*server, prompter);
  ASSERT_TRUE(window.StartServer());
  CAdminDatabase admin(server->Database());
  ASSERT_TRUE(admin.AddDept({"-1", "市场与销售", "欧阳·娜娜", "010-8888"}));
  ASSERT_TRUE(admin.AddUser({"-1", "欧阳·娜娜", "n1", "1", "1", "13800000000"}, AdminScope::Super()));
  ASSERT_TRUE(admin.AddUser({"-1", "bob", "b1", "0", "0", ""}, AdminScope::Super()));
  RoomRecord room;
  room.roomName = "第一会议室（总部）";
  room.isPW = "1";
  room.roomPW = "r1";
  room.type = "2";
  room.limitVideo = "300";
  room.limitFile = "500";
  room.endTime = "2999-12-31";
  ASSERT_TRUE(admin.AddRoom(room, AdminScope::Super()));
  Save(&window, "window.png");

  window.OnCommand(dizwindow::kManagement);
  ASSERT_TRUE(window.LoginDialog());
  Save(window.LoginDialog(), "login.png");
  window.LoginDialog()->PasswordEdit()->setText("adminpw");
  window.LoginDialog()->OnOK();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        QCoreApplication::processEvents();
        return window.Sheet() != nullptr;
      },
      std::chrono::seconds(10)));
  const char* names[] = {"page-users.png", "page-departments.png", "page-rooms.png", "page-room-users.png",
                         "page-administrator.png"};
  for (int i = 0; i < 5; ++i) {
    window.Sheet()->ShowPage(i);
    Save(window.Sheet(), names[i]);
  }
  window.Sheet()->ShowPage(2);
  window.Sheet()->Rooms()->BeginBox()->showPopup();
  ASSERT_TRUE(window.Sheet()->Rooms()->BeginBox()->Calendar());
  Save(window.Sheet()->Rooms()->BeginBox()->Calendar()->window(), "page-rooms-calendar.png");
  window.Sheet()->Rooms()->BeginBox()->hidePopup();
  window.Sheet()->reject();

  for (int id : {dizwindow::kLocalIP, dizwindow::kSelectP2P, dizwindow::kAbout}) {
    window.OnCommand(id);
    ASSERT_TRUE(window.OpenDialog());
    Save(window.OpenDialog(), "dialog-" + std::to_string(id) + ".png");
    window.OpenDialog()->reject();
  }
}

}  // namespace
