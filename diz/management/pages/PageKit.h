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
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "diz/management/AdminCommands.h"
#include "diz/management/CAdminDatabase.h"
#include "ui/Prompter.h"

namespace pages {

struct PageContext {
  CAdminDatabase& admin;
  ui::Prompter& prompter;
  int dpi = 96;                    // the screen's vertical DPI, at least 96
  std::function<int64_t()> today;  // local day number of the room dates
  // Widths and font heights at 96 DPI scaled to the screen.
  int Scaled(int pixels) const { return pixels * dpi / 96; }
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

// A report list: centred columns of the given widths (0 hides one), full
// rows selected, grid lines, the pages' "Arial" font; optionally a check
// box in the first column of each row.
struct Column {
  const char* heading;
  int width;
};
class ReportList : public QTableWidget {
 public:
  ReportList(const std::vector<Column>& columns, const PageContext& context, bool checkBoxes = false,
             bool severalRows = false, bool scaleWidths = true);
  void SetRow(int row, const QStringList& texts);
  void AppendRow(const QStringList& texts) { InsertRow(rowCount(), texts); }
  void InsertRow(int row, const QStringList& texts);
  // Removes the row and selects (and focuses) the one above it, if any.
  void RemoveRowSelectingAbove(int row);
  // The first selected row, -1 when none.
  int FirstSelectedRow() const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool on);
  void SetAllChecked(bool on);
  QString Text(int row, int column) const;

 private:
  bool m_checkBoxes;
};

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
