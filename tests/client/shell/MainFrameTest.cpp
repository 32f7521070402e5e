// The main window and the start-up on Qt's offscreen platform, in this
// process: title, panes, texts, tabs, commands and menus; the depth check;
// the close with its question (No keeps everything, Yes and 1261 stop it),
// also while a worker is blocked in a send and posts flood in; minimise
// and 1270 without a tray; the splash's steps, its completion and its
// early close; the start-up's actions and the window's timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "client/content/CTextDlg.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CPaneView.h"
#include "client/shell/CSplashDlg.h"
#include "client/shell/CTrayIcon.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameFixture.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

using namespace std::chrono_literals;

namespace {

TEST_F(FrameFixture, TitlePanesTextsAndTabs) {
  Ini("chaircontrol", "0");
  auto frame = Frame(Screen(24, QSize(1366, 768)));
  EXPECT_EQ(frame->windowTitle(), "Tandora多媒体视频会议系统 1.0 (第一会议室)");
  EXPECT_EQ(Frame(Screen(24), "Room A")->windowTitle(), "Tandora多媒体视频会议系统 1.0 (Room A)");
  EXPECT_EQ(IniValue("roomName"), "Room A");  // the file holds code page 936: an ASCII name here

  struct Pane {
    int id;
    const char* caption;
    Qt::DockWidgetArea area;
  } panes[] = {
      {21455, "文本信息", Qt::BottomDockWidgetArea}, {21451, "本地视频  ", Qt::LeftDockWidgetArea},
      {21446, "用户信息", Qt::LeftDockWidgetArea},   {21456, "用户控制", Qt::LeftDockWidgetArea},
      {21452, "远程视频1", Qt::RightDockWidgetArea}, {21453, "远程视频2", Qt::RightDockWidgetArea},
      {21454, "远程视频3", Qt::RightDockWidgetArea},
  };
  for (const Pane& p : panes) {
    QDockWidget* dock = frame->findChild<QDockWidget*>(QString::number(p.id));
    ASSERT_TRUE(dock) << p.id;
    EXPECT_EQ(dock->windowTitle(), QString::fromUtf8(p.caption)) << p.id;
    EXPECT_EQ(frame->dockWidgetArea(dock), p.area) << p.id;
    EXPECT_TRUE(dynamic_cast<CPaneView*>(dock->widget())) << p.id;
  }
  EXPECT_EQ(frame->Sizes(), (PaneSizes{200, 250, 100, 65, 213}));

  struct Text {
    int pane;
    const char* text;
  } texts[] = {{160, "用户: bob(观众)"}, {161, "自由模式"},        {162, "控制信息:未连接"},
               {163, "视频通信:未连接"}, {164, "音频通信:未连接"}, {166, ""}};
  for (const Text& t : texts) EXPECT_EQ(frame->StatusText(t.pane), QString::fromUtf8(t.text)) << t.pane;

  QTabWidget* tabs = frame->Tabs();
  ASSERT_EQ(tabs->count(), 4);
  const char* titles[] = {"视频九分屏     ", "屏幕共享     ", "Cobro协同浏览     ", "电子白板     "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(titles[i]));
  EXPECT_FALSE(tabs->tabsClosable());
  EXPECT_EQ(frame->Core().State().UserName(), "bob");
  EXPECT_EQ(frame->Core().State().Room(), 3);
}

TEST_F(FrameFixture, EveryStatusPaneShowsItsWholeTextAt1600By900) {
  Ini("chaircontrol", "1");
  auto frame = Frame(Screen(24, QSize(1600, 900)));
  const std::pair<int, const char*> texts[] = {{160, "用户: 0001张三丰(主席)"},
                                               {161, "主席控制模式"},
                                               {162, "控制信息:未连接"},
                                               {163, "视频通信:未连接"},
                                               {164, "音频通信:未连接"},
                                               {166, "视频发送1843.2kb/s  接收6512.8kb/s"},
                                               {167, "音频发送64.0kb/s  接收256.0kb/s"},
                                               {173, "屏幕发送1024.5kb/s  接收1024.5kb/s"},
                                               {127, "视频丢包率:100%"},
                                               {1255, "主席同步视频:4路 音频:3路 DIZ总同步视频:12.45Mb/s"}};
  for (const auto& [pane, text] : texts) frame->SetStatusPaneText(pane, text);
  frame->resize(1600, 900);
  frame->show();
  QStatusBar* bar = frame->statusBar();
  ASSERT_TRUE(Pump([&] { return frame->isVisible() && bar->width() > 0; }));
  QApplication::processEvents();
  for (const auto& [pane, text] : texts) {
    auto* label = bar->findChild<QLabel*>(QString::number(pane));
    ASSERT_TRUE(label) << pane;
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(QString::fromUtf8(text)))
        << pane;
    EXPECT_LE(label->geometry().right(), bar->width()) << pane;
  }
  EXPECT_LE(frame->width(), 1600);
  const std::filesystem::path dir = ARTIFACT_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(bar->grab().save(QString::fromStdString((dir / "status-bar-1600.png").string())));
}

TEST_F(FrameFixture, TheKeptTabIsRestored) {
  struct Case {
    const char* key;
    int index;
  } cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"0", 3}, {"", 3}, {"9", 3}};
  for (const Case& c : cases) {
    Ini("activeTab", c.key);
    auto frame = Frame();
    frame->CreateViewsAndRestoreLayout();
    EXPECT_EQ(frame->Tabs()->currentIndex(), c.index) << c.key;
  }
}

TEST_F(FrameFixture, TheDepthCheckOnlyTellsTheUser) {
  EXPECT_FALSE(Frame(Screen(24))->TrueColourWarned());
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Info), 0u);
  EXPECT_FALSE(Frame(Screen(32))->TrueColourWarned());
  EXPECT_TRUE(Frame(Screen(16))->TrueColourWarned());
  ASSERT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Info), 1u);
  EXPECT_EQ(prompter.ShownBoxes()[0].text, "Tandora只支持32位的屏幕颜色");
  EXPECT_EQ(prompter.ShownBoxes()[0].caption, "提示");
}

TEST_F(FrameFixture, CommandsWithoutAHandlerAreDisabledAndRulesFollowTheMeeting) {
  Ini("chaircontrol", "0");
  auto frame = Frame();
  QMenuBar* bar = frame->menuBar();
  ASSERT_EQ(bar->actions().size(), 11);
  EXPECT_EQ(bar->actions()[0]->text(), "用户控制(&U)");
  EXPECT_EQ(bar->actions()[10]->text(), "帮助(&H)");
  // The documents' command loses its handler, as a part that is not there has none.
  frame->SetCommandHandler(32981, nullptr);
  for (int id : {33122, 32919, 32981}) EXPECT_FALSE(frame->CommandAction(id)->isEnabled()) << id;

  int runs = 0;
  frame->SetCommandHandler(32919, [&] { ++runs; });
  frame->SetCommandHandler(33127, [&] { ++runs; });
  QAction* freeMode = frame->CommandAction(32919);
  EXPECT_FALSE(freeMode->isEnabled());  // chairman only
  EXPECT_FALSE(frame->RunCommand(32919));
  EXPECT_TRUE(frame->CommandAction(33127)->isEnabled());
  EXPECT_TRUE(frame->RunCommand(33127));

  frame->Core().State().SetChairmanFlag(true);
  // The menu refreshes its states as it opens.
  QMenu* chairmanMenu = bar->actions()[1]->menu();
  emit chairmanMenu->aboutToShow();
  EXPECT_TRUE(freeMode->isEnabled());
  EXPECT_TRUE(freeMode->isCheckable() && freeMode->isChecked());
  freeMode->trigger();
  EXPECT_EQ(runs, 2);
}

TEST_F(FrameFixture, CloseNoKeepsTheMeetingYesAndForcedCloseStopIt) {
  auto frame = Frame();
  frame->show();
  frame->Tabs()->setCurrentIndex(1);
  frame->Core().State().SetTextPaneOpen(false);
  std::atomic<bool> stopped{false};
  frame->AddWorker().Start([&](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    stopped = true;
  });
  int closed = 0;
  frame->SetClosedHandler([&] { ++closed; });

  prompter.QueueAnswer(false);
  frame->close();
  EXPECT_EQ(prompter.LastText(), "确定关闭Tandora视频会议?");
  EXPECT_EQ(IniValue("activeTab"), "2");
  EXPECT_EQ(IniValue("textClosed"), "1");
  EXPECT_EQ(IniValue("smallVideoClosed"), "0");
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(frame->Closed());
  EXPECT_FALSE(stopped.load());
  EXPECT_EQ(closed, 0);

  prompter.QueueAnswer(true);
  frame->close();
  EXPECT_TRUE(frame->Closed());
  EXPECT_TRUE(stopped.load());
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 2u);
  EXPECT_TRUE(QFile::exists(CVideoConferenceMainFrame::LayoutFile()));

  auto forced = Frame();
  forced->show();
  window.Send(wm::kForcedClose);
  EXPECT_TRUE(forced->Closed());
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 2u);  // no question
}

TEST_F(FrameFixture, AForcedCloseWhileTheQuestionIsOpenClosesOnce) {
  auto frame = Frame();
  int closed = 0;
  frame->SetClosedHandler([&] { ++closed; });
  prompter.Hold(true);
  frame->OnClose();
  frame->OnClose();  // one question at a time
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 1u);
  frame->OnForcedClose();
  EXPECT_TRUE(frame->Closed());
  prompter.QueueAnswer(true);
  prompter.Release();  // the late Yes changes nothing
  EXPECT_EQ(closed, 1);
}

TEST_F(FrameFixture, ACloseWhileAWorkerIsBlockedInASendAndPostsFloodIn) {
  constexpr uint32_t kBlocking = wm::kApp + 0x400, kFlood = wm::kApp + 0x401;
  std::atomic<size_t> handled{0};
  window.On(kBlocking, [](ui::Message&) { return intptr_t{1}; });
  window.On(kFlood, [&](ui::Message& m) {
    handled += m.Payload<std::string>() ? 1 : 0;
    return intptr_t{0};
  });
  auto frame = Frame();
  std::atomic<bool> sending{false}, ended{false};
  std::atomic<size_t> posted{0};
  frame->AddWorker().Start([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      for (int i = 0; i < 50; ++i) posted += window.Post(kFlood, 0, 0, std::string(4096, 'x')) ? 1 : 0;
      sending = true;
      window.Send(kBlocking, 0, 0, std::string("waits"), stop);  // the window thread is busy closing
    }
    ended = true;
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return sending.load(); }, 5000ms));
  const auto start = std::chrono::steady_clock::now();
  frame->OnForcedClose();  // on the window thread, which the worker waits for
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(frame->Closed());
  // What was posted is handled or freed with the window.
  Pump([&] { return !window.HasPending(); });
  EXPECT_LE(handled.load(), posted.load());
}

TEST_F(FrameFixture, WithoutATrayMinimiseIsPlainAndALaterStartRestores) {
  auto frame = Frame();
  frame->show();
  EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  frame->showMinimized();
  Pump([&] { return frame->isMinimized(); }, 1000ms);
  QApplication::processEvents();
  EXPECT_TRUE(frame->isMinimized());
  EXPECT_FALSE(frame->Tray().Added());
  frame->HideToTray();  // CTRL+ALT+W's first half: no tray, stays minimised
  EXPECT_TRUE(frame->isMinimized());
  EXPECT_EQ(window.Send(wm::kRestoreFromTray), 1);
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_TRUE(frame->isVisible());
}

TEST(TrayIcon, TooltipsAreCutOnCharacterBoundaries) {
  EXPECT_EQ(CTrayIcon::CutTooltip(std::string(200, 'a')).size(), 127u);
  EXPECT_EQ(CTrayIcon::CutTooltip("Tandora视频会议终端"), "Tandora视频会议终端");
  const std::string chinese = std::string(125, 'a') + "视频";  // 125 + 3 + 3 bytes
  EXPECT_EQ(CTrayIcon::CutTooltip(chinese), std::string(125, 'a'));
  CTrayIcon tray;
  tray.RemoveIcon();
  tray.RemoveIcon();  // twice: nothing
  EXPECT_FALSE(tray.Added());
}

TEST_F(FrameFixture, SystemMessagesFromAnyThreadReachTheTextPane) {
  auto frame = Frame();
  std::thread([&] { frame->PostSystemMessage("会议开始"); }).join();
  ASSERT_TRUE(frame->TextDialog());
  CRichEditCtrlEx* display = frame->TextDialog()->Display();
  ASSERT_TRUE(Pump([&] { return display->toPlainText().contains("会议开始"); }));
  EXPECT_TRUE(display->toPlainText().endsWith(")系统消息\n会议开始\n"))
      << display->toPlainText().toStdString();
}

TEST_F(FrameFixture, StartupActionsNeedTheirFolderAndTheirTimersFireOnce) {
  Ini("isAutoRecordScreen", "1");
  Ini("recordScreenPath", "");
  Ini("isAutoRecordLocalVideo", "1");
  Ini("recordLocalVideoPath", (dir / "rec").string());
  Ini("ScreenAudioMode", "1");
  auto frame = Frame();
  int localStarts = 0;
  frame->SetTimerOwner(CVideoConferenceMainFrame::kAutoLocalRecordTimer, [&] { ++localStarts; });
  frame->RunStartupActions();
  EXPECT_FALSE(window.IsTimerActive(CVideoConferenceMainFrame::kAutoScreenRecordTimer));
  EXPECT_TRUE(window.IsTimerActive(CVideoConferenceMainFrame::kAutoLocalRecordTimer));
  CRichEditCtrlEx* display = frame->TextDialog()->Display();
  ASSERT_TRUE(Pump([&] { return display->toPlainText().contains("电脑音频输入"); }));
  const QString text = display->toPlainText();
  EXPECT_LT(text.indexOf("5秒钟开始自动录制本地视频\n"), text.indexOf("电脑音频输入"));
}

// The window's timers on a clock of the test's own.
struct TimerFixture : FrameFixture {
  ui::Clock::time_point now = ui::Clock::now();
  ui::MessageWindow clocked{[this] { return now; }};
  std::unique_ptr<CVideoConferenceMainFrame> frame;

  void SetUp() override {
    FrameFixture::SetUp();
    clocked.BindThread();
    CVideoConferenceMainFrame::Login login;
    login.roomName = "r";
    frame = std::make_unique<CVideoConferenceMainFrame>(
        CVideoConferenceMainFrame::Parts{clocked, Settings(), log, prompter}, login,
        CVideoConferenceMainFrame::Display{24, QSize(1920, 1080)});
  }
  void TearDown() override {
    frame.reset();
    clocked.Close();
    FrameFixture::TearDown();
  }
  void Advance(std::chrono::milliseconds ms) {
    for (auto step = 0ms; step < ms; step += 100ms) {
      now += 100ms;
      clocked.DispatchPending();
    }
  }
};

TEST_F(TimerFixture, TheSignInCountsDownOnItsTimerAndAOneShotRunsOnce) {
  // Started from the start page's state (the glue's timer hooks): one tick
  // a second, the sixtieth ends it and stops the timer.
  ASSERT_FALSE(frame->SignIn().Running());
  frame->SignIn().Start(true, "", 60);
  Advance(59 * 1000ms + 500ms);
  EXPECT_TRUE(frame->SignIn().Running());
  EXPECT_EQ(frame->SignIn().Elapsed(), 59);
  Advance(600ms);
  EXPECT_FALSE(frame->SignIn().Running());
  EXPECT_FALSE(clocked.IsTimerActive(CVideoConferenceMainFrame::kSignInTimer));

  int recordings = 0;
  frame->SetTimerOwner(CVideoConferenceMainFrame::kAutoScreenRecordTimer, [&] { ++recordings; });
  clocked.SetTimer(CVideoConferenceMainFrame::kAutoScreenRecordTimer, 5000ms);
  Advance(12000ms);
  EXPECT_EQ(recordings, 1);
}

// The start-up's splash and completion, without channels.
struct AppFixture : FrameFixture {
  std::optional<int> exitCode;
  std::unique_ptr<CVideoConferenceApp> app;

  void Make() {
    CVideoConferenceApp::Parts parts{window, Settings(), log, prompter,
                                     [this](int code) { exitCode = code; }};
    parts.display = Screen(24, QSize(1920, 1080));
    parts.connect = false;
    app = std::make_unique<CVideoConferenceApp>(std::move(parts));
  }
  void TearDown() override {
    app.reset();
    FrameFixture::TearDown();
  }
};

TEST_F(AppFixture, StepsAdvanceTheSplashWhichClosesOnceAfterTheFourth) {
  Make();
  app->StartMainWindow();
  CSplashDlg* splash = app->Splash();
  ASSERT_TRUE(splash && splash->isVisible());
  EXPECT_FALSE(app->MainFrame()->isVisible());
  int expected = 0;
  for (int step : {6, 3, 1}) {
    app->OnStartupStepDone(step);
    EXPECT_EQ(splash->Progress(), expected += 10);
  }
  app->OnStartupStepDone(1);  // a repeat advances the bar too
  EXPECT_EQ(splash->Progress(), 40);
  EXPECT_TRUE(splash->isVisible());
  const auto start = std::chrono::steady_clock::now();
  app->OnStartupStepDone(2);
  EXPECT_TRUE(app->Steps().Completed());
  EXPECT_TRUE(splash->isVisible());  // a second before it goes
  ASSERT_TRUE(Pump([&] { return !splash->isVisible() && app->MainFrame()->isVisible(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_TRUE(app->MainFrame()->isMaximized());
  EXPECT_FALSE(app->SplashActive());
  app->OnStartupStepDone(3);  // after the completion: ignored
  EXPECT_EQ(app->Steps().Reports(), 5);
  EXPECT_FALSE(exitCode);
}

TEST_F(AppFixture, ASplashClosedEarlyEndsTheProgramWithoutAQuestion) {
  Make();
  app->StartMainWindow();
  app->OnStartupStepDone(3);
  app->Splash()->close();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(app->MainFrame()->Closed());
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 0u);
}

TEST_F(AppFixture, TheInteractivePathWithoutItsDialogsEndsWithAMessage) {
  Ini("isMultiExe", "1");
  Make();
  EXPECT_TRUE(app->InitInstance({}));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Info), 1u);
  EXPECT_FALSE(app->MainFrame());
}

}  // namespace
