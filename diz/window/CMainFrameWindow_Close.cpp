// The close sequence of the server's window and the update path.
#include <QApplication>
#include <QCloseEvent>

#include "common/update/StartUpdater.h"
#include "diz/window/CMainFrameWindow.h"

void CMainFrameWindow::closeEvent(QCloseEvent* event) {
  if (m_closed) return event->accept();
  event->ignore();
  OnClose();
}

void CMainFrameWindow::OnClose() {
  if (m_closing || m_asking) return;
  if (m_closeWithoutAsking) return startShutdown();
  m_asking = true;
  m_prompter.Ask("提示", "确定关闭DIZ服务器?", [this, alive = QPointer<QWidget>(this)](bool yes) {
    if (!alive) return;
    m_asking = false;
    if (yes) startShutdown();
  });
}

void CMainFrameWindow::OnNewVersion(const char* question) {
  if (m_closing) return;
  m_prompter.Ask("提示", question, [this, alive = QPointer<QWidget>(this)](bool yes) {
    if (!alive || !yes || m_closing) return;
    // One question is enough: the close asks no second one.
    m_tray.RemoveIcon();
    m_closeWithoutAsking = true;
    m_updateAfterClose = true;
    OnClose();
  });
}

void CMainFrameWindow::startShutdown() {
  if (m_closing) return;
  m_closing = true;
  m_asking = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The window keeps painting but takes no input while the server stops.
  setEnabled(false);
  if (m_login) m_login->reject();
  if (m_sheet) m_sheet->reject();
  if (m_dialog) m_dialog->reject();
  m_shutdownThread = std::thread([this] {
    m_server.Shutdown();
    m_shutdownDone = true;
  });
  m_closeTimer.start();
}

void CMainFrameWindow::shutdownTick() {
  if (!m_shutdownDone) return;
  m_closeTimer.stop();
  m_shutdownThread.join();
  QApplication::restoreOverrideCursor();
  m_tray.RemoveIcon();
  m_closed = true;
  m_messages.Close();
  hide();
  Ending ending;
  ending.started = m_started;
  if (m_updateAfterClose) {
    std::string error;
    ending.updating = update::StartUpdater(m_server.Home(), &error, m_options.updaterFolder);
    m_server.Log().Write("%s", ending.updating ? "升级程序已经启动" : ("升级程序不能启动: " + error).c_str());
  }
  if (m_finished) m_finished(ending);
}
