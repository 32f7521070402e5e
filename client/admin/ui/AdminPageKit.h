// What the client's administration dialogs and pages share: their link
// to the core, the boxes put to the user and the screen's DPI; the
// conversions between UTF-8 and Qt texts; buttons and edits named by their
// control ids; the pages' 500 ms redraw period.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <string>

#include "client/admin/AdminLink.h"
#include "ui/Prompter.h"
#include "ui/admin/ScreenDpi.h"

namespace adminpages {

struct PageContext {
  AdminLink& link;
  ui::Prompter& prompter;
  adminui::ScreenDpi dpi;
};

constexpr int kRedrawMs = 500;

inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string S(const QString& text) { return text.toStdString(); }

QPushButton* Button(const char* text, const char* id);
QLineEdit* Edit(const char* id, bool password = false);
// A drop-down with an edit field.
QComboBox* EditableCombo(const char* id);
// Fills a page's department box ("无", then the departments) when the list
// changed or its count differs; a department manager's box stands on his
// department and is locked.
void RefreshDepartmentBox(QComboBox& box, const AdminLists& lists);

}  // namespace adminpages
