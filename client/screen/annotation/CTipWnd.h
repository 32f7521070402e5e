// The name of the toolbar button under the pointer, in a small dark box
// above the button (below it at the top of the monitor), never taking the
// mouse or the keyboard.
#pragma once

#include <QWidget>
#include <string>

class CTipWnd final : public QWidget {
 public:
  CTipWnd();
  bool Create() { return true; }
  // Shows `text` (UTF-8) for a button at `button` in screen coordinates;
  // an empty text hides the tip.
  void ShowAt(const std::string& text, const QRect& button);
  static void HideIfVisible(QWidget* w) {
    if (w && w->isVisible()) w->hide();
  }
  const std::string& Text() const { return m_text; }
  static QFont TipFont();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::string m_text;
};
