// The common base of the meeting tabs' views (video, co-browsing, office):
// ESC in any of them leaves the full-screen layout.
#pragma once

#include <QWidget>
#include <functional>

class CVideoConferenceView : public QWidget {
 public:
  explicit CVideoConferenceView(QWidget* parent = nullptr);
  void SetEscapeHandler(std::function<void()> handler) { m_onEscape = std::move(handler); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> m_onEscape;
};
