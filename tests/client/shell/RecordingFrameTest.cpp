// The recordings' dialogs in the main window on Qt's offscreen platform:
// "开始录制" (32996) runs the screen recording's dialog, whose start shows the
// bar with its clock from zero, and the bar's stop asks and hides it; the
// automatic recording's dialog (33116) changes the window's own values;
// the recording player opens on a finished mp4 download through 1274 and plays it
// (the real movie library beside the program), keeps the movie dialog out
// while it is open, comes back with ESC and lets the movie in once its
// closing second is over.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "client/commands/FakeRecorder.h"
#include "client/content/CTextDlg.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/media/ui/CAutoRecordDlg.h"
#include "client/media/ui/CRecordBarDlg.h"
#include "client/media/ui/CRecordPlayDlg.h"
#include "client/media/ui/CRecordScreenDlg.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/FrameFixture.h"

namespace {

struct RecordingFrame : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  coretest::FakeRecorder screen, local;
  void SetUp() override {
    FrameFixture::SetUp();
    frame = Frame();
    frame->SetRecorders(&screen, &local);
  }
  void TearDown() override {
    frame.reset();
    FrameFixture::TearDown();
  }
  template <class Dialog>
  Dialog* Open(FrameDialog id) {
    return qobject_cast<Dialog*>(frame->Dialogs().Find(id));
  }
  bool Shown(const char* text) {
    return Pump([&] { return frame->TextDialog()->Display()->toPlainText().contains(text); });
  }
};

}  // namespace

TEST_F(RecordingFrame, TheScreenRecordingStartsWithItsBarAndTheBarStopsIt) {
  std::vector<std::pair<int, int>> starts;
  frame->SetScreenRecordingStart([&](int fps, int bps, std::function<void(bool)> done) {
    starts.emplace_back(fps, bps);
    screen.recording = true;
    done(true);
  });
  ASSERT_TRUE(frame->RunCommand(32996));
  QPointer<recording::CRecordScreenDlg> dialog = Open<recording::CRecordScreenDlg>(FrameDialog::RecordScreen);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  dialog->m_record->click();
  EXPECT_EQ(starts, (std::vector<std::pair<int, int>>{{10, 600'000}}));
  ASSERT_TRUE(Pump([&] { return dialog.isNull(); }));
  EXPECT_TRUE(Shown("开始录制屏幕视频"));
  EXPECT_FALSE(frame->CommandAction(32996)->isEnabled()) << "enabled only while no screen recording runs";
  auto* bar = Open<recording::CRecordBarDlg>(FrameDialog::RecordBar);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->m_clock->text().toStdString(), "00:00:00");
  EXPECT_TRUE(bar->TimerActive());
  // The bar's stop asks; "no" keeps it all.
  prompter.QueueAnswer(false);
  bar->m_stop->click();
  EXPECT_EQ(screen.stops, 0);
  EXPECT_TRUE(bar->isVisible());
  prompter.QueueAnswer(true);
  bar->m_stop->click();
  EXPECT_EQ(prompter.LastText(), "是否停止全屏录制?");
  EXPECT_EQ(screen.stops, 1);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(Shown("停止录制屏幕视频"));
  EXPECT_TRUE(frame->CommandAction(32996)->isEnabled());
}

TEST_F(RecordingFrame, WithoutAScreenRecorderNothingStarts) {
  ASSERT_TRUE(frame->RunCommand(32996));
  QPointer<recording::CRecordScreenDlg> dialog = Open<recording::CRecordScreenDlg>(FrameDialog::RecordScreen);
  ASSERT_TRUE(dialog);
  dialog->m_record->click();
  ASSERT_TRUE(Pump([&] { return dialog.isNull(); }));
  EXPECT_EQ(frame->Dialogs().Find(FrameDialog::RecordBar), nullptr);
  EXPECT_FALSE(screen.recording);
}

TEST_F(RecordingFrame, TheAutomaticRecordingsDialogChangesTheWindowsValues) {
  ASSERT_TRUE(frame->RunCommand(33116));
  auto* dialog = Open<recording::CAutoRecordDlg>(FrameDialog::AutoRecord);
  ASSERT_TRUE(dialog);
  prompter.QueueFolder(dir.path().string());
  dialog->m_browse->click();
  dialog->m_localAuto->click();
  EXPECT_EQ(frame->MediaSettings().autoRecordLocalVideo, 1);
  EXPECT_EQ(frame->MediaSettings().autoRecordScreen, 0);
  EXPECT_EQ(frame->MediaSettings().recordLocalVideoPath, dir.path().string() + "/");
  dialog->m_ok->click();
  EXPECT_TRUE(Shown("成功设置自动录像，下次启动系统后进行自动录像"));
  EXPECT_EQ(Settings().GetRecordLocalVideoPath(), dir.path().string() + "/");
}

TEST_F(RecordingFrame, ThePlayerOpensOnTheStoredFileAndKeepsTheMovieOut) {
  const std::string file = std::string(MOVIE_MEDIA_DIR) + "/movie3.mp4";
  // A finished download of an mp4 (in the files' dialog) stores it and
  // posts 1274: the player shows, playing it.
  ASSERT_TRUE(frame->RunCommand(32946));
  frame->FileShareProgress(4, file);
  EXPECT_EQ(frame->Dialogs().Find(FrameDialog::RecordPlayback), nullptr) << "posted";
  ASSERT_TRUE(Pump([&] { return frame->Dialogs().Find(FrameDialog::RecordPlayback) != nullptr; }));
  QPointer<recording::CRecordPlayDlg> player = Open<recording::CRecordPlayDlg>(FrameDialog::RecordPlayback);
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(frame->PlaybackFile(), file);
  ASSERT_TRUE(Pump([&] { return player->m_picture->PaintedFrames() > 5; }, 10s));
  // Another 1274 shows the same one.
  EXPECT_EQ(window.Send(wm::kCreateRecordPlayer), 1);
  EXPECT_EQ(Open<recording::CRecordPlayDlg>(FrameDialog::RecordPlayback), player.data());
  ExpectGrabbed(player, "recording-player-in-frame");
  // The movie dialog stays out while it is open.
  ASSERT_TRUE(frame->RunCommand(33010));
  EXPECT_EQ(frame->Dialogs().Find(FrameDialog::Movie), nullptr);
  // ESC shows it again through 33013, without a file question.
  const size_t boxes = prompter.ShownBoxes().size();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(player, &esc);
  player->hide();
  ASSERT_TRUE(Pump([&] { return player->isVisible(); }));
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
  // Closed, it goes after its second; then the movie may open.
  player->close();
  ASSERT_TRUE(Pump([&] { return player.isNull(); }, 3s));
  ASSERT_TRUE(frame->RunCommand(33010));
  QPointer<QWidget> movie = frame->Dialogs().Find(FrameDialog::Movie);
  ASSERT_TRUE(movie);
  // The movie dialog goes before the window (its deferred deletion would
  // outlive the movie session).
  movie->close();
  ASSERT_TRUE(Pump([&] { return movie.isNull(); }));
}

TEST_F(RecordingFrame, TheShutDownTakesTheOpenPlayer) {
  ASSERT_TRUE(frame->RunCommand(32946));
  frame->FileShareProgress(4, std::string(MOVIE_MEDIA_DIR) + "/movie3.mp4");
  ASSERT_TRUE(Pump([&] { return frame->Dialogs().Find(FrameDialog::RecordPlayback) != nullptr; }));
  QPointer<recording::CRecordPlayDlg> player = Open<recording::CRecordPlayDlg>(FrameDialog::RecordPlayback);
  ASSERT_TRUE(player);
  frame->StopAllThreads();
  EXPECT_TRUE(player.isNull());
}
