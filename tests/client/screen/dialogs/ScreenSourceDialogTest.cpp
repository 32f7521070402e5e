// The sharing-source dialog on Qt's offscreen platform with a fake desktop
// and a fake main window: the list's order and cells, the selection across
// the refresh, the save rules with their messages, the frame-rate inputs and
// the audio input's messages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "client/screen/CScreenGrabber.h"
#include "client/screen/ui/CScreenShareModuleDlg.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

namespace {

using Kind = CScreenShareModuleDlg::Source::Kind;

class FakeCatalog : public desktop::WindowCatalog {
 public:
  std::vector<desktop::SharableWindow> windows = {
      {101, "记事本", false}, {102, "split", false}, {103, "浏览器", true}};
  std::vector<desktop::NamedMonitor> monitors = {{"VNC-0", "显示器 0", {0, 0, 1920, 1080}, true},
                                                 {"HDMI-1", "显示器 1", {1920, 0, 1280, 1024}, false},
                                                 {"DP-2", "显示器 2", {3200, 0, 1024, 768}, false}};
  std::vector<desktop::SharableWindow> Windows() override { return windows; }
  std::vector<desktop::NamedMonitor> Monitors() override { return monitors; }
  desktop::Picture Icon(uint32_t) override { return Solid(16, 16, 0xFF0000FF); }
  desktop::Picture WindowImage(uint32_t window) override {
    return window == 101 ? Solid(400, 300, 0x00FFFF00) : desktop::Picture{};
  }
  desktop::Picture ScreenImage(const desktop::Rect& r) override {
    return Solid(r.width, r.height, 0x00208040);
  }
  bool Activate(uint32_t) override { return true; }

  static desktop::Picture Solid(int w, int h, uint32_t argb) {
    desktop::Picture p;
    p.Reset(w, h, argb & 0xFFFFFF);
    for (size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = uint8_t(argb >> 24);
    return p;
  }
};

class FakeHost : public ScreenSourceHost {
 public:
  bool sending = true;
  int quality = 3, fps = 5, mode = 0;
  bool computerSound = false;
  uint32_t split = 102;
  std::vector<std::string> messages;
  bool SharerSending() override { return sending; }
  int ScreenQuality() override { return quality; }
  int ScreenFps() override { return fps; }
  void SetScreenQuality(int q) override { quality = q; }
  void SetScreenFps(int f) override { fps = f; }
  int AudioInputMode() override { return mode; }
  void SetAudioInputMode(int m) override { mode = m; }
  bool HasComputerSound() override { return computerSound; }
  uint32_t SplitAreaWindow() override { return split; }
  void PostSystemMessage(const std::string& text) override { messages.push_back(text); }
};

class ScreenDialogsSource : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    grabber.SetMonitorListForTesting([this] {
      std::vector<desktop::Monitor> list;
      for (const auto& m : catalog.monitors) list.push_back({m.name, m.rect, m.primary});
      return list;
    });
  }
  FakeCatalog catalog;
  FakeHost host;
  CScreenGrabber grabber{nullptr};
};

}  // namespace

TEST_F(ScreenDialogsSource, TheScreenThenTheOtherMonitorsThenTheWindowsInCells) {
  CScreenShareModuleDlg dialog(host, catalog, &grabber);
  dialog.show();
  const auto& s = dialog.Sources();
  ASSERT_EQ(s.size(), 5u);  // the split area is never offered
  EXPECT_EQ(s[0].kind, Kind::Screen);
  EXPECT_EQ(s[0].text, "屏幕共享");
  EXPECT_EQ(s[1].text, "显示器 1");
  EXPECT_EQ(s[2].text, "显示器 2");
  EXPECT_EQ(s[3].window, 101u);
  EXPECT_EQ(s[4].window, 103u);
  EXPECT_EQ(dialog.List()->item(3)->text().toStdString(), "记事本");
  EXPECT_EQ(dialog.StatusText().toStdString(), "请选择要共享的窗口，然后点击\"确定\"");
  dialog.RefreshSources();
  EXPECT_EQ(dialog.StatusText().toStdString(), "已找到 4 个可共享的程序窗口");

  // The first window is the fourth cell of the first row, the next one
  // starts the second row.
  const auto& z = dialog.CellSizes();
  EXPECT_EQ(CScreenShareModuleDlg::CellOrigin(3, z), QPoint(3 * 200 + 15, 10));
  EXPECT_EQ(CScreenShareModuleDlg::CellOrigin(4, z), QPoint(15, 140 + 10));
  const QRect third = dialog.List()->visualItemRect(dialog.List()->item(3));
  const QRect fourth = dialog.List()->visualItemRect(dialog.List()->item(4));
  EXPECT_EQ(third.top(), dialog.List()->visualItemRect(dialog.List()->item(0)).top());
  EXPECT_GT(third.left(), 2 * z.cellWidth);
  EXPECT_GT(fourth.top(), third.top());
  EXPECT_EQ(fourth.left(), dialog.List()->visualItemRect(dialog.List()->item(0)).left());

  // A shown window has its picture, a minimised one its icon.
  EXPECT_FALSE(dialog.List()->item(3)->icon().isNull());
  EXPECT_FALSE(dialog.List()->item(4)->icon().isNull());
  const QImage minimised = dialog.List()->item(4)->icon().pixmap(180, 100).toImage();
  EXPECT_EQ(minimised.pixelColor(90, 50), QColor(0, 0, 255));
  EXPECT_EQ(minimised.pixelColor(5, 5), QColor(0, 0, 0));

  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(dialog.grab().save(QString(ARTIFACT_DIR) + "/screen-source-dialog.png"));
}

TEST_F(ScreenDialogsSource, SizesFollowTheDpi) {
  const auto a = CScreenShareModuleDlg::SizesFor(96);
  EXPECT_EQ((std::vector<int>{a.thumbWidth, a.thumbHeight, a.cellWidth, a.cellHeight, a.left, a.top}),
            (std::vector<int>{180, 100, 200, 140, 15, 10}));
  const auto b = CScreenShareModuleDlg::SizesFor(144);
  EXPECT_EQ((std::vector<int>{b.thumbWidth, b.thumbHeight, b.cellWidth, b.cellHeight, b.left, b.top}),
            (std::vector<int>{270, 150, 300, 210, 22, 15}));
  const auto c = CScreenShareModuleDlg::SizesFor(72);  // never below 1
  EXPECT_EQ(c.cellWidth, 200);
}

TEST_F(ScreenDialogsSource, TheSelectionSurvivesTheRefreshWhileItsWindowQualifies) {
  CScreenShareModuleDlg dialog(host, catalog, &grabber);
  EXPECT_EQ(dialog.SelectedItem(), 0);
  dialog.SelectItem(4);
  EXPECT_EQ(dialog.StatusText().toStdString(), "已选择：浏览器");
  catalog.windows.insert(catalog.windows.begin(), {104, "新窗口", false});
  dialog.RefreshSources();
  ASSERT_EQ(dialog.SelectedItem(), 5);
  EXPECT_EQ(dialog.Sources()[5].window, 103u);
  catalog.windows.pop_back();  // 103 closed
  dialog.RefreshSources();
  EXPECT_EQ(dialog.SelectedItem(), 0);

  // Without a selection of its own the grabber's target is picked.
  grabber.SelectMonitor("DP-2");
  CScreenShareModuleDlg again(host, catalog, &grabber);
  EXPECT_EQ(again.SelectedItem(), 2);
  again.SelectItem(0);
  EXPECT_EQ(again.StatusText().toStdString(), "已选择：屏幕共享（整个桌面）");
  again.SelectItem(2);
  EXPECT_EQ(again.StatusText().toStdString(), "已选择显示器：显示器 2");
  EXPECT_EQ(again.RefreshTimer()->interval(), 1000);
  EXPECT_TRUE(again.RefreshTimer()->isActive());
}

TEST_F(ScreenDialogsSource, SavingFollowsItsRulesAndRetargetsTheGrabber) {
  struct Case {
    const char* name;
    bool sending;
    int item;  // -1: none
    std::vector<std::string> messages;
    bool accepted;
    uint32_t window;
    std::string monitor;
  } cases[] = {
      {"not sharing", false, 3, {"还没进行屏幕共享，请申请屏幕共享再设置需要的共享窗口"}, false, 7, ""},
      {"nothing chosen", true, -1, {"请先选择要共享的窗口！"}, false, 7, ""},
      {"a window", true, 3, {"选择共享的窗口成功！"}, true, 101, ""},
      {"a monitor", true, 1, {"选择共享的窗口成功！"}, true, 0, "HDMI-1"},
      {"the whole screen", true, 0, {"选择共享的窗口成功！"}, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = FakeHost{};
    host.sending = c.sending;
    grabber.SetTargetWindow(7);
    CScreenShareModuleDlg dialog(host, catalog, &grabber);
    EXPECT_EQ(dialog.SaveButton()->isEnabled(), c.sending);
    if (c.item >= 0)
      dialog.SelectItem(c.item);
    else
      dialog.List()->clearSelection();
    dialog.QualityBox()->setCurrentIndex(0);
    dialog.FrameRateBox()->setEditText("12");
    dialog.Save();
    // Quality and rate are kept whatever follows.
    EXPECT_EQ(host.quality, 2);
    EXPECT_EQ(host.fps, 12);
    EXPECT_EQ(host.messages, c.messages);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(grabber.GetTargetWindow(), c.window);
    EXPECT_EQ(grabber.SelectedMonitor(), c.monitor);
  }
}

TEST_F(ScreenDialogsSource, OnlyTheListedFrameRatesAreKept) {
  const struct {
    const char* text;
    int kept;
  } cases[] = {{"3", 3},  {"20", 20}, {" 8 ", 8}, {"0", 5}, {"2", 5},
               {"21", 5}, {"-4", 5},  {"abc", 5}, {"", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    host = FakeHost{};
    CScreenShareModuleDlg dialog(host, catalog, &grabber);
    EXPECT_EQ(dialog.FrameRateBox()->currentText(), "5");
    EXPECT_EQ(dialog.FrameRateBox()->count(), 18);
    dialog.FrameRateBox()->lineEdit()->setText(c.text);  // as if pasted past the validator
    dialog.SelectItem(0);
    dialog.Save();
    EXPECT_EQ(host.fps, c.kept);
  }
}

TEST_F(ScreenDialogsSource, TheAudioInputSaysWhatItChose) {
  CScreenShareModuleDlg dialog(host, catalog, &grabber);
  dialog.OnAudioInputChanged(0);  // no computer sound running: silent
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.mode, 0);
  dialog.OnAudioInputChanged(1);
  dialog.OnAudioInputChanged(2);
  host.computerSound = true;
  dialog.OnAudioInputChanged(0);
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{
                "已选择电脑音频作为音频接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入",
                "已选择麦克风和电脑音频同时接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入",
                "已选择麦克风作为音频接入"}));
  EXPECT_EQ(host.mode, 0);
}
