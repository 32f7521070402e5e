// What the media engines need of the program around them (the main frame):
// the decode mode and its switch-off, system messages, the screen view's
// size (1258), the full-screen state, the automatic MJPEG setting, message
// boxes of the camera, and the text painter for captions and the banner.
// WindowMediaHost gives them through the program's ui::MessageWindow and
// settings; tests give a host of their own.
#pragma once

#include <atomic>
#include <stop_token>
#include <string>

namespace render {
class TextPainter;
}
namespace ui {
class MessageWindow;
}
class CClientSettings;

// The payload of a message box posted to the window (wm::kShowMessageBox).
struct MessageBoxText {
  std::string caption;
  std::string text;
};

class MediaHost {
 public:
  virtual ~MediaHost() = default;
  // 0 software, 1 and 2 hardware decoding.
  virtual int DecodeMode() const = 0;
  // Decode mode 0 for engines made later, and `hardrwareAC` = 0 in Client.ini.
  virtual void DisableHardwareDecoding() = 0;
  // Any thread; UTF-8.
  virtual void PostSystemMessage(const std::string& text) = 0;
  // The screen engine's picture has a new size: the window fits the screen
  // view to it before this returns, unless `stop` ends the wait.
  virtual void SendScreenSize(int width, int height, std::stop_token stop) = 0;
  // A video window of the main frame is shown full screen.
  virtual bool IsWindowFullScreen() const = 0;
  // The camera opened in MJPEG by its automatic choice: `isMjpegEncode` = 1.
  virtual void SetMjpegEncode() = 0;
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // Null when text cannot be painted (then no caption or banner text).
  virtual render::TextPainter* GetTextPainter() = 0;
};

// The host over the program's window and settings (either may be null: then
// messages are skipped and nothing is written).
class WindowMediaHost : public MediaHost {
 public:
  WindowMediaHost(ui::MessageWindow* window, CClientSettings* settings, render::TextPainter* painter);

  int DecodeMode() const override { return m_decodeMode.load(); }
  void DisableHardwareDecoding() override;
  void PostSystemMessage(const std::string& text) override;
  void SendScreenSize(int width, int height, std::stop_token stop) override;
  bool IsWindowFullScreen() const override { return m_fullScreen.load(); }
  void SetMjpegEncode() override;
  void ShowMessage(const std::string& caption, const std::string& text) override;
  render::TextPainter* GetTextPainter() override { return m_painter; }

  // The video settings dialog's "解码模式"; takes effect for engines made later.
  void SetDecodeMode(int mode) { m_decodeMode.store(mode); }
  void SetWindowFullScreen(bool on) { m_fullScreen.store(on); }

 private:
  ui::MessageWindow* m_window;
  CClientSettings* m_settings;
  render::TextPainter* m_painter;
  std::atomic<int> m_decodeMode{0};
  std::atomic<bool> m_fullScreen{false};
};
