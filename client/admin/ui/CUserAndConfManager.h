// "会议管理": the administration pages in a plain dialog, as tabs at its
// top-left corner: user accounts, departments, rooms, settings (those that
// have a maker). Nothing in the program opens it.
#pragma once

#include <QDialog>
#include <QTabWidget>

#include "client/admin/ui/AdminPageList.h"

class CUserAndConfManager : public QDialog {
 public:
  CUserAndConfManager(const AdminPageList& pages, adminpages::PageContext context, QWidget* parent = nullptr);

  QTabWidget* Sheet() const { return m_sheet; }

 private:
  adminpages::PageContext m_context;
  QTabWidget* m_sheet;
};
