// The small notice that rises at the corner of the screen: 329 x 74, the
// program's title in bold, the text, a close button; it fades in within
// 500 ms, stays 3000 ms, fades out and closes itself. The window stacks
// new ones above those still shown.
#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;

class CPopupNotice : public QWidget {
 public:
  static constexpr int kWidth = 329, kHeight = 74;
  static constexpr int kShowMs = 3000, kAnimationMs = 500;
  static constexpr double kOpacity = 200.0 / 255.0;

  explicit CPopupNotice(const QString& text);
  QString Text() const;
  // Shows it at `topLeft` and starts its life.
  void ShowAt(const QPoint& topLeft);

 private:
  void fadeOut();

  QLabel* m_title;
  QLabel* m_text;
  QTimer* m_life;
  QPropertyAnimation* m_fade;
  bool m_closing = false;
};
