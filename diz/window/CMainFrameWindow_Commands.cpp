// The commands of the server's window.
#include <QApplication>

#include "common/update/VersionFiles.h"
#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"
#include "diz/management/pages/CAboutDlg.h"
#include "diz/management/pages/CLocalIPDialog.h"
#include "diz/management/pages/CSelectP2PDlg.h"
#include "diz/window/CMainFrameWindow.h"
#include "diz/window/WindowMessages.h"

using namespace dizwindow;

void CMainFrameWindow::OnCommand(int id) {
  // Nothing runs once the close sequence has started.
  if (m_closing) return;
  ServerSettings& settings = m_server.Settings();
  switch (id) {
    case kCommandRestore:
      m_tray.RemoveIcon();
      showNormal();
      raise();
      activateWindow();
      break;
    case kExit:
      OnClose();
      break;
    case kPassWordValidate:
      settings.SetPassWordValidate(!settings.PassWordValidate());
      break;
    case kAutoUpdate:
      settings.SetAutoUpdate(!settings.AutoUpdate());
      break;
    case kBootRun:
      m_server.Frame().OnToggleBootRun();
      break;
    case kManagement:
      onManagement();
      break;
    case kOnlineUpdate:
      OnNewVersion("升级需要关闭 Tandora DIZ,确定关闭Tandora DIZ ?");
      break;
    case kBackup:
      onBackup();
      break;
    case kRestoreDatabase:
      onRestoreDatabase();
      break;
    case kLocalIP:
      showDialog(new CLocalIPDialog(this));
      break;
    case kSelectP2P:
      showDialog(new CSelectP2PDlg(settings.Ini(), m_server.Home() + "/DIZ.key", m_prompter, this));
      break;
    case kAbout:
    case kAppAbout:
      showDialog(new CAboutDlg(m_title.substr(m_title.rfind(' ') + 1), this));
      break;
    default:
      break;
  }
  updateChecks();
}

void CMainFrameWindow::showDialog(QDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_dialog = dialog;
  dialog->open();
}

void CMainFrameWindow::onManagement() {
  auto* login = new CUserManageDlg(m_pageContext, this);
  login->setAttribute(Qt::WA_DeleteOnClose);
  m_login = login;
  // Only a log-in that ends accepted opens the sheet.
  connect(login, &QDialog::accepted, this, [this] {
    if (m_closing) return;
    auto* sheet = new CManagementSheet(m_pageContext, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
  });
  login->open();
}

void CMainFrameWindow::onBackup() {
  ui::Prompter::FileChoice choice;
  choice.mode = ui::Prompter::FileChoice::Save;
  choice.caption = "数据备份";
  choice.filter = "db (*.db)";
  choice.suffix = "db";
  // The file is chosen first; the database is locked only for the copy.
  m_prompter.ChooseFile(choice, [this, alive = QPointer<QWidget>(this)](std::string path) {
    if (!alive || path.empty() || m_closing) return;
    if (m_server.Database().BackupDatabase(path))
      m_prompter.Inform("提示", "数据备份成功");
    else
      m_prompter.Warn("提示", "数据备份失败");
  });
}

void CMainFrameWindow::onRestoreDatabase() {
  ui::Prompter::FileChoice choice;
  choice.caption = "数据还原";
  choice.filter = "db (*.db)";
  m_prompter.ChooseFile(choice, [this, alive = QPointer<QWidget>(this)](std::string path) {
    if (!alive || path.empty() || m_closing) return;
    // The file must be an intact database of the server; the old one is
    // kept beside it (.bak).
    if (m_server.Database().RestoreDatabase(path))
      m_prompter.Inform("提示", "数据还原成功");
    else
      m_prompter.Inform("提示", "备份文件不正常，数据还原失败");
  });
}
