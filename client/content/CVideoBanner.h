// The banner dialog "设置视频横幅" (template 235): whether the own camera's
// picture carries a banner, its text, strip and text colours, transparency,
// top or bottom, the text's alignment, scrolling and its speed, with a
// live preview on the picture room.bmp redrawn every 200 ms. The colours,
// scrolling, transparency and speed go to the main window (and the speed,
// scrolling and transparency to Client.ini) at once and stay after
// "取消"; "确定" applies and stores the rest. A network camera's picture
// takes no banner; while speech to text runs the banner stays on, at the
// top. Run by the main window; the window thread's.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <string>

#include "client/media/video/BannerSettings.h"

class CClientSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;
namespace ui {
class Prompter;
}

class CVideoBanner : public QDialog {
 public:
  static constexpr int kPreviewPeriodMs = 200;
  static constexpr uint32_t kRed = 0x0000FF;    // COLORREF RGB(255, 0, 0)
  static constexpr uint32_t kWhite = 0xFFFFFF;  // COLORREF
  static constexpr const char* kNetworkCamera = "监控摄像机捕捉的视频，不支持横幅设置";
  static constexpr const char* kSpeechNeedsBanner = "实时语音转文字，横幅必须需要打开";

  // The main window's side: its banner settings (which it keeps, stores
  // nowhere itself and publishes to the camera), and what decides.
  struct Host {
    std::function<BannerSettings()> banner;
    std::function<void(const BannerSettings&)> setBanner;
    std::function<bool()> speechToTextRunning;
    std::function<bool()> networkCamera;
    std::function<void(const std::string&)> systemMessage;
  };

  CVideoBanner(Host host, CClientSettings& settings, ui::Prompter& prompter, const QString& picturePath,
               QWidget* parent = nullptr);

  // The handlers of 1165, 1166 and "确定".
  void OnBannerColour();
  void OnTextColour();
  void OnOK();

  // One step of the preview as its paint draws it: the picture with the
  // banner (a scrolling text moves on); a null image without room.bmp.
  QImage RenderPreview();
  int ScrollOffset() const { return m_offset; }
  uint32_t BannerColour() const { return m_bannerColour; }  // ARGB
  uint32_t TextColour() const { return m_textColour; }      // ARGB

 private:
  void changeFrame(const std::function<void(BannerSettings&)>& change);

  Host m_host;
  CClientSettings& m_settings;
  ui::Prompter& m_prompter;
  QWidget* m_preview;
  QImage m_picture;
  QTimer m_timer;
  QCheckBox* m_shownBox;
  QLineEdit* m_textEdit;
  QCheckBox* m_transparentBox;
  QCheckBox* m_scrollingBox;
  QComboBox* m_bannerSite;
  QComboBox* m_textSite;
  QComboBox* m_speedList;
  bool m_shown = false;
  uint32_t m_bannerColour = 0xFF000000;
  uint32_t m_textColour = 0xFF000000;
  std::string m_text;
  bool m_transparent = false;
  int m_bannerPosition = 0;  // 0 top, 1 bottom
  int m_textPosition = 0;    // 0 centre, 1 left, 2 right
  int m_offset = 0;
  bool m_scrolling = false;
  int m_speed = 1;
};
