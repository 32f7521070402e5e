// Administration in the main window: the makers of the super
// administrator's log-in (33004), the change of the own password (33094)
// and the two consoles, opened by the answers to 72/8 and 72/20 (1257,
// 1271) with the department filter set; the consoles take their pages
// from one page list, to which other parts add theirs. The room settings
// dialog (33027) is kept, asks for the room's settings at every opening
// and is shown the server's answer.
#include "client/admin/AdminLink.h"
#include "client/admin/ui/AdminPageList.h"
#include "client/admin/ui/CAdminConsole.h"
#include "client/admin/ui/CLoginPWSetting.h"
#include "client/admin/ui/CSUPERMANAGERDLG.h"
#include "client/admin/ui/CUserPerMissionPropertyPage.h"
#include "client/admin/ui/CUserRoomPropertyPage.h"
#include "client/admin/ui/ConfContentDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "ui/admin/ScreenDpi.h"

class CVideoConferenceMainFrame::AdminPart final : public RoomSettingsPart {
 public:
  explicit AdminPart(CVideoConferenceMainFrame& owner)
      : owner(owner),
        link(*owner.m_core),
        pages(AdminPageList::Standard()),
        dpi(adminui::ScreenDpi::Read()) {}

  adminpages::PageContext Context(ui::Prompter& prompter) { return {link, prompter, dpi}; }

  // An answer before the dialog was first opened is dropped.
  void ShowRoomSettings(const ConfContentFields& fields) override {
    if (auto* dialog = dynamic_cast<ConfContentDlg*>(owner.m_dialogs->Find(FrameDialog::RoomContent)))
      dialog->ShowRoomSettings(fields);
  }

  CVideoConferenceMainFrame& owner;
  AdminLink link;
  AdminPageList pages;
  adminui::ScreenDpi dpi;
};

// The content (declared after the part) goes first, and with it every
// answer posted to the part.
void CVideoConferenceMainFrame::AdminPartDeleter::operator()(AdminPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerAdmin() {
  m_admin.reset(new AdminPart(*this));
  AdminPart& part = *m_admin;
  part.pages.SetMaker(AdminPage::UserAccounts,
                      [](adminpages::PageContext& c) { return new CUserPerMissionPropertyPage(c); });
  part.pages.SetMaker(AdminPage::RoomMembership,
                      [](adminpages::PageContext& c) { return new CUserRoomPropertyPage(c); });
  m_dialogs->SetMaker(FrameDialog::SuperAdminLogin, [this, &part](QWidget* owner) -> QWidget* {
    return new CSUPERMANAGERDLG(part.link, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::ChangePassword, [this, &part](QWidget* owner) -> QWidget* {
    return new CLoginPWSetting(part.link, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::SuperAdminSheet, [this, &part](QWidget* owner) -> QWidget* {
    return new CAdminConsole(part.pages, AdminConsoleKind::SuperManager, part.Context(m_prompter), owner);
  });
  m_dialogs->SetMaker(FrameDialog::RoomContent, [this, &part](QWidget* owner) -> QWidget* {
    return new ConfContentDlg(part.link, m_prompter, owner);
  });
  if (m_content) m_content->SetRoomSettings(&part);
  SetCommandHandler(33027, [this] {
    auto* dialog = static_cast<ConfContentDlg*>(m_dialogs->Show(FrameDialog::RoomContent, this));
    if (!dialog) return;
    dialog->move(geometry().center() - dialog->rect().center());
    dialog->RequestRoomContent();
  });
  m_dialogs->SetMaker(FrameDialog::DeptAdminSheet, [this, &part](QWidget* owner) -> QWidget* {
    return new CAdminConsole(part.pages, AdminConsoleKind::DeptManager, part.Context(m_prompter), owner);
  });
}
