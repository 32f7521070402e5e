// The main window's meeting commands against a real DIZ in the test's
// network namespace, the window on Qt's offscreen platform with a scripted
// prompter, every command run through the command table and checked at a
// second client of the room (a dispatching core whose records the test
// reads): the conference modes answered yes and no, the automatic video
// sync, closing everybody's switched data (the chairman still reaches the
// room), the lock (a third login's admission answers 2, then 1), the stream
// request at its offerer, voice activation, the department manager's
// request from a member (its refusal) and from a manager (its sheet); the
// remote settings asked, shown, changed and applied in the member's
// Client.ini (a document over 923 bytes whole, bad values changing
// nothing); a member's chairman-only commands send nothing, and the same
// records pushed past the window are dropped by the DIZ.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "client/commands/FrameDevices.h"
#include "client/commands/RemoteSettingsService.h"
#include "client/content/CTextDlg.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingDispatcher.h"
#include "client/localsettings/LocalSettingsFrame.h"
#include "client/localsettings/ui/CHotKeySettingDialog.h"
#include "client/localsettings/ui/CRoomValidSetting.h"
#include "client/localsettings/ui/CSystemSettingDlg.h"
#include "client/localsettings/ui/CVideoSettingDlg.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CRemoteSettingDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/signin/CoreSignInLink.h"
#include "client/signin/ui/CSignMainDlg.h"
#include "client/signin/ui/CSignStart.h"
#include "client/votes/ui/CVoteListDlg.h"
#include "client/votes/ui/CVotingDlg.h"
#include "common/ado/CAdoConnection.h"
#include "common/records/VideoRecord.h"
#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/ProtocolClient.h"
#include "support/QtPump.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

using namespace coretest;
using namespace std::chrono_literals;
using testclient::TestRoom;
using testclient::TestUser;

namespace {

void Grab(QWidget& w, const std::string& file) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(w.grab().save(QString::fromStdString((std::filesystem::path(ARTIFACT_DIR) / file).string())));
}

using testsupport::Pump;

// A member's devices: fixed names, restarts counted.
struct FakeDevices : LocalDevices {
  std::vector<std::string> inputs{"麦克风", "Monitor of Null Output"}, outputs{"扬声器", "Null Output"},
      cameras{"lavfi camera"};
  int audioRestarts = 0, captureRebuilds = 0;
  std::vector<std::string> AudioInputs() override { return inputs; }
  std::vector<std::string> AudioOutputs() override { return outputs; }
  std::vector<std::string> Cameras() override { return cameras; }
  int CaptureWidth() override { return 640; }
  void RestartAudioDevices() override { ++audioRestarts; }
  void RebuildCapture() override { ++captureRebuilds; }
};

// The window's devices: audio restarts that succeed or fail as told, the
// speakers the audio hears (user numbers).
struct AudioRestarts : FrameDevices {
  bool ok = true, tracking = false;
  int restarts = 0;
  std::vector<std::string> heard;
  void SetSpeakerTracking(bool on) override { tracking = on; }
  std::vector<std::string> SteadySpeakers() override { return heard; }
  std::vector<std::string> AudioInputs() override { return {}; }
  std::vector<std::string> AudioOutputs() override { return {}; }
  std::vector<std::string> Cameras() override { return {}; }
  int CaptureWidth() override { return 0; }
  bool RestartAudio() override {
    ++restarts;
    return ok;
  }
  bool ReopenLocalCamera() override { return true; }
};

// A dialog stub that the factory makes: an empty dialog named after its id.
QWidget* Stub(QWidget* owner, const char* name, int* made) {
  ++*made;
  auto* d = new QDialog(owner);
  d->setObjectName(name);
  return d;
}

class MeetingCommandsServerTest : public DizFixture {
 protected:
  void SetUp() override {
    testsupport::App();
    if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    const std::vector<TestUser> users = {{"alice", "a1", 1}, {"bob", "b1"}, {"carol", "c1"}, {"mia", "m1"}};
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = "Room1";
    std::string error;
    ASSERT_TRUE(testclient::MakeTestDatabase(dir.path(), "adminpw", users, rooms, &error)) << error;
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess((dir / "TandoraDB.mdb").string()));
    ASSERT_TRUE(
        c.Execute("INSERT INTO t_departmentmanager (dept_name, dept_manager, dept_phone) VALUES (?, ?, '')",
                  {AdoValue::Text("研发部"), AdoValue::Text("mia")}))
        << c.GetLastErrorText();
    c.Close();
    testclient::WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
    ASSERT_TRUE(ProgramFolder::Init("Tandora", dir.path().string()));
    log.SetEcho(false);
    log.SetFileName((dir / "Tandora_log.txt").string());
    binding = std::make_unique<ui::QtLoopBinding>(window);
  }
  void TearDown() override {
    frame.reset();
    binding.reset();
    window.Close();
    DizFixture::TearDown();
  }

  // The window logged in as `name` (alice is the chairman), its user number
  // known.
  void OpenFrame(const std::string& name, const std::string& password, int role) {
    const std::string token = LoginToken(name, password, role);
    ASSERT_EQ(token.size(), kSessionTokenLength);
    const std::string ini = (dir / "Client.ini").string();
    for (auto [key, value] : {std::pair{"username", name},
                              {"ip", std::string("127.0.0.1")},
                              {"group", std::string("1")},
                              {"chaircontrol", std::to_string(role)}})
      CIniFile(ini).WriteString("Client", key, value, true);
    settings = std::make_unique<CClientSettings>(
        ini, std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
    CVideoConferenceMainFrame::Login login;
    login.roomName = "Room1";
    login.sessionToken = token;
    CVideoConferenceMainFrame::Display display;
    display.depth = 24;
    display.screenSize = QSize(1920, 1080);
    frame = std::make_unique<CVideoConferenceMainFrame>(
        CVideoConferenceMainFrame::Parts{window, *settings, log, prompter, nullptr, nullptr}, login, display);
    frame->ConnectToDiz();
    ASSERT_TRUE(Pump([&] { return frame->Core().State().OwnUserId() >= 0; })) << name;
  }
  // A second client, its records kept and dispatched.
  std::unique_ptr<CoreHarness> Member(const std::string& name, int role = 0) {
    auto h = Join(name, name.substr(0, 1) + "1", nullptr, role, true);
    EXPECT_TRUE(Pump([&] { return frame->Core().State().FindMember(name).has_value(); })) << name;
    return h;
  }
  // The next control record of `type` at `h` while the window runs.
  std::optional<Blob> Next(CoreHarness& h, ControlType type, std::chrono::milliseconds timeout = 10s) {
    std::optional<Delivered> got;
    Pump(
        [&] {
          return (got = h.handlers.control.Wait([&](const Delivered& d) { return IsControl(d.bytes, type); },
                                                5ms))
              .has_value();
        },
        timeout);
    if (!got) return std::nullopt;
    return got->bytes;
  }
  // Everything `h` has been sent up to a chat line the window sends last:
  // what arrived before it is all that the commands before sent.
  std::vector<Blob> UpToMarker(CoreHarness& h) {
    EXPECT_TRUE(frame->Core().Dispatcher().SendChat("全部", "marker", CharFormat{}));
    std::vector<Blob> out;
    bool seen = false;
    Pump([&] {
      for (Delivered& d : h.handlers.control.Drain()) {
        out.push_back(d.bytes);
        const std::string text(d.bytes.begin(), d.bytes.end());
        if (text.find("marker") != std::string::npos) seen = true;
      }
      return seen;
    });
    EXPECT_TRUE(seen);
    return out;
  }
  std::optional<AdmissionCode> Admission(const std::string& name, const std::string& password) {
    testclient::ProtocolClient c;
    if (!c.Connect()) return std::nullopt;
    if (c.Login(name, password, 0, ControlType::LoginRequest, 30s).verdict != LoginVerdict::Accepted)
      return std::nullopt;
    return c.RequestAdmission("1", {}, 30s);
  }

  ui::MessageWindow window;
  std::unique_ptr<ui::QtLoopBinding> binding;
  ui::ScriptedPrompter prompter;
  CLogFile log;
  std::unique_ptr<CClientSettings> settings;
  std::unique_ptr<CVideoConferenceMainFrame> frame;
};

TEST_F(MeetingCommandsServerTest, ChairmansCommandsReachTheRoom) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  auto bob = Member("bob");
  ASSERT_TRUE(frame->Core().State().IsChairman());

  // Chairman control mode: No sends nothing, Yes sends mode 1; free mode back.
  prompter.QueueAnswer(false);
  ASSERT_TRUE(frame->RunCommand(32918));
  EXPECT_EQ(frame->ConferenceMode(), 0);
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32918));
  auto mode = Next(*bob, ControlType::ModeChange);
  ASSERT_TRUE(mode);
  EXPECT_EQ((*mode)[40], 1);
  EXPECT_EQ(frame->ConferenceMode(), 1);
  EXPECT_TRUE(Pump([&] { return bob->core().State().ConferenceMode() == 1; }));
  // Asked again in that mode: only the note.
  ASSERT_TRUE(frame->RunCommand(32918));
  EXPECT_EQ(prompter.LastText(), "现在会议室已经是主席控制模式");
  prompter.QueueAnswer(false);
  ASSERT_TRUE(frame->RunCommand(32919));
  EXPECT_EQ(frame->ConferenceMode(), 1);
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32919));
  mode = Next(*bob, ControlType::ModeChange);
  ASSERT_TRUE(mode);
  EXPECT_EQ((*mode)[40], 0);
  EXPECT_TRUE(Pump([&] { return bob->core().State().ConferenceMode() == 0; }));

  // The automatic video sync: asked, switched, ticked.
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(33006));
  EXPECT_EQ(prompter.LastText(), "是否取消主席的视频自动同步");
  EXPECT_FALSE(frame->Core().State().AutoVideoSync());
  EXPECT_FALSE(frame->CommandAction(33006)->isChecked());

  // Everybody's switched data closed; the chairman still reaches the room.
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32921));
  EXPECT_TRUE(Next(*bob, ControlType::CloseAllSwitched));
  const std::vector<Blob> after = UpToMarker(*bob);
  EXPECT_FALSE(after.empty());

  // Locked: a newcomer is refused as locked (2); unlocked: admitted (1).
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(33015));
  EXPECT_TRUE(frame->MeetingLocked());
  EXPECT_TRUE(frame->CommandAction(33015)->isChecked());
  UpToMarker(*bob);  // the DIZ has taken the lock before the marker
  EXPECT_EQ(Admission("carol", "c1"), AdmissionCode::Locked)
      << CZqKernel_String::Ansi2UTF8(testsupport::readFile(dir / "DIZ_log.txt"));
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(33015));
  EXPECT_EQ(prompter.LastText(), "是否解锁会议");
  EXPECT_FALSE(frame->MeetingLocked());
  UpToMarker(*bob);
  EXPECT_EQ(Admission("carol", "c1"), AdmissionCode::Admitted);

  // The stream request reaches the member who offered it, on its file
  // connection.
  frame->SetStreamOfferUser("bob");
  ASSERT_TRUE(frame->RunCommand(33061));
  std::optional<Delivered> request;
  ASSERT_TRUE(Pump([&] {
    return (request = bob->handlers.file.Wait(
                [](const Delivered& d) {
                  return d.bytes.size() >= 76 && d.bytes[0] == 0x06 && d.bytes[1] == 0x4B;
                },
                5ms))
        .has_value();
  }));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->bytes.data() + 8)), "alice");

  // Voice activation: on (the audio tracks its speakers), a tick opens the
  // video of the speaker the audio names by number in the first window and
  // tells the room (the own number and numbers nobody has are passed
  // over); off.
  AudioRestarts devices;
  frame->SetDevices(&devices);
  const auto bobNumber = frame->Core().State().UserId("bob");
  ASSERT_TRUE(bobNumber);
  devices.heard = {std::to_string(frame->Core().State().OwnUserId()), "9999", std::to_string(*bobNumber)};
  // Bob's camera sends nothing: the video below is the test's own.
  bob->core().State().SetVideoSendEnabled(false);
  bob->OnWindow([&] { bob->core().State().SetVideoDeviceOk(true); });
  ASSERT_TRUE(frame->Core().State().SetMemberByte("bob", MemberByte::CameraOk, 1));
  ASSERT_TRUE(frame->RunCommand(33148));
  EXPECT_TRUE(frame->VoiceActivation());
  EXPECT_TRUE(devices.tracking);
  EXPECT_TRUE(frame->CommandAction(33148)->isChecked());
  frame->OnVoiceActivationTick();
  auto sw = Next(*bob, ControlType::MediaSendSwitch);
  ASSERT_TRUE(sw);
  EXPECT_EQ((*sw)[40], 2);
  const auto bound = frame->Core().State().VideoWindow(0);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->user, "bob");
  // Shown already: nothing is sent again.
  frame->OnVoiceActivationTick();
  for (const Blob& b : UpToMarker(*bob)) EXPECT_FALSE(IsControl(b, ControlType::MediaSendSwitch));

  // The member's video through the DIZ into the window's decoder: every
  // record counted as received; after the gap (4 missing) the records up
  // to the next key frame are lost in transfer.
  ReceiveStatistics& stats = frame->ReceiveStats();
  stats.Start();
  const std::vector<uint8_t> payload(200, 0x11);
  for (auto [sequence, key] :
       {std::pair{1, true}, {2, false}, {3, false}, {5, false}, {6, false}, {7, true}, {8, false}})
    ASSERT_TRUE(bob->core().SendRecord(ConferenceCore::Link::Video,
                                       MakeVideoRecord("bob", sequence, key, payload, 640)));
  ASSERT_TRUE(Pump([&] { return stats.Peek().videoReceived == 7; })) << stats.Peek().videoReceived;
  EXPECT_EQ(stats.Peek().lostInTransfer, 2u);
  EXPECT_EQ(stats.Peek().lostInProcessing, 0u);
  for (int tick = 0; tick < ReceiveStatistics::kWindowSeconds; ++tick) EXPECT_FALSE(stats.Tick());
  const auto figures = stats.Tick();
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->received, "7个");
  EXPECT_EQ(figures->lostInTransfer, "2个");
  EXPECT_EQ(figures->videoLossRate, "28%");

  ASSERT_TRUE(frame->RunCommand(33148));
  EXPECT_FALSE(frame->VoiceActivation());
  EXPECT_FALSE(devices.tracking);

  // The audio devices restarted: the room hears of the state only when it
  // changed (ok, then failing twice: one record, audio 0).
  frame->RestartAudioDevices();
  devices.ok = false;
  frame->RestartAudioDevices();
  frame->RestartAudioDevices();
  EXPECT_EQ(devices.restarts, 3);
  std::vector<Blob> updates;
  for (const Blob& b : UpToMarker(*bob))
    if (IsControl(b, ControlType::UserStateUpdate)) updates.push_back(b);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0][40], 0);  // audio
  EXPECT_EQ(bob->core().State().MemberByte("alice", MemberByte::MicrophoneOk), 0);
  frame->SetDevices(nullptr);
}

// The votes' dialogs from their commands, and the chairman's sign-in
// dialog (kept) with a sign-in that still runs when the window closes:
// the DIZ has it stored.
TEST_F(MeetingCommandsServerTest, VoteDialogsOpenAndARunningSignInIsStoredWhenTheWindowCloses) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  auto bob = Member("bob");
  ASSERT_TRUE(frame->RunCommand(32978));
  EXPECT_TRUE(qobject_cast<CVoteListDlg*>(frame->Dialogs().Find(FrameDialog::VoteList)));
  delete frame->Dialogs().Find(FrameDialog::VoteList);
  ASSERT_TRUE(frame->RunCommand(32980));
  EXPECT_TRUE(qobject_cast<CVotingDlg*>(frame->Dialogs().Find(FrameDialog::Voting)));
  delete frame->Dialogs().Find(FrameDialog::Voting);

  ASSERT_TRUE(frame->RunCommand(33124));
  auto* dialog = qobject_cast<CSignMainDlg*>(frame->Dialogs().Find(FrameDialog::SignIn));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();
  ASSERT_TRUE(frame->RunCommand(33124));  // the same dialog again
  EXPECT_EQ(frame->Dialogs().Find(FrameDialog::SignIn), dialog);
  EXPECT_TRUE(dialog->isVisible());
  dialog->m_start->m_noLimit->click();
  dialog->m_start->m_content->setText("收尾");
  dialog->m_start->OnStart();
  ASSERT_TRUE(frame->SignIn().Running());
  EXPECT_EQ(frame->SignIn().Live().JoinedSigners(), "alice(主席),bob");

  prompter.QueueAnswer(true);
  frame->close();
  ASSERT_TRUE(frame->Closed());
  CoreSignInLink bobs(bob->core());
  std::vector<CSignRecord> history;
  // Asked again each second until the stored one is listed.
  for (int i = 0; i < 15 && history.empty(); ++i) {
    bobs.RequestHistory();
    Pump([&] { return !(history = bobs.History()).empty(); }, 1s);
  }
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].userNames, "alice(主席),bob");
  EXPECT_EQ(history[0].content, "收尾");
}

TEST_F(MeetingCommandsServerTest, MembersChairmanCommandsSendNothingAndThePushedRecordsAreDropped) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("bob", "b1", 0));
  auto alice = Member("alice", 1);
  ASSERT_FALSE(frame->Core().State().IsChairman());
  prompter.SetDefaultAnswer(true);
  for (int id : {32918, 32919, 32921, 33015, 33023, 33025, 33006}) EXPECT_FALSE(frame->RunCommand(id)) << id;
  // The refusals of the commands that say why (their dialogs there, which
  // a member never gets).
  int opened = 0;
  for (FrameDialog d : {FrameDialog::VoteList, FrameDialog::SignIn, FrameDialog::PeerToPeer})
    frame->Dialogs().SetMaker(d, [&](QWidget* o) { return Stub(o, "chairman's", &opened); });
  for (auto [id, text] :
       {std::pair{33100, "只有主席才有该权限"}, std::pair{32978, "只有主席才能进行投票管理"},
        std::pair{33124, "只有主席才能进行会议签到管理"},
        std::pair{33110, "只有主席才有点对点音视频连线的权限"}}) {
    ASSERT_TRUE(frame->RunCommand(id));
    EXPECT_EQ(prompter.LastText(), text);
  }
  EXPECT_EQ(opened, 0);
  // The same records pushed past the window: the DIZ drops them.
  ConferenceCore& core = frame->Core();
  core.SendControl(ControlType::ModeChange, {.room = true, .p40 = 1, .nameB = "bob"});
  core.SendControl(ControlType::CloseAllSwitched, {.room = true, .nameB = "bob"});
  core.SendControl(ControlType::LockMeeting, {.room = true, .nameA = "Room1", .p41 = 1, .nameB = "bob"});
  for (const Blob& b : UpToMarker(*alice))
    for (ControlType t : {ControlType::ModeChange, ControlType::CloseAllSwitched, ControlType::LockMeeting})
      EXPECT_FALSE(IsControl(b, t)) << int(t);
  EXPECT_EQ(alice->core().State().ConferenceMode(), 0);
  // The lock did not take: a newcomer enters.
  EXPECT_EQ(Admission("carol", "c1"), AdmissionCode::Admitted);

  // A member asks to manage a department: the DIZ answers none.
  int sheets = 0;
  frame->Dialogs().SetMaker(FrameDialog::DeptAdminSheet,
                            [&](QWidget* o) { return Stub(o, "sheet", &sheets); });
  ASSERT_TRUE(frame->RunCommand(33096));
  EXPECT_TRUE(Pump([&] { return prompter.LastText() == "本用户不具有部门管理员权限"; }));
  EXPECT_EQ(sheets, 0);
}

TEST_F(MeetingCommandsServerTest, DepartmentManagerGetsItsSheet) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("mia", "m1", 0));
  int sheets = 0;
  frame->Dialogs().SetMaker(FrameDialog::DeptAdminSheet,
                            [&](QWidget* o) { return Stub(o, "sheet", &sheets); });
  ASSERT_TRUE(frame->RunCommand(33096));
  ASSERT_TRUE(Pump([&] { return sheets == 1; }));
  EXPECT_GT(frame->ManagerDeptId(), 0);
  EXPECT_TRUE(frame->Dialogs().Find(FrameDialog::DeptAdminSheet)->isVisible());
}

TEST_F(MeetingCommandsServerTest, RemoteSettingsAskedShownChangedAndApplied) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  // Bob's settings and devices: long device names make the answer longer
  // than the old 923-byte limit.
  const std::filesystem::path bobDir = dir / "bob";
  std::filesystem::create_directories(bobDir);
  CClientSettings bobSettings(
      (bobDir / "Client.ini").string(),
      std::make_unique<secret::DataProtection>("TandoraTest", (bobDir / "key").string(), false));
  bobSettings.LoadFromIni();
  bobSettings.SetAudioBufferSize(8);
  bobSettings.SetAudioQuality(5);
  bobSettings.SetAudioInputDeviceId(0);
  FakeDevices devices;
  for (int i = 0; i < 30; ++i)
    devices.inputs.push_back("很长的输入设备名称 alsa_input.pci-0000_00_1f.3." + std::to_string(i));
  auto bob = Member("bob");
  RemoteSettingsService bobService(bob->core(), bobSettings, devices);
  RemoteSettingsContent bobContent(bobService);
  bob->OnWindow([&] { bob->core().Dispatcher().SetContent(&bobContent); });

  ASSERT_TRUE(frame->RunCommand(33025));
  auto* dlg = static_cast<CRemoteSettingDlg*>(frame->Dialogs().Find(FrameDialog::RemoteAudioSettings));
  ASSERT_TRUE(dlg && dlg->isVisible());
  auto* user = dlg->findChild<QComboBox*>("1209");
  ASSERT_EQ(user->count(), 1);  // bob, not the own name
  EXPECT_EQ(user->itemText(0), "bob");
  auto* inputs = dlg->findChild<QComboBox*>("1094");
  EXPECT_EQ(inputs->count(), 0);
  user->setCurrentIndex(0);
  dlg->OnUserChanged();
  ASSERT_TRUE(Pump([&] { return inputs->count() == static_cast<int>(devices.inputs.size()); }));
  EXPECT_EQ(inputs->itemText(31), QString::fromStdString(devices.inputs[31]));  // the document arrived whole
  EXPECT_EQ(dlg->findChild<QComboBox*>("1152")->currentText(), "8");
  EXPECT_EQ(dlg->findChild<QComboBox*>("1021")->currentIndex(), 5);
  Grab(*dlg, "remote-audio-settings.png");

  // The chairman picks another microphone and buffer, confirms, and bob's
  // Client.ini takes them; his audio restarts.
  inputs->setCurrentIndex(1);
  dlg->findChild<QComboBox*>("1152")->setCurrentText("12");
  prompter.QueueAnswer(true);
  dlg->findChild<QPushButton*>("3")->click();
  EXPECT_EQ(prompter.LastText(), "是否需要修改bob的音频设置?");
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_TRUE(Pump([&] { return devices.audioRestarts == 1; }));
  EXPECT_EQ(bobSettings.GetAudioInputDeviceId(), 1);
  EXPECT_EQ(bobSettings.GetAudioBufferSize(), 12);
  EXPECT_EQ(CIniFile((bobDir / "Client.ini").string()).ReadString("Client", "audioBufferSize"), "12");

  // Bad values change nothing; a good one among them is taken.
  RemoteAudioSettings bad;
  bad.inputId = 99;
  bad.outputId = -1;
  bad.bufferSize = 0;
  bad.codecId = 1;
  bad.quality = 42;
  ASSERT_TRUE(frame->RemoteSettings().SendAudio("bob", bad));
  ASSERT_TRUE(Pump([&] { return devices.audioRestarts == 2; }));  // the codec was good
  EXPECT_EQ(bobSettings.GetAudioInputDeviceId(), 1);
  EXPECT_EQ(bobSettings.GetAudioBufferSize(), 12);
  EXPECT_EQ(bobSettings.GetAudioQuality(), 5);
  EXPECT_EQ(bobSettings.GetAudioCodec(), "SPEEX");

  // A microphone before the chosen one goes before the chairman's choice
  // comes: bob stores the number the chosen microphone has now.
  const std::string chosen = devices.inputs[5];
  devices.inputs.erase(devices.inputs.begin());
  RemoteAudioSettings moved;
  moved.inputId = 5;
  ASSERT_TRUE(frame->RemoteSettings().SendAudio("bob", moved));
  ASSERT_TRUE(Pump([&] { return devices.audioRestarts == 3; }));
  EXPECT_EQ(bobSettings.GetAudioInputDeviceId(), 4);
  EXPECT_EQ(devices.inputs[4], chosen);

  // The video dialog: the reply's camera (counting from 1) selected; an
  // unchanged confirm stores the same camera again and rebuilds the capture.
  bobSettings.SetVideoDeviceId(1);
  ASSERT_TRUE(frame->RunCommand(33023));
  auto* vdlg = static_cast<CRemoteSettingDlg*>(frame->Dialogs().Find(FrameDialog::RemoteVideoSettings));
  ASSERT_TRUE(vdlg);
  vdlg->findChild<QComboBox*>("1209")->setCurrentIndex(0);
  vdlg->OnUserChanged();
  auto* cameras = vdlg->findChild<QComboBox*>("1035");
  ASSERT_TRUE(Pump([&] { return cameras->count() == 1; }));
  EXPECT_EQ(cameras->currentIndex(), 0);
  EXPECT_EQ(vdlg->findChild<QComboBox*>("1036")->currentIndex(), 1);  // 640 wide
  Grab(*vdlg, "remote-video-settings.png");
  vdlg->findChild<QComboBox*>("1036")->setCurrentIndex(5);
  prompter.QueueAnswer(true);
  vdlg->OnConfirm();
  ASSERT_TRUE(Pump([&] { return devices.captureRebuilds == 1; }));
  EXPECT_EQ(bobSettings.GetVideoDeviceId(), 1);
  EXPECT_EQ(bobSettings.GetImageWidth(), 1920);
  EXPECT_EQ(bobSettings.GetVideoCodec(), "MPEG4");
}

// While the chairman's dialog is open for bob, another member's reply is
// not shown as bob's: the DIZ stamps the sender at byte 44 (over a forged
// name) and the dialog takes only the reply of the member it asked.
class FirstTrialRemoteSettings : public MeetingCommandsServerTest {
 protected:
  // A reply of carol's to alice, carrying `namedAs` at byte 44, and a chat
  // line after it: once the line is shown, the reply has arrived.
  void CarolReplies(CoreHarness& carol, const std::string& namedAs, const std::string& marker) {
    RemoteAudioSettings v;
    v.inputs = {"carol-mic"};
    v.outputs = {"carol-speaker"};
    CRemoteAudioSettingXml doc;
    doc.WriteNode(v);
    doc.OutOfElem();
    ASSERT_TRUE(carol.core().SendRecord(
        ConferenceCore::Link::Control,
        remotesettings::MakeRecord(ControlType::RemoteAudioSettingsReply, "alice", namedAs, doc.wireText())));
    carol.OnWindow([&] { carol.core().Dispatcher().SendChat("全部", marker, CharFormat{}); });
    ASSERT_TRUE(Pump([&] {
      return frame->TextDialog() &&
             frame->TextDialog()->Display()->toPlainText().contains(QString::fromStdString(marker));
    }));
  }
};

TEST_F(FirstTrialRemoteSettings, TheDialogTakesOnlyTheAskedMembersReply) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  const std::filesystem::path bobDir = dir / "bob";
  std::filesystem::create_directories(bobDir);
  CClientSettings bobSettings(
      (bobDir / "Client.ini").string(),
      std::make_unique<secret::DataProtection>("TandoraTest", (bobDir / "key").string(), false));
  bobSettings.LoadFromIni();
  FakeDevices devices;
  auto bob = Member("bob");
  auto carol = Member("carol");
  RemoteSettingsService bobService(bob->core(), bobSettings, devices);
  RemoteSettingsContent bobContent(bobService);

  ASSERT_TRUE(frame->RunCommand(33025));
  auto* dlg = static_cast<CRemoteSettingDlg*>(frame->Dialogs().Find(FrameDialog::RemoteAudioSettings));
  ASSERT_TRUE(dlg && dlg->isVisible());
  auto* user = dlg->findChild<QComboBox*>("1209");
  auto* inputs = dlg->findChild<QComboBox*>("1094");
  ASSERT_NE(user->findText("bob"), -1);
  user->setCurrentIndex(user->findText("bob"));
  dlg->OnUserChanged();  // bob does not answer yet

  // Carol's reply, naming bob where the sender stands, then one naming nobody.
  ASSERT_NO_FATAL_FAILURE(CarolReplies(*carol, "bob", "carol-1"));
  EXPECT_EQ(inputs->count(), 0) << "carol's reply shown as bob's";
  ASSERT_NO_FATAL_FAILURE(CarolReplies(*carol, "", "carol-2"));
  EXPECT_EQ(inputs->count(), 0);

  // Bob answers the next request: his devices show, and carol's later
  // reply does not replace them.
  bob->OnWindow([&] { bob->core().Dispatcher().SetContent(&bobContent); });
  dlg->OnUserChanged();
  ASSERT_TRUE(Pump([&] { return inputs->count() == static_cast<int>(devices.inputs.size()); }));
  EXPECT_EQ(inputs->itemText(0), QString::fromStdString(devices.inputs[0]));
  ASSERT_NO_FATAL_FAILURE(CarolReplies(*carol, "bob", "carol-3"));
  EXPECT_EQ(inputs->itemText(0), QString::fromStdString(devices.inputs[0]));
  EXPECT_EQ(inputs->findText("carol-mic"), -1);
  std::filesystem::create_directories(std::filesystem::path(ARTIFACT_DIR) / ".." / "first-trial");
  Grab(*dlg, "../first-trial/remote-audio-settings-bob.png");
}

// The local settings as the window runs them against the real DIZ: the
// meeting parameters reach the room, the local permissions reach the
// member list of the others, the dialogs open from their commands.
class LocalSettings : public MeetingCommandsServerTest {
 protected:
  template <class T>
  T* Open(int command, FrameDialog id) {
    EXPECT_TRUE(frame->RunCommand(command)) << command;
    return dynamic_cast<T*>(frame->Dialogs().Find(id));
  }
};

int32_t IntAt(const Blob& record, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, record.data() + offset, 4);
  return v;
}

TEST_F(LocalSettings, MeetingParametersReachTheRoom) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  auto bob = Member("bob");
  auto* d = Open<CRoomValidSetting>(33063, FrameDialog::MeetingParameters);
  ASSERT_TRUE(d && d->isVisible());
  for (int id : {1185, 1188, 1190, 1192, 1193, 1196}) d->Button(id)->setChecked(true);
  prompter.QueueAnswer(true);
  d->OnOK();
  auto record = Next(*bob, ControlType::MeetingParametersMessage);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->size(), 96u);
  EXPECT_EQ(IntAt(*record, 80), 0);
  EXPECT_EQ(IntAt(*record, 84), 1);
  EXPECT_EQ(IntAt(*record, 88), 1);
  EXPECT_EQ(IntAt(*record, 92), 101);
  EXPECT_TRUE(Pump([&] { return bob->core().State().Flags().recordingAllowed; }));
  EXPECT_TRUE(frame->Core().State().Flags().recordingAllowed);

  // Chairman control: the room follows, and both status texts say so.
  d = Open<CRoomValidSetting>(33063, FrameDialog::MeetingParameters);
  ASSERT_TRUE(d);
  d->Button(1186)->setChecked(true);
  prompter.QueueAnswer(true);
  d->OnOK();
  EXPECT_EQ(frame->ConferenceMode(), 1);
  EXPECT_EQ(frame->StatusText(161).toStdString(), "主席模式");  // the dispatcher's mode text
  EXPECT_TRUE(Pump([&] { return bob->core().State().ConferenceMode() == 1; }));
  EXPECT_TRUE(Pump([&] { return !frame->Dialogs().Find(FrameDialog::MeetingParameters); }));
}

TEST_F(LocalSettings, ForbiddenCameraShowsOffInTheRoom) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  auto bob = Member("bob");
  auto cameraOk = [&] { return bob->core().State().MemberByte("alice", MemberByte::CameraOk); };
  ASSERT_TRUE(Pump([&] { return cameraOk() == 1; }));
  auto* d = Open<CSystemSettingDlg>(33139, FrameDialog::LocalPermissions);
  ASSERT_TRUE(d && d->isVisible());
  prompter.QueueAnswer(true);
  d->Combo(1265)->setCurrentIndex(1);
  EXPECT_TRUE(frame->CameraForbidden());
  EXPECT_TRUE(Pump([&] { return cameraOk() == 0; }));
  // Closed and opened again: the kept dialog with the flag's position.
  d->close();
  EXPECT_EQ(Open<CSystemSettingDlg>(33139, FrameDialog::LocalPermissions), d);
  EXPECT_EQ(d->Combo(1265)->currentIndex(), 1);
  // Allowed again: the device counts as before.
  d->Combo(1265)->setCurrentIndex(0);
  EXPECT_FALSE(frame->CameraForbidden());
  EXPECT_TRUE(Pump([&] { return cameraOk() == 1; }));
  // The video settings' question is not asked while the camera is allowed.
  const size_t boxes = prompter.ShownBoxes().size();
  auto* video = Open<CVideoSettingDlg>(32911, FrameDialog::VideoSettings);
  ASSERT_TRUE(video && video->isVisible());
  EXPECT_EQ(video->windowModality(), Qt::NonModal);
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
  video->close();
  // Forbidden again, then allowed by the video settings' question: the
  // kept dialog shows it, and the room sees the camera again.
  prompter.QueueAnswer(true);
  d->Combo(1265)->setCurrentIndex(1);
  EXPECT_TRUE(Pump([&] { return cameraOk() == 0; }));
  prompter.QueueAnswer(true);
  video = Open<CVideoSettingDlg>(32911, FrameDialog::VideoSettings);
  EXPECT_EQ(prompter.LastText(), "摄像头已经被禁止，是否需要打开？");
  ASSERT_TRUE(video && video->isVisible());
  EXPECT_FALSE(frame->CameraForbidden());
  EXPECT_EQ(d->Combo(1265)->currentIndex(), 0);
  EXPECT_TRUE(Pump([&] { return cameraOk() == 1; }));
}

TEST_F(LocalSettings, DocumentsForbiddenStopsTheOwnSharedContent) {
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  auto bob = Member("bob");
  ASSERT_TRUE(frame->Core().State().DocumentSharingAllowed());
  auto* d = Open<CSystemSettingDlg>(33139, FrameDialog::LocalPermissions);
  ASSERT_TRUE(d);
  prompter.QueueAnswer(true);
  d->Combo(1267)->setCurrentIndex(1);
  EXPECT_TRUE(frame->DocumentsForbidden());
  EXPECT_FALSE(frame->Core().State().DocumentSharingAllowed());
  // The room hears that the own documents are off (6, kind 3, value 0).
  auto sync = Next(*bob, ControlType::ChairmanVideoSync);
  ASSERT_TRUE(sync);
  EXPECT_EQ((*sync)[40], 3);
  EXPECT_EQ((*sync)[41], 0);
  // Screen sharing forbidden while not sharing: only the flag.
  prompter.QueueAnswer(true);
  d->Combo(1266)->setCurrentIndex(1);
  EXPECT_TRUE(frame->ScreenSharingForbidden());
  for (const Blob& b : UpToMarker(*bob)) EXPECT_FALSE(IsControl(b, ControlType::ChairmanVideoSync));
}

TEST_F(LocalSettings, HotKeysFollowTheSettingsFromTheStart) {
  CIniFile((dir / "Client.ini").string()).WriteString("Client", "IsDelHotKey1", "1", true);
  ASSERT_NO_FATAL_FAILURE(OpenFrame("alice", "a1", 1));
  EXPECT_FALSE(frame->EscHotKeyOn());
  EXPECT_TRUE(frame->CaptureHotKeyOn());
  auto* d = Open<CHotKeySettingDialog>(33142, FrameDialog::HotKeySettings);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Combo(1249)->currentIndex(), 1);
  d->Combo(1249)->setCurrentIndex(0);
  EXPECT_TRUE(frame->EscHotKeyOn());
  EXPECT_EQ(settings->GetIsDelHotKey1(), 0);
  d->Combo(1036)->setCurrentIndex(1);
  EXPECT_FALSE(frame->CaptureHotKeyOn());
  EXPECT_EQ(settings->GetIsDelHotKey2(), 1);
}

}  // namespace
