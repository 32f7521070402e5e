// The splash window while the main window connects: a rounded window with
// the program's name and a progress bar (1133, 0 to 40 in steps of 10)
// that each start-up step advances. Closing it by hand tells its owner,
// who decides whether the program ends; a close by the start-up's
// completion (Finish) says nothing.
#pragma once

#include <QWidget>
#include <functional>

class QProgressBar;

class CSplashDlg : public QWidget {
 public:
  explicit CSplashDlg(std::function<void()> closedByUser);

  void Advance();
  int Progress() const;
  // Closes it as the start-up's completion does.
  void Finish();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QProgressBar* m_progress;
  std::function<void()> m_closedByUser;
  bool m_finishing = false;
};
