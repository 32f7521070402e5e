// The window's meeting commands on Qt's offscreen platform, without a
// server: the dialogs of other parts through the factory (kept and run),
// the players' exclusion with their busy texts, the recordings over fake
// recorders, polling against non-synchronised switching, voice activation's
// texts, autostart toggled from the menu, the upgrade with a stub updater
// (a planted one in the current folder never runs), ESC with an open
// region capture, a finished mp4 download, the device restarts told to the
// room only on a change, a shared screen's size, the movie's display window
// and the end of the own sharing, and the receive statistics dialog (grabbed to
// build/artifacts/client).
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <filesystem>

#include "client/commands/FakeRecorder.h"
#include "client/commands/FrameDevices.h"
#include "client/content/CTextDlg.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/movies/ui/CMP3PlayDlg.h"
#include "client/movies/ui/CMovieDlg.h"
#include "client/screen/ui/CScreenLittleDlg.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CLostPacketDlg.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/FrameFixture.h"
#include "support/BuildPath.h"

namespace {

namespace fs = std::filesystem;
namespace mc = meetingcommands;

// A dialog that counts the Escape keys it is sent.
class StubDialog : public QDialog {
 public:
  using QDialog::QDialog;
  int escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) ++escapes;
    QDialog::keyPressEvent(e);
  }
};

struct Devices : FrameDevices {
  bool audioOk = true, cameraOk = true, networkCamera = false;
  int audioRestarts = 0, cameraReopens = 0, networkStops = 0, recordings = 0;
  std::vector<std::string> AudioInputs() override { return {"mic"}; }
  std::vector<std::string> AudioOutputs() override { return {"out"}; }
  std::vector<std::string> Cameras() override { return {"cam"}; }
  int CaptureWidth() override { return 640; }
  bool RestartAudio() override {
    ++audioRestarts;
    return audioOk;
  }
  bool HasNetworkCamera() const override { return networkCamera; }
  void StopNetworkCameraCapture() override {
    ++networkStops;
    networkCamera = false;
  }
  bool ReopenLocalCamera() override {
    ++cameraReopens;
    return cameraOk;
  }
  bool HasLocalRecording() const override { return true; }
  bool StartLocalRecording() override {
    ++recordings;
    return true;
  }
  bool StartLocalRecordingTo(const std::string& path) override {
    recordedTo = path;
    return StartLocalRecording();
  }
  std::string recordedTo;
};

struct MeetingCommandsFrameTest : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  std::map<FrameDialog, int> made;
  void SetUp() override {
    FrameFixture::SetUp();
    Ini("chaircontrol", "1");
    frame = Frame();
    for (FrameDialog id : {FrameDialog::Movie, FrameDialog::Music, FrameDialog::RecordPlayback,
                           FrameDialog::FileShare, FrameDialog::RecordScreen, FrameDialog::RecordBar,
                           FrameDialog::SignIn, FrameDialog::PeerToPeer, FrameDialog::RegionCapture,
                           FrameDialog::TimerWindow, FrameDialog::AudioSettings, FrameDialog::VideoSettings})
      frame->Dialogs().SetMaker(id, [this, id](QWidget* owner) {
        ++made[id];
        auto* d = new StubDialog(owner);
        d->resize(200, 100);
        return d;
      });
  }
  void TearDown() override {
    frame.reset();
    FrameFixture::TearDown();
  }
  QWidget* Open(FrameDialog id) { return frame->Dialogs().Find(id); }
  bool Visible(FrameDialog id) { return Open(id) && Open(id)->isVisible(); }
};

TEST_F(MeetingCommandsFrameTest, FactoryKeepsOrMakesAnew) {
  // 33124 keeps one sign-in dialog; 33110 opens a new one each time.
  ASSERT_TRUE(frame->RunCommand(33124));
  QWidget* first = Open(FrameDialog::SignIn);
  ASSERT_TRUE(frame->RunCommand(33124));
  EXPECT_EQ(Open(FrameDialog::SignIn), first);
  EXPECT_EQ(made[FrameDialog::SignIn], 1);
  ASSERT_TRUE(frame->RunCommand(33110));
  ASSERT_TRUE(frame->RunCommand(33110));
  EXPECT_EQ(made[FrameDialog::PeerToPeer], 2);
  // The automatic recording's dialog is built: 33116 opens a new one, run
  // modally.
  frame->RefreshCommandStates();
  EXPECT_TRUE(frame->CommandAction(33116)->isEnabled());
  ASSERT_TRUE(frame->RunCommand(33116));
  QWidget* autoRecord = frame->Dialogs().Find(FrameDialog::AutoRecord);
  ASSERT_NE(autoRecord, nullptr);
  EXPECT_EQ(autoRecord->windowTitle().toStdString(), "自动录制设置");
  EXPECT_EQ(autoRecord->windowModality(), Qt::WindowModal);
  autoRecord->close();
  // The virtual background's picker and the hot keys' dialog are built.
  EXPECT_TRUE(frame->CommandAction(33144)->isEnabled());
  EXPECT_TRUE(frame->CommandAction(33142)->isEnabled());
  // The votes are built: "在线投票" opens for every member.
  EXPECT_TRUE(frame->CommandAction(32980)->isEnabled());
  EXPECT_TRUE(frame->CommandAction(33124)->isEnabled());
}

TEST_F(MeetingCommandsFrameTest, PlayersExcludeEachOther) {
  ASSERT_TRUE(frame->RunCommand(33010));
  ASSERT_TRUE(Visible(FrameDialog::Movie));
  ASSERT_TRUE(frame->RunCommand(33008));
  EXPECT_FALSE(Open(FrameDialog::Music));
  EXPECT_TRUE(Pump([&] { return frame->Popups().size() == 1; }));
  // Closed (and gone), the movie lets the music open.
  delete Open(FrameDialog::Movie);
  ASSERT_TRUE(frame->RunCommand(33008));
  EXPECT_TRUE(Visible(FrameDialog::Music));
  // The playback asks for an mp4 file; cancelled, nothing opens.
  delete Open(FrameDialog::Music);
  prompter.QueueFile("");
  ASSERT_TRUE(frame->RunCommand(33013));
  EXPECT_EQ(prompter.LastText(), "mp4 (*.mp4)");
  EXPECT_FALSE(Open(FrameDialog::RecordPlayback));
  prompter.QueueFile((dir / "meeting.mp4").string());
  ASSERT_TRUE(frame->RunCommand(33013));
  EXPECT_TRUE(Visible(FrameDialog::RecordPlayback));
  EXPECT_EQ(frame->PlaybackFile(), (dir / "meeting.mp4").string());
  // With the playback open, 33013 only shows it (no file asked), even while
  // music would be busy.
  const size_t boxes = prompter.ShownBoxes().size();
  Open(FrameDialog::RecordPlayback)->hide();
  ASSERT_TRUE(frame->RunCommand(33013));
  EXPECT_TRUE(Visible(FrameDialog::RecordPlayback));
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
  ASSERT_TRUE(frame->RunCommand(33010));
  EXPECT_FALSE(Open(FrameDialog::Movie));
}

TEST_F(MeetingCommandsFrameTest, FinishedMp4DownloadBecomesThePlayback) {
  ASSERT_TRUE(frame->RunCommand(32946));
  EXPECT_EQ(Open(FrameDialog::FileShare)->windowTitle(), "文件共享");
  frame->FileShareProgress(4, "/tmp/a.MP4");  // exactly "mp4" only
  EXPECT_FALSE(Open(FrameDialog::RecordPlayback));
  frame->FileShareProgress(4, "/tmp/a.mp4");
  // The player (1274, posted) shows it.
  ASSERT_TRUE(Pump([&] { return Visible(FrameDialog::RecordPlayback); }));
  EXPECT_EQ(frame->PlaybackFile(), "/tmp/a.mp4");
  ASSERT_TRUE(frame->RunCommand(33131));
  EXPECT_EQ(Open(FrameDialog::FileShare)->windowTitle(), "录像浏览");
}

TEST_F(MeetingCommandsFrameTest, RecordingsStartAndStop) {
  coretest::FakeRecorder screen, local;
  Devices devices;
  frame->SetRecorders(&screen, &local);
  frame->SetDevices(&devices);
  frame->Core().State().SetVideoDeviceOk(true);
  // Screen recording refused while the local recording runs.
  local.recording = true;
  frame->RefreshCommandStates();
  EXPECT_FALSE(frame->CommandAction(32838)->isEnabled());
  ASSERT_TRUE(frame->RunCommand(32996));
  EXPECT_EQ(prompter.LastText(), "已经开始录制了本地视频，请线暂停录制本地视频，再录制屏幕");
  EXPECT_FALSE(Open(FrameDialog::RecordScreen));
  // Stopped after its question; the bar closes with the last recording.
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32839));
  EXPECT_EQ(local.stops, 1);
  ASSERT_TRUE(frame->RunCommand(32996));
  EXPECT_TRUE(Open(FrameDialog::RecordScreen));
  // The local recording starts with its bar, in the file the save dialog names.
  prompter.QueueFile("/rec/mine.mp4");
  ASSERT_TRUE(frame->RunCommand(32838));
  EXPECT_EQ(devices.recordings, 1);
  EXPECT_EQ(devices.recordedTo, "/rec/mine.mp4");
  EXPECT_TRUE(Visible(FrameDialog::RecordBar));
  local.recording = true;
  screen.recording = true;
  frame->RefreshCommandStates();
  prompter.QueueAnswer(false);
  ASSERT_TRUE(frame->RunCommand(32997));
  EXPECT_EQ(screen.stops, 0);
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32997));
  EXPECT_EQ(screen.stops, 1);
  EXPECT_TRUE(Visible(FrameDialog::RecordBar));  // the local recording goes on
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32839));
  EXPECT_FALSE(Visible(FrameDialog::RecordBar));
  // Nothing recording: the stops say so.
  frame->RefreshCommandStates();
  EXPECT_FALSE(frame->RunCommand(32839));  // disabled by its rule
}

// With the automatic folder set, the local recording goes there without a
// question, its name made of the room, the user and the time, kept inside
// the folder whatever the names hold.
TEST_F(FrameFixture, TheAutomaticFolderTakesTheLocalRecordingWithoutAQuestion) {
  Ini("isAutoRecordLocalVideo", "1");
  Ini("recordLocalVideoPath", (dir / "rec").string() + "/");
  auto frame = Frame();
  Devices devices;
  frame->SetDevices(&devices);
  frame->Core().State().SetVideoDeviceOk(true);
  frame->Core().State().SetRoomName("../R1");
  frame->Core().State().SetUserName("u/7");
  ASSERT_TRUE(frame->RunCommand(32838));
  ASSERT_EQ(devices.recordings, 1);
  const std::filesystem::path path(devices.recordedTo);
  EXPECT_EQ(path.parent_path(), dir / "rec");
  const std::string name = path.filename().string();
  EXPECT_EQ(name.rfind("___R1(本地音视频)(u_7)", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("___R1(本地音视频)(u_7)").size() + 14 + 4) << name;
  EXPECT_TRUE(prompter.ShownBoxes().empty());
}

TEST_F(MeetingCommandsFrameTest, PollingAndSwitchingExcludeEachOther) {
  auto dialog = [&](const char* name) { return frame->findChild<QDialog*>(name); };
  frame->StartSelection({"a", "b"}, false);
  ASSERT_TRUE(frame->RunCommand(32939));
  EXPECT_EQ(prompter.ShownBoxes().back().kind, ui::ScriptedPrompter::Shown::Warning);
  EXPECT_NE(prompter.LastText().find("正在视频非同步切换"), std::string::npos);
  EXPECT_FALSE(dialog("207"));  // the polling dialog
  frame->StopSelection();
  ASSERT_TRUE(frame->RunCommand(32939));
  EXPECT_TRUE(dialog("207"));
  frame->StartPolling({"a", "b"}, 1, false, 10, false);
  ASSERT_TRUE(frame->RunCommand(33048));
  EXPECT_NE(prompter.LastText().find("正在视频轮巡"), std::string::npos);
  EXPECT_FALSE(dialog("282"));  // the selection dialog
  frame->StopPolling();
  ASSERT_TRUE(frame->RunCommand(33048));
  EXPECT_TRUE(dialog("282"));
}

TEST_F(MeetingCommandsFrameTest, AutostartFromTheMenuTwiceLeavesNoEntry) {
  const std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const fs::path entry = dir / "config" / "autostart" / "TandoraExBootRun.desktop";
  ASSERT_TRUE(frame->RunCommand(33102));
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_TRUE(frame->CommandAction(33102)->isChecked());
  ASSERT_TRUE(frame->RunCommand(33102));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(frame->CommandAction(33102)->isChecked());
  EXPECT_EQ(IniValue("isAutoRun"), "0");
  if (saved.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(MeetingCommandsFrameTest, UpgradeClosesThenStartsTheUpdaterBesideTheProgram) {
  const fs::path programs = dir / "programs", here = dir / "here";
  fs::create_directories(programs);
  fs::create_directories(here);
  for (auto [folder, mark] : {std::pair{programs, "started-beside"}, std::pair{here, "started-here"}}) {
    testsupport::writeFile(folder / "Update", "#!/bin/sh\necho $0 > '" + (dir / mark).string() + "'\n");
    fs::permissions(folder / "Update", fs::perms::owner_all);
  }
  const fs::path saved = fs::current_path();
  fs::current_path(here);
  frame->SetUpdaterFolder(programs.string());
  prompter.QueueAnswer(false);
  ASSERT_TRUE(frame->RunCommand(32943));
  EXPECT_FALSE(frame->Closed());
  prompter.QueueAnswer(true);
  ASSERT_TRUE(frame->RunCommand(32943));
  EXPECT_EQ(prompter.ShownBoxes().back().text, "升级需要关闭 Tandora,确定关闭Tandora?");
  EXPECT_TRUE(frame->Closed());
  fs::current_path(saved);
  EXPECT_TRUE(testsupport::waitUntil([&] { return fs::exists(dir / "started-beside"); }, 10s));
  EXPECT_NE(testsupport::readFile(dir / "started-beside").find(programs.string()), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "started-here"));
}

TEST_F(MeetingCommandsFrameTest, EscapeEndsTheRegionCapture) {
  ASSERT_TRUE(frame->RunCommand(8888));  // no capture: only leaves full screen
  ASSERT_TRUE(frame->RunCommand(32975));
  auto* capture = static_cast<StubDialog*>(Open(FrameDialog::RegionCapture));
  ASSERT_TRUE(capture);
  ASSERT_TRUE(frame->RunCommand(8888));
  EXPECT_EQ(capture->escapes, 1);
}

// A shared screen's size reaches the screen view (a screen as wide as this
// one loses its frame; sizes no screen has change nothing), the movie's
// picture opens its one display window, and the end of the own sharing
// closes the share bar once.
TEST_F(MeetingCommandsFrameTest, ScreenMovieAndShareNoticesReachTheirWindows) {
  struct RecordingView : CVideoConferenceMainFrame::ScreenView {
    std::vector<std::pair<ScreenSize, ScreenSize>> shown;
    void ShowScreen(ScreenSize screen, ScreenSize scroll) override { shown.emplace_back(screen, scroll); }
    void ResetScroll() override {}
  } view;
  auto& shown = view.shown;
  frame->SetScreenView(&view);
  const std::pair<intptr_t, intptr_t> bad[] = {{0, 1080}, {-1920, 1080}, {1920, -1}, {1 << 20, 1080}};
  for (auto [w, h] : bad) EXPECT_EQ(window.Send(wm::kScreenViewSize, w, h), 1) << w << "x" << h;
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(frame->SharedScreenSize());
  EXPECT_EQ(window.Send(wm::kScreenViewSize, 1920, 1080), 1);
  EXPECT_EQ(window.Send(wm::kScreenViewSize, 1280, 720), 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].second, (ScreenSize{1914, 1074}));
  EXPECT_EQ(shown[1].second, (ScreenSize{1280, 720}));
  EXPECT_EQ(frame->SharedScreenSize(), (ScreenSize{1280, 720}));

  int displays = 0;
  frame->Dialogs().SetMaker(FrameDialog::MovieDisplay, [&](QWidget* owner) {
    ++displays;
    return new QDialog(owner);
  });
  ASSERT_TRUE(window.Post(wm::kShowMovieWindow, 640, 360));
  ASSERT_TRUE(Pump([&] { return Visible(FrameDialog::MovieDisplay); }));
  ASSERT_TRUE(window.Post(wm::kShowMovieWindow, 320, 240));
  ASSERT_TRUE(Pump([&] { return frame->MoviePictureSize() == ScreenSize{320, 240}; }));
  EXPECT_EQ(displays, 1);

  std::vector<std::string> bar;
  frame->SetShareBar([&](const std::string& status) { bar.push_back(status); });
  EXPECT_EQ(window.Send(wm::kScreenShareStopped), 1);  // no bar: nothing
  EXPECT_TRUE(bar.empty());
  frame->ScreenShareStarted("共享中");
  ASSERT_TRUE(frame->ShareBarShown());
  EXPECT_EQ(window.Send(wm::kScreenShareStopped), 1);
  EXPECT_EQ(window.Send(wm::kScreenShareStopped), 1);
  EXPECT_EQ(bar, (std::vector<std::string>{"共享中", ""}));
  EXPECT_FALSE(frame->ShareBarShown());
  CRichEditCtrlEx* display = frame->TextDialog()->Display();
  ASSERT_TRUE(Pump([&] { return display->toPlainText().contains("已关闭屏幕共享"); }));
  EXPECT_EQ(display->toPlainText().count("已关闭屏幕共享"), 1);
}

// The frame's own share bar: made at the first own sharing at the top
// centre, shown again with a new status, gone with the server's end notice.
TEST_F(MeetingCommandsFrameTest, TheShareBarComesWithTheOwnSharingAndGoesWithItsEnd) {
  ASSERT_EQ(frame->ShareBar(), nullptr);
  EXPECT_TRUE(frame->Dialogs().HasMaker(FrameDialog::ScreenSource));
  frame->ScreenShareStarted("状态：正在共享本机的屏幕");
  CScreenLittleDlg* bar = frame->ShareBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->StatusText(), "状态：正在共享本机的屏幕");
  EXPECT_EQ(bar->pos(), QPoint(bar->DisplayWidth() / 2 - bar->width() / 2, 0));
  EXPECT_EQ(bar->Dock(), sharebar::kTop);
  frame->ScreenShareStarted("again");
  EXPECT_EQ(frame->ShareBar(), bar);
  EXPECT_EQ(bar->StatusText(), "again");
  EXPECT_EQ(window.Send(wm::kScreenShareStopped), 1);
  ASSERT_TRUE(Pump([&] { return frame->ShareBar() == nullptr; }));
}

TEST_F(MeetingCommandsFrameTest, DeviceRestartsTellTheRoomOnlyOfAChange) {
  Devices devices;
  frame->SetDevices(&devices);
  MeetingState& state = frame->Core().State();
  state.SetAudioDeviceOk(false);
  // Failing as before: restarted, the state kept.
  devices.audioOk = false;
  frame->RestartAudioDevices();
  EXPECT_EQ(devices.audioRestarts, 1);
  EXPECT_FALSE(state.AudioDeviceOk());
  devices.audioOk = true;
  frame->RestartAudioDevices();
  EXPECT_TRUE(state.AudioDeviceOk());
  EXPECT_EQ(devices.audioRestarts, 2);
  // The network camera: No keeps it; Yes stops it and reopens the local one.
  devices.networkCamera = true;
  prompter.QueueAnswer(false);
  frame->StopNetworkCamera();
  EXPECT_EQ(devices.cameraReopens, 0);
  EXPECT_EQ(prompter.LastText(), "是否结束网络摄像头的捕捉");
  prompter.QueueAnswer(true);
  frame->StopNetworkCamera();
  EXPECT_EQ(devices.networkStops, 1);
  EXPECT_EQ(devices.cameraReopens, 1);
  // 1330 with no network camera still restores the local camera.
  window.Send(wm::kIpCameraStopped);
  EXPECT_EQ(devices.cameraReopens, 2);
}

TEST_F(MeetingCommandsFrameTest, ReceiveStatisticsShowWholePercentages) {
  ReceiveStatistics& stats = frame->ReceiveStats();
  ASSERT_TRUE(frame->RunCommand(33112));
  auto* dlg = static_cast<CLostPacketDlg*>(frame->Dialogs().Find(FrameDialog::ReceiveStatistics));
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->Figure(1252), "正在统计，请等待30秒");
  for (int i = 0; i < 1000; ++i) stats.AddVideoReceived();
  stats.AddVideoLostInTransfer(7);
  stats.AddVideoLostInProcessing(50);
  for (int i = 0; i < 31; ++i) dlg->OnTick();
  EXPECT_EQ(dlg->Figure(1253), "1000个");
  EXPECT_EQ(dlg->Figure(1252), "0%");
  EXPECT_EQ(dlg->Figure(1256), "5%");
  EXPECT_EQ(dlg->Figure(1257), "0%");
  EXPECT_EQ(dlg->findChild<QLabel*>("1258")->text(), "30");
  fs::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(
      dlg->grab().save(QString::fromStdString((fs::path(ARTIFACT_DIR) / "receive-statistics.png").string())));
}

// The movie part's own dialogs: 33010 and 33008 open them (kept while
// open), and the shut-down closes the movie dialog, its send thread
// stopped first.
struct MoviePlayFrame : FrameFixture {};

TEST_F(MoviePlayFrame, TheShutDownClosesTheMovieDialogWithItsSendThread) {
  {
    auto frame = Frame();
    ASSERT_TRUE(frame->RunCommand(33008));
    QPointer<movies::CMP3PlayDlg> music =
        qobject_cast<movies::CMP3PlayDlg*>(frame->Dialogs().Find(FrameDialog::Music));
    ASSERT_TRUE(music);
    EXPECT_EQ(music->windowTitle().toStdString(), "会议背景音乐");
    music->close();
    ASSERT_TRUE(Pump([&] { return music.isNull(); }));
    ASSERT_TRUE(frame->RunCommand(33010));
    QPointer<movies::CMovieDlg> movie =
        qobject_cast<movies::CMovieDlg*>(frame->Dialogs().Find(FrameDialog::Movie));
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->isVisible());
    EXPECT_TRUE(movie->SendThreadRunning());
    // Hidden (minimised), the command shows the same one again.
    movie->hide();
    ASSERT_TRUE(frame->RunCommand(33010));
    EXPECT_EQ(frame->Dialogs().Find(FrameDialog::Movie), movie.data());
    EXPECT_TRUE(movie->isVisible());
    frame->StopAllThreads();
    // At once: a dialog left to a later turn of the event loop would outlive
    // the window and its movie session.
    EXPECT_TRUE(movie.isNull()) << "the movie dialog goes with the shut-down";
  }
}

}  // namespace
