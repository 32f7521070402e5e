// The chairman's instant-notice dialog "即时公告设置" (template 280): the
// text, the notice and text colours, the position, the duration and the
// speed factor, a scrolling preview ("测试") and "确定", which sends the
// notice to the whole room. A member is refused, as is an empty text; both
// keep the dialog open. Enter and Esc close it without sending. Run by the
// main window; the window thread's.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "client/core/MeetingState.h"

class CBannerStatic;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class Prompter;
}

class CFlowTextSettingDlg : public QDialog {
 public:
  static constexpr uint32_t kDefaultBackground = 100 | 183 << 8 | 234 << 16;  // RGB(100, 183, 234)
  static constexpr uint32_t kDefaultTextColour = 0xFFFFFF;
  static constexpr int kDefaultDuration = 60;
  static constexpr int kDefaultSpeed = 3;
  static constexpr const char* kNoText = "请填入即时公告的文字";
  static constexpr const char* kChairmanOnly = "只有主席才有该权限";

  struct Host {
    std::function<bool()> isChairman;
    // Sends the notice to the room (nothing without a control connection).
    std::function<void(const InstantNotice&)> send;
  };

  CFlowTextSettingDlg(Host host, ui::Prompter& prompter, QWidget* parent = nullptr);

  // The buttons' handlers (1165, 1166, 1214, 1002).
  void OnBackColour();
  void OnTextColour();
  void OnTest();
  void OnSend();

  uint32_t BackColour() const { return m_background; }
  uint32_t TextColour() const { return m_textColour; }
  int Position() const { return m_position; }
  CBannerStatic* Preview() const { return m_preview; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The edit's leading decimal digits; 0 without any.
  static int number(const QLineEdit* edit);
  void setPreviewText(const QString& text);

  Host m_host;
  ui::Prompter& m_prompter;
  CBannerStatic* m_preview;
  QPlainTextEdit* m_text;
  QComboBox* m_positions;
  QLineEdit* m_duration;
  QLineEdit* m_speed;
  int m_durationSeconds = kDefaultDuration;
  uint32_t m_background = kDefaultBackground;
  uint32_t m_textColour = kDefaultTextColour;
  int m_position = 0;
  int m_speedFactor = kDefaultSpeed;
};
