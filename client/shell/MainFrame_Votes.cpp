// Votes and sign-ins in the main window: the vote dialogs' link to the
// core and their makers (32978 the chairman's management, 32980 the voting
// of every member), the meeting's sign-in with the window's timer 1273 as
// its count-down, the dispatcher's signers and newcomers handed to it, the
// kept sign-in dialog (33124, chairman only: centred, shown, and the
// room's history asked for at each opening), and the sign-in stored when
// the window closes while it runs.
#include <QScreen>

#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/signin/CoreSignInLink.h"
#include "client/signin/ui/CSignMainDlg.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/ui/CVoteListDlg.h"
#include "client/votes/ui/CVotingDlg.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

class CVideoConferenceMainFrame::VotesPart final : public SignInPart {
 public:
  explicit VotesPart(CVideoConferenceMainFrame& owner)
      : frame(owner), votes(*owner.m_core), link(*owner.m_core), state(link) {
    link.startTimer = [this] { frame.m_window.SetTimer(kSignInTimer, std::chrono::milliseconds(1000)); };
    link.stopTimer = [this] { frame.m_window.KillTimer(kSignInTimer); };
    link.ended = [this] {
      frame.m_prompter.Inform("提示", "签到结束");
      if (auto* dialog = qobject_cast<CSignMainDlg*>(frame.m_dialogs->Find(FrameDialog::SignIn)))
        dialog->RequestSignHistory();
    };
  }

  void AddSigner(const std::string& name) override { state.AddSigner(name); }
  void MemberArrived(const std::string& name) override { state.MemberArrived(name); }

  CVideoConferenceMainFrame& frame;
  VoteRequests votes;
  CoreSignInLink link;
  SignInState state;
};

void CVideoConferenceMainFrame::VotesPartDeleter::operator()(VotesPart* part) const { delete part; }

SignInState& CVideoConferenceMainFrame::SignIn() { return m_votes->state; }

void CVideoConferenceMainFrame::storeRunningSignIn() {
  if (m_votes && m_votes->state.Running()) m_votes->state.SendSignInRecord();
}

void CVideoConferenceMainFrame::registerVotes() {
  m_votes.reset(new VotesPart(*this));
  VotesPart& part = *m_votes;
  m_content->SetSignIn(&part);
  SetTimerOwner(kSignInTimer, [&part] { part.state.Tick(); });
  m_dialogs->SetMaker(FrameDialog::VoteList, [this, &part](QWidget* owner) -> QWidget* {
    return new CVoteListDlg(part.votes, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::Voting, [this, &part](QWidget* owner) -> QWidget* {
    return new CVotingDlg(part.votes, m_prompter, owner);
  });
  // Kept without a parent of its own, as a window beside the main one.
  m_dialogs->SetMaker(FrameDialog::SignIn, [this, &part](QWidget*) -> QWidget* {
    auto* dialog = new CSignMainDlg(part.state, part.link, m_prompter, this);
    dialog->setWindowFlag(Qt::Window);
    dialog->setModal(false);
    return dialog;
  });
  SetCommandHandler(Command::SignIn, [this] {
    if (refused(static_cast<int>(Command::SignIn))) return;
    auto* dialog = qobject_cast<CSignMainDlg*>(m_dialogs->Show(FrameDialog::SignIn, this));
    if (!dialog) return;
    dialog->move(geometry().center() - dialog->rect().center());
    dialog->RequestSignHistory();
  });
}
