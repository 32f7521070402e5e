// The annotation toolbar: a strip of 16 picture buttons that never takes the
// keyboard. It owns the canvas, the tip and the screenshot overlay. Dragged
// by any button; dropped within 20 pixels of a monitor edge it slides away
// leaving a 6-pixel strip, and comes back when the pointer touches it. The
// pen colour is kept in the client's settings.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "client/screen/annotation/CCanvasWnd.h"
#include "client/screen/annotation/CScreenShots.h"
#include "client/screen/annotation/CTipWnd.h"
#include "client/screen/annotation/ToolbarRules.h"

class CClientSettings;
class CLogFile;
namespace ui {
class Prompter;
}

class CToolbarWnd final : public QWidget {
 public:
  struct Services {
    CClientSettings* settings = nullptr;  // penColor; none: red, not kept
    ui::Prompter* prompter = nullptr;     // the screenshot's message
    CLogFile* log = nullptr;
    CCanvasWnd::ScreenGrab grab;  // the screen; by default the primary screen
    // Asks for a width (the menu) and a colour (the dialog); tests answer.
    std::function<std::optional<int>(int current, QPoint at)> chooseWidth;
    std::function<std::optional<uint32_t>(uint32_t current)> chooseColour;
  };
  // The timers' delays.
  static constexpr int kHideMs = 2000;        // timer 1
  static constexpr int kFirstSnapMs = 10000;  // timer 2
  static constexpr int kTipMs = 400;          // timer 3

  explicit CToolbarWnd(Services services);
  ~CToolbarWnd() override;

  bool Create();
  void SetPassThrough(bool on);
  void BringToTop();
  int HitButton(QPoint client) const;
  void RunButton(int index);
  void SnapToEdge();
  void ShowTipFor(int index);

  // Runs when the window has gone by its close button (the tool is closed).
  void OnClosed(std::function<void()> closed) { m_closed = std::move(closed); }

  CCanvasWnd* Canvas() { return m_canvas.get(); }
  CTipWnd* Tip() { return m_tip.get(); }
  CScreenShots& Shots() { return *m_shots; }
  uint32_t Colour() const { return m_colour; }
  int PenWidth() const { return m_width; }
  bool Docked() const { return m_docked; }
  bool Hidden() const { return m_hidden; }
  int Hovered() const { return m_hovered; }
  const std::vector<DrawRect>& Buttons() const { return m_buttons; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  void ChooseWidth();
  void ChooseColor();
  void LoadButtonImages();
  void MoveTo(QPoint topLeft) { move(topLeft); }
  QRect MonitorOf(const QRect& r) const;

  Services m_services;
  std::unique_ptr<CTipWnd> m_tip;
  std::unique_ptr<CCanvasWnd> m_canvas;
  std::unique_ptr<CScreenShots> m_shots;
  bool m_captured = false;
  bool m_moved = false;
  QPoint m_pressClient, m_pressScreen;
  int m_hovered = -1;
  int m_pressed = -1;
  std::vector<DrawRect> m_buttons;
  std::array<std::array<QImage, 2>, toolbar::kButtonCount> m_images;
  int m_width = 2;
  bool m_hidden = false;
  QRect m_shownRect, m_hiddenRect;
  bool m_docked = false;
  uint32_t m_colour;
  QTimer m_hideTimer, m_snapTimer, m_tipTimer;
  std::function<void()> m_closed;
};
