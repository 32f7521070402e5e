// The movie windows on Qt's offscreen platform with the real libraries and
// the test media: a member gets "只有主席才有该权限" from both play buttons;
// the movie dialog plays, sends through its send thread, shows its times
// and rate, and its every close stops the send thread and tells the room;
// the library's stop closes it; the music dialog sends audio only from the
// window thread; the timers' restarts (at the last second of a movie, at 8
// seconds or less of music) over the stand-in library; and a viewer in the
// same process that joins the movie sees it in its window, which asks
// before it closes. Pictures of the three windows go to
// build/artifacts/movies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <filesystem>

#include "MovieFakes.h"
#include "client/movies/MovieSession.h"
#include "client/movies/ui/CMP3PlayDlg.h"
#include "client/movies/ui/CMovieDisaplayDlg.h"
#include "client/movies/ui/CMovieDlg.h"
#include "client/movies/ui/MovieFrame.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/QtPump.h"
#include "ui/Prompter.h"

using namespace movietest;
using namespace std::chrono_literals;
using testsupport::Pump;

namespace {

std::string Media(const std::string& name) { return std::string(MOVIE_MEDIA_DIR) + "/" + name; }

class FakePrompter : public ui::Prompter {
 public:
  std::string file;
  bool answer = true;
  std::vector<std::string> informed, asked, filters;
  void Inform(const std::string&, const std::string& text, std::function<void()> closed) override {
    informed.push_back(text);
    if (closed) closed();
  }
  void Ask(const std::string&, const std::string& question, std::function<void(bool)> a) override {
    asked.push_back(question);
    a(answer);
  }
  void ChooseFolder(const std::string&, std::function<void(std::string)>) override {}
  void ChooseFile(const FileChoice& choice, std::function<void(std::string)> a) override {
    filters.push_back(choice.filter);
    a(file);
  }
};

class FakeFrame : public movies::MovieFrame {
 public:
  FakePrompter prompter;
  int entered = 0, restored = 0, exited = 0, shown = 0;
  std::vector<std::string> messages, lines;
  ui::Prompter& Prompter() override { return prompter; }
  void EnterFullScreen(QWidget*) override { ++entered; }
  void RestoreFullScreenVideo() override { ++restored; }
  void ExitFullScreenLayout() override { ++exited; }
  void PostShowMovieDialog() override { ++shown; }
  void SystemMessage(const std::string& text) override { messages.push_back(text); }
  void DebugLine(const std::string& text) override { lines.push_back(text); }
};

void SavePicture(QWidget& w, const char* name) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  const QString file = QString::fromStdString((std::filesystem::path(ARTIFACT_DIR) / name).string());
  EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
}

class MoviePlayDialogs : public ::testing::Test {
 protected:
  MoviePlayDialogs() { testsupport::App(); }
  void TearDown() override {
    session.Player().SetIsClose(true);
    session.Player().Close();
    session.Viewer().CloseReelview();
  }
  FakeLink link;
  FakeFrame frame;
  movies::MovieSession session{link};
};

}  // namespace

TEST_F(MoviePlayDialogs, MemberGetsChairmanOnlyFromBothPlayButtons) {
  link.chairman = false;
  frame.prompter.file = Media("movie3.mp4");
  auto* movie = new movies::CMovieDlg(session, frame);
  movie->m_play->click();
  auto* music = new movies::CMP3PlayDlg(session, frame);
  music->m_open->click();
  EXPECT_EQ(frame.prompter.informed, (std::vector<std::string>{"只有主席才有该权限", "只有主席才有该权限"}));
  EXPECT_TRUE(frame.prompter.filters.empty()) << "no file is asked for";
  EXPECT_TRUE(link.Sent().empty());
  delete movie;
  delete music;
}

TEST_F(MoviePlayDialogs, MovieDialogPlaysSendsAndEveryCloseStopsItsThread) {
  frame.prompter.file = Media("movie3.mp4");
  QPointer<movies::CMovieDlg> dlg = new movies::CMovieDlg(session, frame);
  dlg->show();
  EXPECT_TRUE(dlg->SendThreadRunning()) << "started when the dialog opens";
  dlg->m_play->click();
  ASSERT_EQ(frame.prompter.filters.size(), 1u);
  EXPECT_EQ(frame.prompter.filters[0].rfind("All Files (*)", 0), 0u);
  EXPECT_EQ(dlg->m_fileName->text().toStdString(), "movie3.mp4");
  ASSERT_TRUE(Pump([&] { return link.SentOp(4).size() >= 30 && !dlg->m_rate->text().isEmpty(); }, 10s));
  const auto started = link.SentOp(5);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0][41], 0);
  EXPECT_EQ(started[0][42], 3);
  EXPECT_EQ(NameAt(started[0], 8), "alice");
  EXPECT_GE(link.SentOp(3).size(), 30u) << "the audio too";
  // The video records count from 1 in order.
  const auto video = link.SentOp(4);
  for (size_t i = 0; i < video.size(); ++i) ASSERT_EQ(IntAt(video[i], 4), static_cast<int32_t>(i + 1));
  EXPECT_EQ(video[0][3], 1) << "a key frame first";
  EXPECT_TRUE(dlg->m_rate->text().endsWith("kb/s")) << dlg->m_rate->text().toStdString();
  EXPECT_TRUE(dlg->m_frames->text().endsWith("帧"));
  EXPECT_EQ(dlg->m_length->text().toStdString(), "00:00:03");
  // The parameters of the movie that plays answer a join.
  const auto description = session.OwnDescription();
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(IntAt(std::vector<uint8_t>(description->begin(), description->end()), 20), 640);
  ASSERT_TRUE(Pump([&] { return dlg->m_picture->PaintedFrames() > 5; }, 5s));
  SavePicture(*dlg, "268-movie.png");

  dlg->m_pause->click();
  EXPECT_EQ(dlg->m_pause->text().toStdString(), "播放");
  dlg->m_pause->click();
  EXPECT_EQ(dlg->m_pause->text().toStdString(), "暂停");

  dlg->close();
  ASSERT_TRUE(Pump([&] { return dlg.isNull(); }, 2s)) << "the dialog goes when it closes";
  EXPECT_EQ(link.SentOp(8).size(), 1u) << "the room hears the movie stopped";
  EXPECT_TRUE(session.Player().GetIsClose());
  EXPECT_FALSE(session.OwnDescription().has_value());
  const size_t after = link.Sent().size();
  Pump([] { return false; }, 300ms);
  EXPECT_EQ(link.Sent().size(), after) << "nothing is sent after the close";
}

TEST_F(MoviePlayDialogs, TheLibrarysStopClosesTheDialog) {
  frame.prompter.file = Media("truncated.mp4");
  QPointer<movies::CMovieDlg> dlg = new movies::CMovieDlg(session, frame);
  dlg->show();
  dlg->m_play->click();
  ASSERT_TRUE(Pump([&] { return dlg.isNull(); }, 10s));
  ASSERT_EQ(frame.messages.size(), 1u);
  EXPECT_NE(frame.messages[0].find("无法打开文件"), std::string::npos) << frame.messages[0];
  EXPECT_TRUE(link.SentOp(4).empty());
}

TEST_F(MoviePlayDialogs, MusicDialogSendsAudioOnlyFromTheWindowThread) {
  frame.prompter.file = Media("tone440.mp3");
  QPointer<movies::CMP3PlayDlg> dlg = new movies::CMP3PlayDlg(session, frame);
  dlg->show();
  dlg->m_open->click();
  EXPECT_EQ(frame.prompter.filters, std::vector<std::string>{"mp3 (*.mp3)"});
  ASSERT_TRUE(Pump([&] { return link.SentOp(3).size() >= 20 && !dlg->m_length->text().isEmpty(); }, 10s));
  EXPECT_TRUE(link.SentOp(4).empty());
  ASSERT_EQ(link.SentOp(5).size(), 1u);
  EXPECT_EQ(link.SentOp(5)[0][41], 1);
  EXPECT_EQ(dlg->m_hint->geometry(), QRect(300, 300, 300, 300));
  EXPECT_EQ(dlg->m_length->text().toStdString(), "00:00:12");
  SavePicture(*dlg, "270-music.png");
  dlg->close();
  ASSERT_TRUE(Pump([&] { return dlg.isNull(); }, 2s));
  EXPECT_EQ(link.SentOp(8).size(), 1u);
  EXPECT_TRUE(session.Player().GetIsClose());
}

// The timers over the stand-in library: a movie starts again at its last
// second, music at 8 seconds or less (a file of 8 seconds at every tick).
TEST_F(MoviePlayDialogs, TimersStartTheFileAgain) {
  const std::string standins = std::filesystem::path(REELPUSH_STAND_IN).parent_path().string();
  movies::MovieSession stand(link, standins);
  ASSERT_TRUE(stand.Player().LoadReelpush());
  struct Case {
    bool music;
    int duration, current;
    bool restart;
  } cases[] = {
      {false, 12, 11, true}, {false, 12, 10, false}, {false, 12, 12, false}, {false, 0, 0, false},
      {true, 8, 0, true},    {true, 60, 52, true},   {true, 60, 51, false},  {true, 60, 60, true},
  };
  auto* movie = new movies::CMovieDlg(stand, frame);
  auto* music = new movies::CMP3PlayDlg(stand, frame);
  for (const Case& c : cases) {
    SetPushState(REELPUSH_STAND_IN, 0, 0, c.music, c.duration, c.current);
    TakeCalls(REELPUSH_STAND_IN);
    if (c.music)
      music->OnTimer();
    else
      movie->OnTimer();
    const auto calls = TakeCalls(REELPUSH_STAND_IN);
    EXPECT_EQ(calls == std::vector<std::string>{"seek 0"}, c.restart)
        << (c.music ? "music " : "movie ") << c.duration << " " << c.current;
    QSlider* slider = c.music ? music->m_slider : movie->m_slider;
    EXPECT_EQ(slider->maximum(), c.duration);
  }
  // Pause and stop as the buttons say; nothing while closed.
  SetPushState(REELPUSH_STAND_IN, 1, 0, 0);
  TakeCalls(REELPUSH_STAND_IN);
  movie->m_pause->click();
  EXPECT_TRUE(TakeCalls(REELPUSH_STAND_IN).empty());
  SetPushState(REELPUSH_STAND_IN, 0, 0, 0);
  movie->m_pause->click();
  EXPECT_EQ(TakeCalls(REELPUSH_STAND_IN), std::vector<std::string>{"pause"});
  movie->m_stop->click();
  EXPECT_EQ(TakeCalls(REELPUSH_STAND_IN), std::vector<std::string>{"isclose 1"});
  music->m_stop->click();
  EXPECT_EQ(TakeCalls(REELPUSH_STAND_IN), (std::vector<std::string>{"isclose 1", "close"}));
  delete movie;
  delete music;
}

// Full screen by the button and the picture's double click, back by a
// second one; ESC leaves it and shows the movie dialog again (33010);
// minimised, the dialog hides instead.
TEST_F(MoviePlayDialogs, FullScreenEscapeAndMinimise) {
  auto* movie = new movies::CMovieDlg(session, frame);
  movie->show();
  movie->m_fullScreen->click();
  EXPECT_EQ(frame.entered, 1);
  movie->m_fullScreen->click();
  EXPECT_EQ(frame.restored, 1);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(movie->m_picture, &doubleClick);
  EXPECT_EQ(frame.entered, 2);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(movie->m_picture, &escape);
  EXPECT_EQ(frame.exited, 1);
  EXPECT_EQ(frame.restored, 2);
  EXPECT_EQ(frame.shown, 1) << "33010 posted";
  EXPECT_TRUE(movie->isVisible()) << "ESC does not close it";
  movie->setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(Pump([&] { return !movie->isVisible(); }, 2s));
  EXPECT_FALSE(movie->windowState() & Qt::WindowMinimized);
  delete movie;
  movies::CMovieDisaplayDlg display(session, frame);
  display.show();
  QApplication::sendEvent(display.m_picture, &doubleClick);
  EXPECT_EQ(frame.entered, 3);
  QApplication::sendEvent(display.m_picture, &escape);
  EXPECT_EQ(frame.exited, 2);
  EXPECT_EQ(frame.shown, 1) << "the viewer's ESC shows no dialog";
}

// A viewer in the same process: the start asks it, it joins, the answer
// makes its decoders, and its window shows the movie; closing the window
// asks first: no keeps it, yes leaves.
TEST_F(MoviePlayDialogs, AViewerSeesTheMovieInItsWindowAndAsksBeforeClosing) {
  FakeLink bobLink;
  bobLink.own = "bob";
  FakeFrame bobFrame;
  movies::MovieSession bob(bobLink);
  QPointer<movies::CMovieDisaplayDlg> display;
  bob.SetWindow([&](const std::string&, bool music) { bob.Join(music); },
                [&](int w, int h) {
                  if (!display) display = new movies::CMovieDisaplayDlg(bob, bobFrame);
                  display->show();
                  bob.Viewer().SetHwnd(display->Surface(), w, h);
                });
  // Alice's records reach bob as the server relays them; bob's join is
  // answered with alice's parameters.
  link.onSend = [&](const std::vector<uint8_t>& r) {
    const std::span<const uint8_t> payload(r.data() + 40, r.size() - 40);
    switch (r[0]) {
      case 5:
        bob.Notice(NameAt(r, 8), r[41] != 0);
        break;
      case 3:
        bob.Audio(NameAt(r, 8), payload, IntAt(r, 4), r[2]);
        break;
      case 4:
        bob.Video(NameAt(r, 8), payload, IntAt(r, 4), r[3]);
        break;
      default:
        break;
    }
  };
  bobLink.onSend = [&](const std::vector<uint8_t>& r) {
    if (r[0] != 6) return;
    MovieStreamRecord reply;
    const auto d = session.OwnDescription();
    ASSERT_TRUE(d.has_value());
    std::memcpy(reply.description, d->data(), d->size());
    bob.StreamInfo("alice", reply, r[41] == 1, -1);
  };
  frame.prompter.file = Media("movie12.mp4");
  QPointer<movies::CMovieDlg> dlg = new movies::CMovieDlg(session, frame);
  dlg->show();
  dlg->m_play->click();
  ASSERT_TRUE(Pump(
      [&] {
        bobLink.RunTasks();
        return display && display->m_picture->PaintedFrames() > 20;
      },
      15s));
  EXPECT_EQ(display->windowTitle().toStdString(), "远程流媒体播放（双击视频全屏）");
  display->resize(640, 360);
  Pump([&] { return display->m_picture->PaintedFrames() > 30; }, 5s);
  const QImage picture = display->grab().toImage();
  const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  // One of the movie's saturated colours, not black, grey or white.
  const int high = std::max({centre.red(), centre.green(), centre.blue()});
  const int low = std::min({centre.red(), centre.green(), centre.blue()});
  EXPECT_GT(high - low, 100) << centre.name().toStdString();
  SavePicture(*display, "269-viewer.png");

  bobFrame.prompter.answer = false;
  display->close();
  EXPECT_EQ(bobFrame.prompter.asked, std::vector<std::string>{"是否关闭远程流媒体播放?"});
  EXPECT_TRUE(display->isVisible()) << "no keeps the window";
  const int painted = display->m_picture->PaintedFrames();
  ASSERT_TRUE(Pump(
      [&] {
        bobLink.RunTasks();
        return display->m_picture->PaintedFrames() > painted + 5;
      },
      5s))
      << "and keeps decoding";
  bobFrame.prompter.answer = true;
  display->close();
  EXPECT_FALSE(display->isVisible());
  const auto leave = bobLink.SentOp(2);
  ASSERT_EQ(leave.size(), 1u);
  EXPECT_EQ(NameAt(leave[0], 8), "bob");
  EXPECT_EQ(NameAt(leave[0], 44), "alice");
  EXPECT_TRUE(bob.WatchedSender().empty());
  dlg->close();
  Pump([&] { return dlg.isNull(); }, 2s);
  delete display;
}
