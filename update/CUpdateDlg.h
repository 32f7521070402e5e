// The updater's window: the product picture, the list of installed
// products, the progress bar, the status text and three buttons. The
// default button's caption is the window's state: "下一步(&N)" checks for a
// new version, "更新(&U)" installs it, "完成(&O)" closes and starts the
// program again; "重新下载" fetches the list again and installs every file
// whatever the versions; "取消(&C)" ends the updater without a restart
// (during a download it cancels it first: nothing is replaced).
//
// The engine's blocking steps run on a worker thread; their results and
// status texts come back to the window thread queued, and a timer shows the
// progress. While a step runs only "取消(&C)" can be pressed.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <thread>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class UpdateEngine;

class CUpdateDlg : public QDialog {
  Q_OBJECT

 public:
  // Puts a message box and gives the button pressed; tests answer it.
  using Ask =
      std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption,
                                                const QString& text, QMessageBox::StandardButtons buttons)>;

  explicit CUpdateDlg(UpdateEngine& engine, QWidget* parent = nullptr);
  ~CUpdateDlg() override;

  void SetAsk(Ask ask) { m_ask = std::move(ask); }
  // The standard message box.
  static QMessageBox::StandardButton AskWithBox(QMessageBox::Icon icon, const QString& caption,
                                                const QString& text, QMessageBox::StandardButtons buttons);

  // For tests and the pictures of the window.
  QPushButton* DefaultButton() const { return m_default; }
  QPushButton* ReinstallButton() const { return m_reinstall; }
  QPushButton* CancelButton() const { return m_cancel; }
  QString StatusText() const;
  QString ListLine() const;
  int Progress() const;
  bool Busy() const { return m_worker.joinable(); }
  // True once the dialog closed with "完成(&O)" and the program was started.
  bool Restarted() const { return m_restarted; }

 protected:
  void reject() override;

 private:
  void onDefault();
  void onReinstall();
  void startCheck(bool thenInstall);
  void startInstall();
  void runOnWorker(std::function<void()> work);
  void finishWorker();
  void setBusy(bool busy);
  void setStatus(const QString& text);
  void showFailure(const std::string& message);
  QString askText(const std::string& utf8) const;

  UpdateEngine& m_engine;
  Ask m_ask;
  QLabel* m_status = nullptr;
  QString m_statusText;  // whole, where the label may show it cut
  QListWidget* m_list = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_default = nullptr;
  QPushButton* m_reinstall = nullptr;
  QPushButton* m_cancel = nullptr;
  QTimer* m_progressTimer = nullptr;
  std::thread m_worker;
  bool m_defaultEnabled = true;  // the state's own, apart from a running step
  bool m_closing = false;
  bool m_restarted = false;
};
