// The updater `Update`: it serves the installation in its own folder (the
// folder of its executable), is started by the client or the server after
// the user agreed to update, and starts the program again at the end.
// `--home DIR` names the program's folder for writable files; the updater
// writes Update_log.txt there and passes it on to the restarted program.
// The skin is the style sheet Styles/Vista.qss beside the executable, when
// there is one.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <filesystem>
#include <string>

#include "common/update/VersionFiles.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/QtTranslations.h"
#include "update/CUpdateDlg.h"
#include "update/UpdateEngine.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool translated = ui::InstallQtChineseTranslations(app);
  const std::string folder = ProgramFolder::ExecutableDirectory();
  if (QFile skin(QString::fromStdString(folder + "/Styles/Vista.qss")); skin.open(QIODevice::ReadOnly))
    app.setStyleSheet(QString::fromUtf8(skin.readAll()));

  const std::string homeOption = ProgramFolder::FindHomeOption(argc, argv);
  const VersionFiles::Installation installation =
      VersionFiles::Choose(folder, VersionFiles::kUpdaterValueBytes);
  std::error_code ec;
  const std::string currentDir = std::filesystem::current_path(ec).string();
  const std::string home = ProgramFolder::Choose(installation.client ? "Tandora" : "DIZ", homeOption,
                                                 ProgramFolder::SystemEnv, currentDir);
  CLogFile log;
  if (!home.empty() && ProgramFolder::MakeFolders(home)) log.SetFileName(home + "/Update_log.txt");
  if (!translated) log.Write("Qt的中文翻译未安装, 标准按钮显示英文");

  UpdateEngine::Options options;
  options.folder = folder;
  options.home = homeOption.empty() ? std::string() : home;
  options.log = &log;
  UpdateEngine engine(options);
  std::string message;
  if (folder.empty() || !engine.Load(&message)) {
    QMessageBox::critical(nullptr, QString::fromUtf8("提示"),
                          QString::fromStdString(message.empty() ? "升级失败，请随后再试" : message));
    return 1;
  }
  CUpdateDlg dialog(engine);
  dialog.exec();
  return 0;
}
