// The pages the administration consoles hold, by kind, each made by the
// maker registered for it: a console shows, in its fixed order, the pages
// that have a maker. The super administrator's console: user accounts,
// departments, rooms, room membership, settings, login records; a
// department manager's: user accounts, rooms, room membership.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "client/admin/ui/AdminPageKit.h"

enum class AdminPage { UserAccounts, Departments, Rooms, RoomMembership, Settings, LoginRecords };
enum class AdminConsoleKind { SuperManager, DeptManager };

class AdminPageList {
 public:
  using Maker = std::function<QWidget*(adminpages::PageContext& context)>;

  // The makers of the pages built here: departments, rooms, settings and
  // login records.
  static AdminPageList Standard();
  // The order of a console's pages, whether made or not.
  static std::vector<AdminPage> Order(AdminConsoleKind kind);

  void SetMaker(AdminPage page, Maker make) { m_makers[page] = std::move(make); }
  bool HasMaker(AdminPage page) const { return m_makers.count(page) != 0; }
  // Null without a maker.
  QWidget* Make(AdminPage page, adminpages::PageContext& context) const;

 private:
  std::map<AdminPage, Maker> m_makers;
};
