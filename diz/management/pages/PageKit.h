// What the server's own administration pages and dialogs share: the parts
// they work on (the administration operations on the server's database,
// the boxes put to the user, the screen's DPI), the report lists of the
// pages, the program icon and the byte count of the password limit.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "diz/management/AdminCommands.h"
#include "diz/management/CAdminDatabase.h"
#include "ui/Prompter.h"
#include "ui/admin/ReportList.h"
#include "ui/admin/ScreenDpi.h"

namespace pages {

struct PageContext {
  CAdminDatabase& admin;
  ui::Prompter& prompter;
  int dpi = 96;                    // the screen's vertical DPI, at least 96
  std::function<int64_t()> today;  // local day number of the room dates
  // Widths and font heights at 96 DPI scaled to the screen.
  adminui::ScreenDpi Dpi() const { return {dpi}; }
  int Scaled(int pixels) const { return Dpi().Scaled(pixels); }
};

// The longest password the pages take, in code page 936 bytes, and a
// text's length in them (the server's command line checks the same).
using admincommands::GbkBytes;
using admincommands::kMaxPasswordBytes;

QString Q(const std::string& utf8);
std::string S(const QString& text);

// The position of the row whose id field reads as `id`; -1 when none.
template <class Row>
int IndexOf(const std::vector<Row>& rows, int id, std::string Row::*field) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (LeadingInteger(rows[i].*field) == id) return static_cast<int>(i);
  return -1;
}

// A push button and an edit (masked for a password), named by their ids.
QPushButton* Button(const char* text, const char* id);
QLineEdit* Edit(const char* id, bool password = false);

// The program icon of the server's window and dialogs.
QIcon ProgramIcon();

// The report list the pages share with the client's administration.
using adminui::Column;
using adminui::ReportList;

// A combo box that runs `beforePopup` each time its list drops down.
class ReloadingCombo : public QComboBox {
 public:
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};

}  // namespace pages
