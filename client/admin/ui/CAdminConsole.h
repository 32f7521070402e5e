// The administration console: a resizable dialog titled
// "远程会议管理(超级管理员)" or "远程会议管理(部门管理员)", the list of its
// pages' captions as navigator beside the page shown. The pages are made
// when it opens (each then asks for its lists) and destroyed with it.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <vector>

#include "client/admin/ui/AdminPageList.h"

class CAdminConsole : public QDialog {
 public:
  CAdminConsole(const AdminPageList& pages, AdminConsoleKind kind, adminpages::PageContext context,
                QWidget* parent = nullptr);

  static const char* Title(AdminConsoleKind kind);
  QListWidget* Navigator() const { return m_navigator; }
  QStackedWidget* Pages() const { return m_pages; }
  void ShowPage(int index) { m_navigator->setCurrentRow(index); }
  // The page of that kind, null when the console has none.
  QWidget* Page(AdminPage page) const;
  template <class P>
  P* PageOf(AdminPage page) const {
    return dynamic_cast<P*>(Page(page));
  }

 private:
  void defaultOf(int index);

  adminpages::PageContext m_context;
  QListWidget* m_navigator;
  QStackedWidget* m_pages;
  std::vector<std::pair<AdminPage, QWidget*>> m_made;
  // Each page's default button as the page made it (null when none): the
  // dialog keeps one default, so the others lose their mark in it.
  std::vector<QPointer<QPushButton>> m_defaults;
};
