// Dialog 315 "主席权限转移": the chairman picks the member who takes the
// chairman rights; once the chairman confirms, the rights go there and
// this client drops its own.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/protocol/VideoDialogRules.h"

class QTableWidget;
namespace ui {
class Prompter;
}

class CChairmanTurnDlg : public QDialog {
 public:
  // `transfer` hands the rights to the member named.
  CChairmanTurnDlg(std::vector<videodialogs::MemberRow> members, std::string own, ui::Prompter& prompter,
                   std::function<void(const std::string& name)> transfer, QWidget* parent = nullptr);
  QTableWidget* List() const { return m_list; }
  // The chosen member's index in the member list.
  std::optional<size_t> Chosen() const;
  void OnOk();

 private:
  std::vector<videodialogs::MemberRow> m_members;
  std::vector<size_t> m_rows;  // row -> member index
  std::string m_own;
  ui::Prompter& m_prompter;
  std::function<void(const std::string&)> m_transfer;
  QTableWidget* m_list = nullptr;
};
