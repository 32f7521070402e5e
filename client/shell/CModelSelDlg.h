// Dialog 243: the fifteen window-layout models as radio buttons in three
// rows. "应用布局" applies the chosen one to this window (and tells the
// room when the chairman's mode asks for it); "应用并同步布局" makes every
// member switch, for the chairman only.
#pragma once

#include <QDialog>
#include <functional>

namespace ui {
class Prompter;
}

class CModelSelDlg : public QDialog {
 public:
  struct Actions {
    std::function<bool()> isChairman;
    std::function<void(int model)> apply;         // applied and synchronised as the mode says
    std::function<void(int model)> applyAndSync;  // applied and sent to the room
  };
  CModelSelDlg(ui::Prompter& prompter, Actions actions, QWidget* parent = nullptr);
  int Model() const;

 private:
  void applyAndSync();

  ui::Prompter& m_prompter;
  Actions m_actions;
};
