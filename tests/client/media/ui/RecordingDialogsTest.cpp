// The recording dialogs on Qt's offscreen platform: the screen recording's
// dialog (its rates, a start that succeeds or fails, a stop, the dead
// "停止"), the recording bar (the clock's hours beyond two digits, the stop
// that asks for each recording and closes only when none remains, the dead
// picture button, dragging), the automatic recording's boxes, folder and
// refusals against a real settings file, and the recording player on the
// real movie library with a short MP4 made at build time (played here
// only, paused, seeking, full screen, ESC, the second before the library's
// file closes, the warning when the library stops). Pictures of the four
// under build/artifacts/recording.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/media/ui/CAutoRecordDlg.h"
#include "client/media/ui/CRecordBarDlg.h"
#include "client/media/ui/CRecordPlayDlg.h"
#include "client/media/ui/CRecordScreenDlg.h"
#include "client/media/ui/RecordingFrame.h"
#include "client/movies/CReelpushLib.h"
#include "client/settings/CClientSettings.h"
#include "render/VideoWidget.h"
#include "secret/DataProtection.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Pump;

namespace {

class FakeFrame : public recording::RecordingFrame {
 public:
  explicit FakeFrame(const fs::path& dir)
      : settings((dir / "Client.ini").string(),
                 std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false)) {}

  ui::ScriptedPrompter prompter;
  CClientSettings settings;
  bool screen = false, local = false;
  // The start's answer: given at once unless held.
  bool startSucceeds = true, holdStart = false;
  std::function<void(bool)> pendingStart;
  std::vector<std::pair<int, int>> starts;  // fps, bits per second
  int ends = 0, bars = 0, entered = 0, restored = 0, exited = 0, shows = 0;
  std::vector<std::string> messages;
  int autoScreen = 0, autoLocal = 0;
  std::string screenFolder, localFolder;
  std::string playback;

  ui::Prompter& Prompter() override { return prompter; }
  void PostSystemMessage(const std::string& text) override { messages.push_back(text); }
  bool ScreenRecording() const override { return screen; }
  bool LocalRecording() const override { return local; }
  void StartScreenRecording(int fps, int bps, std::function<void(bool)> done) override {
    starts.emplace_back(fps, bps);
    if (holdStart) {
      pendingStart = std::move(done);
      return;
    }
    screen = startSucceeds;
    done(startSucceeds);
  }
  void EndScreenRecording() override {
    ++ends;
    screen = false;
  }
  // As the window's commands: a question each, stopped on yes.
  void StopScreenRecording(std::function<void()> stopped) override {
    prompter.Ask("提示", "是否停止全屏录制?", [this, stopped](bool yes) {
      if (!yes) return;
      screen = false;
      stopped();
    });
  }
  void StopLocalRecording(std::function<void()> stopped) override {
    prompter.Ask("提示", "是否停止录制本地视频", [this, stopped](bool yes) {
      if (!yes) return;
      local = false;
      stopped();
    });
  }
  void ShowRecordBar() override { ++bars; }
  CClientSettings& Settings() override { return settings; }
  recording::AutoRecordValues AutoRecord() override {
    return {&autoScreen, &screenFolder, &autoLocal, &localFolder};
  }
  std::string PlaybackFile() const override { return playback; }
  void EnterFullScreen(QWidget*) override { ++entered; }
  void RestoreFullScreenVideo() override { ++restored; }
  void ExitFullScreenLayout() override { ++exited; }
  void PostShowPlayback() override { ++shows; }
};

void SavePicture(QWidget& w, const char* name) {
  fs::create_directories(ARTIFACT_DIR);
  const QString file = QString::fromStdString((fs::path(ARTIFACT_DIR) / name).string());
  EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
}

// The settings file as text: what was written to it.
std::string IniText(CClientSettings& s) {
  std::ifstream in(s.GetPath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RecordingDialogs : public ::testing::Test {
 protected:
  RecordingDialogs() { testsupport::App(); }
  testsupport::TempDir dir;
  FakeFrame frame{dir.path()};
};

}  // namespace

TEST_F(RecordingDialogs, ScreenDialogOffersItsRatesAndStartsWithTheChosenOnes) {
  QPointer<recording::CRecordScreenDlg> dlg = new recording::CRecordScreenDlg(frame);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "全屏录制");
  ASSERT_EQ(dlg->m_frameRate->count(), 3);
  EXPECT_EQ(dlg->m_frameRate->itemText(0).toStdString(), "10");
  EXPECT_EQ(dlg->m_frameRate->itemText(2).toStdString(), "12");
  EXPECT_EQ(dlg->m_frameRate->currentText().toStdString(), "10");
  ASSERT_EQ(dlg->m_bitRate->count(), 8);
  EXPECT_EQ(dlg->m_bitRate->itemText(0).toStdString(), "100");
  EXPECT_EQ(dlg->m_bitRate->itemText(7).toStdString(), "800");
  EXPECT_EQ(dlg->m_bitRate->currentText().toStdString(), "600");
  SavePicture(*dlg, "242-record-screen.png");
  // "停止" does nothing, recording or not.
  dlg->m_stop->click();
  frame.screen = true;
  dlg->m_stop->click();
  frame.screen = false;
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(frame.ends, 0);
  EXPECT_TRUE(frame.starts.empty());

  dlg->m_frameRate->setCurrentText("12");
  dlg->m_bitRate->setCurrentText("300");
  dlg->m_record->click();
  ASSERT_EQ(frame.starts.size(), 1u);
  EXPECT_EQ(frame.starts[0], std::make_pair(12, 300'000));
  EXPECT_EQ(frame.messages, std::vector<std::string>{"开始录制屏幕视频"});
  EXPECT_EQ(frame.bars, 1);
  EXPECT_TRUE(Pump([&] { return dlg.isNull(); }, 2s)) << "closed once started";
}

TEST_F(RecordingDialogs, ScreenDialogsFailedStartLeavesAllIdleAndARunningOneStops) {
  // A start that fails (the save dialog cancelled) says nothing and shows
  // no bar; the dialog waits for the answer, then closes.
  frame.startSucceeds = false;
  frame.holdStart = true;
  QPointer<recording::CRecordScreenDlg> dlg = new recording::CRecordScreenDlg(frame);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
  dlg->m_record->click();
  dlg->m_record->click();  // a second press while the first waits
  EXPECT_EQ(frame.starts.size(), 1u);
  EXPECT_TRUE(dlg->isVisible());
  frame.pendingStart(false);
  EXPECT_TRUE(Pump([&] { return dlg.isNull(); }, 2s));
  EXPECT_TRUE(frame.messages.empty());
  EXPECT_EQ(frame.bars, 0);
  EXPECT_FALSE(frame.screen);

  // With a screen recording running, "录制" ends it at once and closes.
  frame.screen = true;
  dlg = new recording::CRecordScreenDlg(frame);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
  dlg->m_record->click();
  EXPECT_EQ(frame.ends, 1);
  EXPECT_FALSE(frame.screen);
  EXPECT_EQ(frame.starts.size(), 1u);
  EXPECT_EQ(frame.prompter.ShownBoxes().size(), 0u) << "no question";
  EXPECT_TRUE(Pump([&] { return dlg.isNull(); }, 2s));

  // A dialog that went before its start was answered is not touched.
  frame.holdStart = true;
  frame.startSucceeds = true;
  dlg = new recording::CRecordScreenDlg(frame);
  dlg->m_record->click();
  delete dlg;
  frame.pendingStart(true);
  EXPECT_EQ(frame.bars, 1);
}

TEST_F(RecordingDialogs, BarClockShowsHoursBeyondTwoDigits) {
  struct Case {
    int64_t seconds;
    const char* shown;
  } cases[] = {{0, "00:00:00"},     {59, "00:00:59"},      {61, "00:01:01"},     {3661, "01:01:01"},
               {86399, "23:59:59"}, {360000, "100:00:00"}, {359999, "99:59:59"}, {-5, "00:00:00"}};
  int64_t now = 1'700'000'000;
  recording::CRecordBarDlg bar(frame, nullptr, [&] { return now; });
  EXPECT_EQ(bar.m_clock->text().toStdString(), "00:00:00");
  EXPECT_TRUE(bar.TimerActive());
  for (const Case& c : cases) {
    now = 1'700'000'000 + c.seconds;
    bar.OnTimer();
    EXPECT_EQ(bar.m_clock->text().toStdString(), c.shown) << c.seconds;
  }
  // Restarted, it counts from the restart.
  now = 1'800'000'000;
  bar.RestartClock();
  EXPECT_EQ(bar.m_clock->text().toStdString(), "00:00:00");
  now += 3661;
  bar.OnTimer();
  EXPECT_EQ(bar.m_clock->text().toStdString(), "01:01:01");
}

TEST_F(RecordingDialogs, BarTicksEverySecondOnItsOwn) {
  recording::CRecordBarDlg bar(frame);
  bar.show();
  // The real clock moves the text within a few seconds.
  EXPECT_TRUE(Pump([&] { return bar.m_clock->text() != "00:00:00"; }, 4s))
      << bar.m_clock->text().toStdString();
  bar.RestartClock();
  EXPECT_EQ(bar.m_clock->text().toStdString(), "00:00:00");
}

TEST_F(RecordingDialogs, BarStopAsksForEachRecordingAndClosesWhenNoneRemains) {
  struct Case {
    const char* name;
    bool screen, local;
    std::vector<bool> answers;
    size_t questions;
    bool closes;
  } cases[] = {
      {"screen, yes", true, false, {true}, 1, true},
      {"screen, no", true, false, {false}, 1, false},
      {"local, yes", false, true, {true}, 1, true},
      {"both, yes twice", true, true, {true, true}, 2, true},
      {"both, screen only", true, true, {true, false}, 2, false},
      {"neither", false, false, {}, 0, true},
  };
  for (const Case& c : cases) {
    FakeFrame f(dir.path());
    f.screen = c.screen;
    f.local = c.local;
    for (bool a : c.answers) f.prompter.QueueAnswer(a);
    recording::CRecordBarDlg bar(f);
    bar.show();
    bar.m_stop->click();
    EXPECT_EQ(f.prompter.Count(ui::ScriptedPrompter::Shown::Question), c.questions) << c.name;
    EXPECT_EQ(bar.isVisible(), !c.closes) << c.name;
  }
  // The picture button does nothing.
  frame.screen = true;
  recording::CRecordBarDlg bar(frame);
  bar.show();
  bar.m_picture->click();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(frame.prompter.ShownBoxes().empty());
  EXPECT_TRUE(frame.screen);
  SavePicture(bar, "336-record-bar.png");
  bar.Close();
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(RecordingDialogs, BarMovesWhenDraggedAnywhere) {
  recording::CRecordBarDlg bar(frame);
  bar.show();
  bar.move(100, 100);
  QCoreApplication::processEvents();
  const QPoint before = bar.pos();
  QWidget* text = bar.m_clock;  // a label: the drag goes to the bar
  const QPoint at = text->rect().center();
  QTest::mousePress(text, Qt::LeftButton, {}, at);
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 25)),
                   QPointF(text->mapToGlobal(at + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(text, &move);
  QTest::mouseRelease(text, Qt::LeftButton, {}, at + QPoint(40, 25));
  EXPECT_EQ(bar.pos(), before + QPoint(40, 25));
}

TEST_F(RecordingDialogs, AutoRecordBoxesExcludeEachOtherAndAreWrittenAtOnce) {
  frame.settings.SetRecordScreenPath("/rec/");
  frame.settings.SetRecordLocalVideoPath("/rec/");
  frame.settings.SetIsAutoRecordScreen(1);
  auto dlg = std::make_unique<recording::CAutoRecordDlg>(frame);
  dlg->show();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "自动录制设置");
  // Opened, the window's values are the settings'.
  EXPECT_EQ(frame.autoScreen, 1);
  EXPECT_EQ(frame.autoLocal, 0);
  EXPECT_EQ(frame.screenFolder, "/rec/");
  EXPECT_EQ(dlg->m_folder->text().toStdString(), "/rec/");
  EXPECT_TRUE(dlg->m_screenAuto->isChecked());
  SavePicture(*dlg, "322-auto-record.png");

  // Ticking the local box unticks the screen box; both keys are written
  // before any button closes the dialog.
  dlg->m_localAuto->click();
  EXPECT_FALSE(dlg->m_screenAuto->isChecked());
  EXPECT_TRUE(dlg->m_localAuto->isChecked());
  EXPECT_EQ(frame.autoLocal, 1);
  EXPECT_EQ(frame.autoScreen, 0);
  {
    CClientSettings fresh(frame.settings.GetPath(), std::make_unique<secret::DataProtection>(
                                                        "TandoraTest", (dir.path() / "key").string(), false));
    EXPECT_EQ(fresh.GetIsAutoRecordLocalVideo(), 1);
    EXPECT_EQ(fresh.GetIsAutoRecordScreen(), 0);
  }
  // Unticked, its key and flag are 0.
  dlg->m_localAuto->click();
  EXPECT_EQ(frame.autoLocal, 0);
  EXPECT_EQ(frame.settings.GetIsAutoRecordLocalVideo(), 0);
  // Cancelled, the boxes' keys stay written.
  dlg->m_screenAuto->click();
  dlg->m_cancel->click();
  EXPECT_EQ(frame.settings.GetIsAutoRecordScreen(), 1);
  EXPECT_EQ(frame.autoScreen, 1);
  EXPECT_TRUE(frame.messages.empty());
}

TEST_F(RecordingDialogs, AutoRecordFolderHoldsAtOnceButIsWrittenOnlyByOk) {
  auto dlg = std::make_unique<recording::CAutoRecordDlg>(frame);
  dlg->show();
  // A cancelled folder dialog changes nothing.
  frame.prompter.QueueFolder("");
  dlg->m_browse->click();
  EXPECT_EQ(frame.screenFolder, "");
  const fs::path chosen = dir.path() / "录像";
  fs::create_directories(chosen);
  frame.prompter.QueueFolder(chosen.string());
  dlg->m_browse->click();
  EXPECT_EQ(frame.prompter.ShownBoxes().back().caption, "请选择目录");
  EXPECT_EQ(dlg->m_folder->text().toStdString(), chosen.string());
  EXPECT_EQ(frame.screenFolder, chosen.string() + "/");
  EXPECT_EQ(frame.localFolder, chosen.string() + "/");
  // Cancelled: the window keeps the folder, the file does not have it.
  dlg->m_cancel->click();
  EXPECT_EQ(frame.screenFolder, chosen.string() + "/");
  EXPECT_EQ(IniText(frame.settings).find("录像"), std::string::npos);
  EXPECT_EQ(frame.settings.GetRecordScreenPath(), "");

  // With "确定" it is written; a ticked box is told of.
  dlg = std::make_unique<recording::CAutoRecordDlg>(frame);
  frame.prompter.QueueFolder(chosen.string());
  dlg->m_browse->click();
  dlg->m_screenAuto->click();
  dlg->m_ok->click();
  EXPECT_EQ(frame.settings.GetRecordScreenPath(), chosen.string() + "/");
  EXPECT_EQ(frame.settings.GetRecordLocalVideoPath(), chosen.string() + "/");
  EXPECT_EQ(frame.messages, std::vector<std::string>{"成功设置自动录像，下次启动系统后进行自动录像"});
  EXPECT_EQ(dlg->result(), QDialog::Accepted);

  // A folder that ends with its separator gets no second one.
  EXPECT_EQ(recording::CAutoRecordDlg::WithSeparator("/"), "/");
  EXPECT_EQ(recording::CAutoRecordDlg::WithSeparator("/a/"), "/a/");
  EXPECT_EQ(recording::CAutoRecordDlg::WithSeparator(""), "");
}

TEST_F(RecordingDialogs, AutoRecordRefusesAnAutomaticRecordingWithoutAFolder) {
  auto dlg = std::make_unique<recording::CAutoRecordDlg>(frame);
  dlg->show();
  dlg->m_screenAuto->click();
  EXPECT_EQ(frame.settings.GetIsAutoRecordScreen(), 1);
  dlg->m_ok->click();
  EXPECT_EQ(frame.prompter.LastText(), "录制路径不能为空");
  EXPECT_EQ(frame.prompter.ShownBoxes().back().caption, "提示");
  EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
  EXPECT_FALSE(dlg->m_screenAuto->isChecked());
  EXPECT_FALSE(dlg->m_localAuto->isChecked());
  EXPECT_EQ(frame.autoScreen, 0);
  EXPECT_EQ(frame.autoLocal, 0);
  EXPECT_EQ(frame.settings.GetIsAutoRecordScreen(), 0);
  EXPECT_EQ(frame.settings.GetIsAutoRecordLocalVideo(), 0);
  EXPECT_TRUE(frame.messages.empty());
  // Without a box ticked "确定" closes, both flags 0.
  dlg->m_ok->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(frame.prompter.Count(ui::ScriptedPrompter::Shown::Info), 1u);
}

// --- The recording player on the real library.

class RecordingPlayer : public RecordingDialogs {
 protected:
  void TearDown() override {
    library.SetIsClose(true);
    library.Close();
  }
  movies::CReelpushLib library{REELPUSH_LIBRARY_PATH};
};

TEST_F(RecordingPlayer, PlaysLocallyPausesSeeksAndClosesAfterASecond) {
  frame.playback = std::string(MOVIE_MEDIA_DIR) + "/movie3.mp4";
  QPointer<recording::CRecordPlayDlg> dlg = new recording::CRecordPlayDlg(library, frame);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "回放录像");
  dlg->show();
  ASSERT_TRUE(Pump([&] { return dlg->m_picture->PaintedFrames() > 5; }, 10s));
  EXPECT_TRUE(library.GetIsRecordFile());
  ASSERT_TRUE(Pump([&] { return dlg->m_length->text() == "00:00:03"; }, 5s))
      << dlg->m_length->text().toStdString();
  EXPECT_FALSE(library.GetIsClose());
  SavePicture(*dlg, "201-record-play.png");
  const QImage shot = dlg->m_picture->grab().toImage();
  const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  EXPECT_GT(std::max({middle.red(), middle.green(), middle.blue()}), 120) << "a coloured picture";

  dlg->m_pause->click();
  EXPECT_EQ(dlg->m_pause->text().toStdString(), "播放");
  dlg->m_pause->click();
  EXPECT_EQ(dlg->m_pause->text().toStdString(), "暂停");
  // The user's slider move seeks.
  dlg->m_slider->setRange(0, 3);
  dlg->m_slider->setSliderPosition(2);
  dlg->m_slider->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_TRUE(Pump([&] { return library.GetCurrentTime() >= 2; }, 3s));

  // Full screen by the button and by a double click on the picture; ESC
  // leaves it and shows the player again through the window.
  dlg->m_fullScreen->click();
  EXPECT_TRUE(dlg->FullScreen());
  EXPECT_EQ(frame.entered, 1);
  dlg->m_fullScreen->click();
  EXPECT_FALSE(dlg->FullScreen());
  QTest::mouseDClick(dlg->m_picture, Qt::LeftButton);
  EXPECT_TRUE(dlg->FullScreen());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg->m_picture, &esc);
  EXPECT_FALSE(dlg->FullScreen());
  EXPECT_EQ(frame.exited, 1);
  EXPECT_EQ(frame.shows, 1);
  QKeyEvent escDialog(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg, &escDialog);
  EXPECT_EQ(frame.shows, 2);
  EXPECT_TRUE(dlg->isVisible()) << "ESC never closes it";

  // Closed: it stops at once, the library's file closes a second later and
  // its sending is back on; then the dialog goes.
  const auto closed = std::chrono::steady_clock::now();
  dlg->close();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(dlg->Closing());
  EXPECT_TRUE(library.GetIsClose());
  EXPECT_TRUE(library.GetIsRecordFile()) << "the file is not closed yet";
  ASSERT_TRUE(Pump([&] { return dlg.isNull(); }, 3s));
  EXPECT_GE(std::chrono::steady_clock::now() - closed, 1000ms);
  EXPECT_FALSE(library.GetIsRecordFile());
  EXPECT_TRUE(frame.messages.empty());
}

TEST_F(RecordingPlayer, ShowsNothingUntilShownAndGoesWithTheLibrarysStop) {
  frame.playback = std::string(MOVIE_MEDIA_DIR) + "/truncated.mp4";
  QPointer<recording::CRecordPlayDlg> dlg = new recording::CRecordPlayDlg(library, frame);
  // Made but not shown, it plays nothing.
  Pump([] { return false; }, 200ms);
  EXPECT_EQ(dlg->m_picture->PaintedFrames(), 0);
  EXPECT_FALSE(library.GetIsRecordFile());
  EXPECT_TRUE(frame.messages.empty());
  dlg->show();
  ASSERT_TRUE(Pump([&] { return dlg.isNull(); }, 10s)) << "the library's stop closes it";
  ASSERT_EQ(frame.prompter.Count(ui::ScriptedPrompter::Shown::Info), 1u);
  EXPECT_EQ(frame.prompter.ShownBoxes()[0].caption, "重要提示");
  EXPECT_EQ(frame.prompter.LastText(), recording::CRecordPlayDlg::kTooLarge);
  EXPECT_FALSE(library.GetIsRecordFile());
  ASSERT_EQ(frame.messages.size(), 1u) << "the library's reason in the pane";
  EXPECT_NE(frame.messages[0].find("truncated.mp4"), std::string::npos) << frame.messages[0];
}
