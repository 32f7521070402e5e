// The annotation tool's screenshot: a dimmed overlay over the primary screen
// on which the user drags an area. The area is a hole through which the
// screen shows and clicks pass; under it an OK and a cancel picture. OK saves
// the area (annotations included, the dimming not) as a JPEG under the
// pictures folder, puts it on the clipboard and says where it went.
#pragma once

#include <QImage>
#include <QWidget>
#include <ctime>
#include <functional>
#include <string>

#include "client/screen/annotation/ShotRules.h"

namespace ui {
class Prompter;
}

class CScreenShots final : public QWidget {
 public:
  // Reads an area of the screen (screen coordinates).
  using ScreenGrab = std::function<QImage(int x, int y, int width, int height)>;
  // The local time of a shot; tests give a fixed one.
  using Clock = std::function<std::tm()>;
  explicit CScreenShots(ui::Prompter* prompter, ScreenGrab grab = {}, Clock clock = {});
  ~CScreenShots() override;

  bool Create();
  void Start();
  void Render() { update(); }
  void Confirm();
  void Cancel();

  const DrawRect& Selection() const { return m_selection; }
  const shots::Buttons& ButtonRects() const { return m_buttons; }
  // The path of the last saved picture (empty when none was saved); runs
  // `saved` after each attempt with it, for those who wait on it.
  const std::string& LastSaved() const { return m_lastSaved; }
  void OnSaved(std::function<void(const std::string&)> saved) { m_saved = std::move(saved); }
  // The delay after hiding before the screen is read.
  static constexpr int kSettleMs = 250;

  // Writes `picture` as a JPEG named after `local` in `folder` (made when
  // missing), never over an existing file; the path, or empty on failure.
  static std::string SavePicture(const QImage& picture, const std::string& folder, const std::tm& local);
  // The folder the pictures go to: "画笔消息提示" in the user's pictures.
  static std::string PictureFolder();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void LayoutButtons();
  void UpdateInputShape();
  void CaptureSelection(const DrawRect& area);

  ui::Prompter* m_prompter;
  ScreenGrab m_grab;
  Clock m_clock;
  DrawRect m_selection;
  int m_pressX = 0, m_pressY = 0;
  bool m_selecting = false;
  bool m_created = false;
  shots::Buttons m_buttons;
  QImage m_okPicture, m_cancelPicture;
  std::string m_lastSaved;
  std::function<void(const std::string&)> m_saved;
};
