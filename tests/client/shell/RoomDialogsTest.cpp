// The room and server choice offscreen over a host of the test's own: the
// room dialog's checks (by button and by Enter), the password, the server's
// admission answers, the waiting room and its withdrawal, the refresh of
// the rows; the slave dialog's probe off the window thread; the network
// and find-user dialogs; the waiting-room approval. Each dialog is grabbed.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <future>
#include <mutex>

#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CStartupDialogs.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/FrameFixture.h"

namespace {

struct FakeRoomHost : RoomHost {
  CClientSettings* settings = nullptr;
  ui::Prompter* prompter = nullptr;
  std::vector<RoomEntry> rooms;
  std::vector<SlaveDizEntry> slaves;
  std::vector<std::pair<int, std::string>> admissions;
  std::vector<std::pair<int, bool>> waiting;  // room, join
  std::vector<std::string> slaveChoices, chosenSlaves;
  std::optional<RoomEntry> chosen;
  std::string typed;
  int stops = 0;
  // The probe's outcome per address; a probe of an address not listed
  // waits until `release` is set.
  std::map<std::string, bool> reachable;
  std::promise<bool> release;
  std::shared_future<bool> released = release.get_future().share();
  std::atomic<int> probes{0};

  CClientSettings& Settings() override { return *settings; }
  ui::Prompter& Prompter() override { return *prompter; }
  std::vector<RoomEntry> Rooms() override { return rooms; }
  std::vector<SlaveDizEntry> Slaves() override { return slaves; }
  bool RequestAdmission(int id, const std::string& password) override {
    admissions.emplace_back(id, password);
    return true;
  }
  bool SendWaitingRoomRequest(int id) override {
    waiting.emplace_back(id, true);
    return true;
  }
  bool CancelWaitingRoomRequest(int id) override {
    waiting.emplace_back(id, false);
    return true;
  }
  bool SendSlaveChoice(const std::string& address) override {
    slaveChoices.push_back(address);
    return true;
  }
  void StopLogin() override { ++stops; }
  void ChooseRoom(const RoomEntry& room, const std::string& password) override {
    chosen = room;
    typed = password;
  }
  void ChooseSlave(const std::string& address) override { chosenSlaves.push_back(address); }
  bool ProbeSlave(const std::string& address) override {
    ++probes;
    if (auto it = reachable.find(address); it != reachable.end()) return it->second;
    return released.get();
  }
};

RoomEntry Room(int id, std::string name, int online = 0, int max = 0, std::string mode = "0",
               uint8_t locked = 0) {
  RoomEntry r;
  r.id = id;
  r.name = std::move(name);
  r.onlineCount = online;
  r.maxMembers = max;
  r.accessMode = std::move(mode);
  r.locked = locked;
  r.networkClass = 3;
  r.videoBitRate = 256;
  r.fileBandwidth = 128;
  return r;
}

struct RoomDialogsTest : FrameFixture {
  FakeRoomHost host;

  void SetUp() override {
    FrameFixture::SetUp();
    host.settings = &Settings();
    host.prompter = &prompter;
  }
  std::unique_ptr<CRoomNameDlg> OpenRooms() {
    auto dlg = std::make_unique<CRoomNameDlg>(host);
    dlg->show();
    dlg->Refresh();
    return dlg;
  }
  static void Select(CShareList* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row, 1)).center());
    ASSERT_EQ(list->Selected(), row);
  }
  static std::vector<std::string> Rows(CShareList* list) {
    std::vector<std::string> out;
    for (int r = 0; r < list->rowCount(); ++r)
      out.push_back(list->item(r, 0)->text().toStdString() + "|" + list->item(r, 1)->text().toStdString() +
                    "|" + list->item(r, 2)->text().toStdString());
    return out;
  }
  std::string LastBox() const {
    return prompter.ShownBoxes().empty() ? "" : prompter.ShownBoxes().back().text;
  }
};

TEST_F(RoomDialogsTest, TheRoomChecksRunOnTheButtonAndOnEnter) {
  struct Case {
    const char* what;
    RoomEntry room;
    int chairControl;
    bool select;
    std::string box;  // "" : the admission is asked for
  } cases[] = {
      {"no row", Room(1, "a"), 0, false, "请单击选择会议室"},
      {"no maximum", Room(1, "a", 100, 0), 0, true, ""},
      {"below the maximum", Room(1, "a", 4, 5), 0, true, ""},
      {"at the maximum", Room(1, "a", 5, 5), 0, true, "会议室超过设定的最大人数"},
      {"locked, audience", Room(1, "a", 0, 0, "0", 1), 0, true, "会议室被锁定，请主席进行解锁"},
      {"locked, chairman", Room(1, "a", 0, 0, "0", 1), 1, true, ""},
  };
  for (bool enter : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (enter ? " (Enter)" : " (button)"));
      host.rooms = {c.room};
      host.admissions.clear();
      Ini("chaircontrol", std::to_string(c.chairControl));
      host.settings = &Settings();
      const size_t boxes = prompter.ShownBoxes().size();
      auto dlg = OpenRooms();
      if (c.select) {
        ASSERT_NO_FATAL_FAILURE(Select(dlg->List(), 0));
      }
      if (enter)
        QTest::keyClick(dlg.get(), Qt::Key_Return);
      else
        QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
      if (c.box.empty()) {
        EXPECT_EQ(host.admissions, (std::vector<std::pair<int, std::string>>{{1, ""}}));
        EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
        EXPECT_FALSE(dlg->EnterButton()->isEnabled()) << "until the answer";
      } else {
        EXPECT_TRUE(host.admissions.empty());
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(prompter.ShownBoxes().back().caption, "提示");
      }
      EXPECT_TRUE(dlg->isVisible());
    }
  }
}

TEST_F(RoomDialogsTest, TheServersAnswersRefuseWithTheirTextsOrEnterTheRoom) {
  const struct {
    AdmissionCode code;
    std::string box;
  } refusals[] = {
      {AdmissionCode::WrongPassword, "会议室的密码不对"},
      {AdmissionCode::Locked, "会议室被锁定，请主席进行解锁"},
      {AdmissionCode::Full, "会议室超过设定的最大人数"},
      {AdmissionCode::OutsideDates, "不在会议室的有效日期内"},
  };
  Ini("videoCodec", "H264");
  host.settings = &Settings();
  host.rooms = {Room(4, "第一会议室"), Room(7, "第二会议室", 2, 9)};
  auto dlg = OpenRooms();
  EXPECT_EQ(Rows(dlg->List()), (std::vector<std::string>{"4|第一会议室|0", "7|第二会议室|2/9"}));
  ExpectGrabbed(dlg.get(), "room_dialog");
  ASSERT_NO_FATAL_FAILURE(Select(dlg->List(), 1));
  for (const auto& r : refusals) {
    QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
    ASSERT_TRUE(dlg->AwaitingAdmission());
    dlg->OnAdmissionAnswer(r.code);
    EXPECT_EQ(LastBox(), r.box);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->EnterButton()->isEnabled());
    EXPECT_FALSE(host.chosen);
  }
  dlg->OnAdmissionAnswer(AdmissionCode::Admitted);  // not asked for: nothing
  EXPECT_FALSE(host.chosen);
  EXPECT_EQ(host.stops, 0);

  QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
  dlg->OnAdmissionAnswer(AdmissionCode::Admitted);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  ASSERT_TRUE(host.chosen);
  EXPECT_EQ(host.chosen->name, "第二会议室");
  EXPECT_EQ(host.stops, 1);
  // The room's id and its class-3 profile, the bit rate under H264.
  CClientSettings& s = Settings();
  EXPECT_EQ(s.GetGroup(), 7);
  EXPECT_EQ(IniValue("netWorkType"), "3");
  EXPECT_EQ(s.GetVideoBps(), 256);
  EXPECT_EQ(IniValue("fileBandwidth"), "128");
  EXPECT_EQ(s.GetIsLimitVideoBandwidth(), 1);
  EXPECT_EQ(IniValue("fps"), "10");
  EXPECT_EQ(IniValue("audioEncodeMode"), "1");
}

TEST_F(RoomDialogsTest, PasswordRoomsAskForItAndApprovalRoomsWaitUntilAdmitted) {
  RoomEntry carried = Room(5, "带密码", 0, 0, "1");
  carried.password = "secret";  // a list that carries the password is checked here
  host.rooms = {Room(2, "密码会议室", 0, 0, "3"), carried};
  auto dlg = OpenRooms();
  ASSERT_NO_FATAL_FAILURE(Select(dlg->List(), 0));

  QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
  ASSERT_TRUE(dlg->PasswordDialog());
  ExpectGrabbed(dlg->PasswordDialog(), "room_password");
  QTest::mouseClick(dlg->PasswordDialog()->findChild<QPushButton*>("2"), Qt::LeftButton);  // cancel: stay
  EXPECT_TRUE(host.admissions.empty());
  ASSERT_TRUE(Pump([&] { return !dlg->PasswordDialog(); }));

  QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
  ASSERT_TRUE(dlg->PasswordDialog());
  dlg->PasswordDialog()->Edit()->setText("rp");
  QTest::mouseClick(dlg->PasswordDialog()->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(host.admissions, (std::vector<std::pair<int, std::string>>{{2, "rp"}}));

  // Approval: the request, the waiting box; refused, the request is
  // withdrawn and the dialog stays.
  dlg->OnAdmissionAnswer(AdmissionCode::NeedsApproval);
  ASSERT_TRUE(dlg->WaitingDialog());
  ExpectGrabbed(dlg->WaitingDialog(), "waiting_dialog");
  dlg->OnWaitingRoomAnswer(false);
  EXPECT_EQ(host.waiting, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->EnterButton()->isEnabled());
  EXPECT_FALSE(host.chosen);

  // Given up with the waiting box's "取消": withdrawn too.
  ASSERT_TRUE(Pump([&] { return !dlg->WaitingDialog(); }));
  QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
  dlg->PasswordDialog()->Edit()->setText("rp");
  QTest::mouseClick(dlg->PasswordDialog()->findChild<QPushButton*>("1"), Qt::LeftButton);
  dlg->OnAdmissionAnswer(AdmissionCode::NeedsApproval);
  ASSERT_TRUE(dlg->WaitingDialog());
  QTest::mouseClick(dlg->WaitingDialog()->findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_EQ(host.waiting.back(), (std::pair<int, bool>{2, false}));

  // Admitted: the room is entered with the password typed.
  ASSERT_TRUE(Pump([&] { return !dlg->WaitingDialog(); }));
  QTest::mouseClick(dlg->EnterButton(), Qt::LeftButton);
  dlg->PasswordDialog()->Edit()->setText("rp");
  QTest::mouseClick(dlg->PasswordDialog()->findChild<QPushButton*>("1"), Qt::LeftButton);
  dlg->OnAdmissionAnswer(AdmissionCode::NeedsApproval);
  ASSERT_TRUE(dlg->WaitingDialog());
  dlg->OnWaitingRoomAnswer(true);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  ASSERT_TRUE(host.chosen);
  EXPECT_EQ(host.chosen->id, 2);
  EXPECT_EQ(host.typed, "rp");

  // A wrong password against a carried one never reaches the server.
  auto second = OpenRooms();
  ASSERT_NO_FATAL_FAILURE(Select(second->List(), 1));
  const size_t asked = host.admissions.size();
  QTest::mouseClick(second->EnterButton(), Qt::LeftButton);
  second->PasswordDialog()->Edit()->setText("guess");
  QTest::mouseClick(second->PasswordDialog()->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(LastBox(), "会议室的密码不对");
  EXPECT_EQ(host.admissions.size(), asked);
}

TEST_F(RoomDialogsTest, RowsAreRebuiltWhenTheNumberOfRoomsChangesAndCancelStopsTheLogin) {
  host.rooms = {Room(1, "一", 1)};
  auto dlg = OpenRooms();
  EXPECT_EQ(Rows(dlg->List()), std::vector<std::string>{"1|一|1"});
  host.rooms[0].onlineCount = 3;  // the same number of rooms: rows kept
  dlg->Refresh();
  EXPECT_EQ(Rows(dlg->List()), std::vector<std::string>{"1|一|1"});
  host.rooms.push_back(Room(9, "二", 0, 4));
  // A room arriving while the dialog is open shows within the refresh.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pump([&] { return dlg->List()->rowCount() == 2; }, 2000ms));
  EXPECT_LE(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_EQ(Rows(dlg->List()), (std::vector<std::string>{"1|一|3", "9|二|0/4"}));
  QTest::mouseClick(dlg->findChild<QPushButton*>("1149"), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_EQ(host.stops, 1);
}

TEST_F(RoomDialogsTest, TheSlaveProbeRunsOffTheWindowThreadAndOnlyAReachableSlaveIsChosen) {
  host.slaves = {{"  远端  ", 0, 3, "10.0.0.9"}, {"本地", 0, 1, "127.0.0.1"}};
  host.slaves[0].text = "远端";
  host.reachable["127.0.0.1"] = true;
  CSlaveDIZDlg dlg(host);
  dlg.show();
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"10.0.0.9|远端|3", "127.0.0.1|本地|1"}));
  ExpectGrabbed(&dlg, "slave_dialog");
  auto* choose = dlg.findChild<QPushButton*>("1148");
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(LastBox(), "请单击选择服务器");
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_EQ(LastBox(), "请单击选择DIZ服务器");

  // The first one's probe waits: the window runs on with the buttons off.
  ASSERT_NO_FATAL_FAILURE(Select(dlg.List(), 0));
  QTest::mouseClick(choose, Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return host.probes == 1; }));
  EXPECT_FALSE(choose->isEnabled());
  EXPECT_FALSE(dlg.findChild<QPushButton*>("1149")->isEnabled());
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(host.probes, 1);
  host.release.set_value(false);
  ASSERT_TRUE(Pump([&] { return choose->isEnabled(); }));
  EXPECT_EQ(prompter.ShownBoxes().back().kind, ui::ScriptedPrompter::Shown::Warning);
  EXPECT_EQ(LastBox(), "连接服务器失败,请重新选择服务器");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(host.slaveChoices.empty());

  ASSERT_NO_FATAL_FAILURE(Select(dlg.List(), 1));
  QTest::mouseClick(choose, Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return !dlg.isVisible(); }));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(host.slaveChoices, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(host.chosenSlaves.back(), "127.0.0.1");

  // Enter with a row selected ends the dialog without a probe.
  CSlaveDIZDlg enter(host);
  enter.show();
  ASSERT_NO_FATAL_FAILURE(Select(enter.List(), 1));
  QTest::keyClick(&enter, Qt::Key_Return);
  EXPECT_EQ(enter.result(), QDialog::Accepted);
  EXPECT_EQ(host.probes, 2);

  // Closed during a probe: it ends with cancel once the probe is back,
  // without a box and without the record.
  FakeRoomHost waiting;
  waiting.settings = host.settings;
  waiting.prompter = &prompter;
  waiting.slaves = host.slaves;
  CSlaveDIZDlg closed(waiting);
  closed.show();
  ASSERT_NO_FATAL_FAILURE(Select(closed.List(), 0));
  QTest::mouseClick(closed.findChild<QPushButton*>("1148"), Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return waiting.probes == 1; }));
  const size_t boxes = prompter.ShownBoxes().size();
  closed.close();
  EXPECT_TRUE(closed.isVisible()) << "until the probe is back";
  waiting.release.set_value(true);
  ASSERT_TRUE(Pump([&] { return !closed.isVisible(); }));
  EXPECT_EQ(closed.result(), QDialog::Rejected);
  EXPECT_TRUE(waiting.slaveChoices.empty());
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
}

TEST_F(RoomDialogsTest, TheNetworkDialogStoresTheClassItsProfileAndTheTypedLimits) {
  Ini("netWorkType", "1");
  Ini("bps", "300");
  Ini("fileBandwidth", "200");
  CClientSettings& s = Settings();
  std::vector<std::array<int, 3>> applied;
  CSelectNetWorkDlg dlg(s, [&](int c, int v, int f) { applied.push_back({c, v, f}); });
  dlg.show();
  ExpectGrabbed(&dlg, "network_dialog");
  EXPECT_EQ(dlg.Network()->currentIndex(), 1);
  EXPECT_EQ(dlg.Network()->count(), 5);
  EXPECT_EQ(dlg.VideoBandwidth()->currentText(), "300");
  EXPECT_EQ(dlg.FileBandwidth()->currentText(), "200");
  ASSERT_EQ(dlg.VideoBandwidth()->count(), 14);
  EXPECT_EQ(dlg.VideoBandwidth()->itemText(0), "40");
  EXPECT_EQ(dlg.VideoBandwidth()->itemText(6), "100");
  EXPECT_EQ(dlg.VideoBandwidth()->itemText(13), "800");
  ASSERT_EQ(dlg.FileBandwidth()->count(), 16);
  EXPECT_EQ(dlg.FileBandwidth()->itemText(15), "1000");

  dlg.Network()->setCurrentIndex(4);
  dlg.VideoBandwidth()->setEditText("96kb");
  dlg.FileBandwidth()->setEditText("x");
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(IniValue("netWorkType"), "4");
  EXPECT_EQ(IniValue("IslimitVideoBandwidth"), "1");
  EXPECT_EQ(IniValue("fps"), "4");
  EXPECT_EQ(IniValue("audioBufferSize"), "13");
  EXPECT_EQ(IniValue("bps"), "96");
  EXPECT_EQ(IniValue("fileBandwidth"), "0");
  EXPECT_EQ(applied, (std::vector<std::array<int, 3>>{{4, 96, 0}}));
}

TEST_F(RoomDialogsTest, TheFindUserPromptKeepsTheTypedName) {
  CInputUserNameDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "查找用户");
  dlg.Edit()->setText("张三");
  ExpectGrabbed(&dlg, "find_user_dialog");
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Text(), "张三");
}

TEST_F(RoomDialogsTest, TheApprovalDialogAnswersTheCheckedLinesInOrderAndAsksAgain) {
  std::vector<std::string> waiting = {"bob", "carol", "dave"};
  int queries = 0, refreshes = 0;
  std::vector<std::pair<std::vector<std::string>, bool>> answers;
  CAnswerWaitingRoomDlg::Hooks hooks;
  hooks.waiting = [&] { return waiting; };
  hooks.query = [&] { ++queries; };
  hooks.refresh = [&] { ++refreshes; };
  hooks.answer = [&](const std::vector<std::string>& names, bool admit) {
    answers.emplace_back(names, admit);
  };
  CAnswerWaitingRoomDlg dlg(hooks);
  dlg.show();
  EXPECT_EQ(queries, 1) << "asked when it opens";
  EXPECT_EQ(dlg.List()->count(), 0);
  dlg.OnWaitingListReady();
  ASSERT_EQ(dlg.List()->count(), 3);
  EXPECT_TRUE(dlg.Checked().empty());
  ExpectGrabbed(&dlg, "waiting_approval");

  auto* approve = dlg.findChild<QPushButton*>("1");
  auto* refuse = dlg.findChild<QPushButton*>("2");
  QTest::mouseClick(approve, Qt::LeftButton);  // nothing checked: no answer, asked again
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].first.empty());
  EXPECT_EQ(dlg.List()->count(), 0);

  dlg.OnWaitingListReady();
  dlg.List()->item(2)->setCheckState(Qt::Checked);
  dlg.List()->item(0)->setCheckState(Qt::Checked);
  QTest::mouseClick(refuse, Qt::LeftButton);
  EXPECT_EQ(answers.back(), (std::pair<std::vector<std::string>, bool>{{"bob", "dave"}, false}));
  EXPECT_TRUE(dlg.isVisible());

  dlg.OnWaitingListReady();
  QTest::mouseClick(dlg.SelectAll(), Qt::LeftButton);
  EXPECT_EQ(dlg.Checked(), waiting);
  QTest::mouseClick(dlg.SelectAll(), Qt::LeftButton);
  EXPECT_TRUE(dlg.Checked().empty());
  dlg.List()->item(1)->setCheckState(Qt::Checked);
  QTest::mouseClick(approve, Qt::LeftButton);
  EXPECT_EQ(answers.back(), (std::pair<std::vector<std::string>, bool>{{"carol"}, true}));

  dlg.OnWaitingListReady();
  dlg.SelectAll()->setChecked(true);
  QTest::mouseClick(dlg.findChild<QPushButton*>("1000"), Qt::LeftButton);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(dlg.List()->count(), 0);
  EXPECT_FALSE(dlg.SelectAll()->isChecked());
}

}  // namespace

namespace {

// The program's start-up with its dialogs: the login dialog opens and takes
// the version check's question from the window while it is open.
struct StartupDialogsTest : FrameFixture {
  std::optional<int> exitCode;
  std::unique_ptr<CStartupDialogs> dialogs;
  std::unique_ptr<CVideoConferenceApp> app;

  void TearDown() override {
    app.reset();
    dialogs.reset();
    FrameFixture::TearDown();
  }
};

TEST_F(StartupDialogsTest, TheLoginDialogOpensAndTakesTheUpdateQuestionWhileItIsOpen) {
  Ini("isMultiExe", "1");
  dialogs = std::make_unique<CStartupDialogs>(window, nullptr);
  CVideoConferenceApp::Parts parts{window, Settings(), log, prompter, [this](int code) { exitCode = code; }};
  parts.dialogs = dialogs.get();
  parts.connect = false;
  app = std::make_unique<CVideoConferenceApp>(std::move(parts));
  ASSERT_TRUE(app->InitInstance({}));
  ASSERT_TRUE(dialogs->Login());
  EXPECT_TRUE(dialogs->Login()->isVisible());
  EXPECT_FALSE(exitCode);

  prompter.QueueAnswer(false);
  window.Post(wm::kLoginNewVersion);
  ASSERT_TRUE(Pump([&] { return prompter.Count(ui::ScriptedPrompter::Shown::Question) == 1; }));
  EXPECT_EQ(prompter.LastText(), "版本不是最新,是否升级");
  EXPECT_TRUE(dialogs->Login()->isVisible()) << "no: the login goes on";

  // Cancelled, the program ends and a late question finds no dialog.
  QTest::mouseClick(dialogs->Login()->findChild<QPushButton*>("cancel"), Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return exitCode.has_value(); }));
  EXPECT_EQ(*exitCode, 0);
  window.Post(wm::kLoginNewVersion);
  QApplication::processEvents();
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 1u);
}

}  // namespace
