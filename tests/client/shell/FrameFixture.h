// The main window on Qt's offscreen platform in this process: the
// application, an event pump with a deadline, and a fixture that makes a
// window over a settings file of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

using namespace std::chrono_literals;

using testsupport::App;

// Runs Qt's events until `done` or the deadline.
inline bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Saves `widget`'s picture as `path` (a PNG); "1" when saved and not one
// flat colour, else what went wrong.
inline std::string GrabChecked(QWidget* widget, const std::string& path) {
  QApplication::processEvents();
  const QImage image = widget->grab().toImage();
  if (!image.save(QString::fromStdString(path))) return "unsaved";
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != image.pixel(0, 0)) return "1";
  return "flat";
}

// A picture of one colour in every video window, so that a grab shows the
// panes.
inline void PaintVideoWindows(CVideoConferenceMainFrame& frame) {
  for (int i = 0; i < frame.VideoWindowCount(); ++i) {
    auto* w = static_cast<render::VideoWidget*>(frame.VideoWindow(i));
    const QColor c = QColor::fromHsv((i * 47) % 360, 200, 230);
    std::vector<uint8_t> bgrx(16 * 12 * 4);
    for (size_t p = 0; p < bgrx.size(); p += 4) {
      bgrx[p] = static_cast<uint8_t>(c.blue());
      bgrx[p + 1] = static_cast<uint8_t>(c.green());
      bgrx[p + 2] = static_cast<uint8_t>(c.red());
    }
    w->Surface()->Present(bgrx.data(), 16, 12);
  }
}

#ifdef ARTIFACT_DIR
// `widget` saved as ARTIFACT_DIR/`name`.png and not one flat colour.
inline void ExpectGrabbed(QWidget* widget, const std::string& name) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_EQ(GrabChecked(widget, std::string(ARTIFACT_DIR) + "/" + name + ".png"), "1") << name;
}
#endif

struct FrameFixture : ::testing::Test {
  testsupport::TempDir dir;
  std::unique_ptr<CClientSettings> settings;
  CLogFile log;
  ui::MessageWindow window;
  std::unique_ptr<ui::QtLoopBinding> binding;
  ui::ScriptedPrompter prompter;

  void SetUp() override {
    App();
    ASSERT_TRUE(ProgramFolder::Init("Tandora", dir.path().string()));
    log.SetEcho(false);
    log.SetFileName((dir / "Tandora_log.txt").string());
    binding = std::make_unique<ui::QtLoopBinding>(window);
    Ini("username", "bob");
    Ini("group", "3");
  }
  void TearDown() override {
    binding.reset();
    window.Close();
  }
  std::string Path() const { return (dir / "Client.ini").string(); }
  void Ini(const std::string& key, const std::string& value) {
    CIniFile(Path()).WriteString("Client", key, value, true);
  }
  std::string IniValue(const std::string& key) { return CIniFile(Path()).ReadString("Client", key); }
  CClientSettings& Settings() {
    settings = std::make_unique<CClientSettings>(
        Path(), std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
    return *settings;
  }
  static CVideoConferenceMainFrame::Display Screen(std::optional<int> depth, std::optional<QSize> size = {}) {
    CVideoConferenceMainFrame::Display d;
    d.depth = depth;
    d.screenSize = size;
    return d;
  }
  NoticeSound* sound = nullptr;
  std::unique_ptr<CVideoConferenceMainFrame> Frame(CVideoConferenceMainFrame::Display display = {},
                                                   std::string room = "第一会议室") {
    CVideoConferenceMainFrame::Login login;
    login.roomName = std::move(room);
    if (!display.depth) display.depth = 24;
    if (!display.screenSize) display.screenSize = QSize(1920, 1080);
    return std::make_unique<CVideoConferenceMainFrame>(
        CVideoConferenceMainFrame::Parts{window, Settings(), log, prompter, nullptr, sound}, login, display);
  }
};
