// The banner, the instant notice and the personal notes in the main window:
// the banner settings (read from Client.ini at start, held as the camera's
// snapshot and published on every change), the makers of the banner,
// notice and notes dialogs, the notice window of a received notice, and
// the notes dialog that every "个人笔记" asks the server to fill.
#include <QEvent>
#include <QPointer>
#include <QStatusBar>
#include <algorithm>
#include <optional>
#include <utility>

#include "client/commands/FrameDevices.h"
#include "client/content/CFlowTextDlg.h"
#include "client/content/CFlowTextSettingDlg.h"
#include "client/content/CNoteDlg.h"
#include "client/content/CVideoBanner.h"
#include "client/content/ProgramContent.h"
#include "client/core/ConferenceCore.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/ProgramFolder.h"

namespace {

// The server's answers reach the notes dialog while it exists.
class NotesLink final : public NotePart {
 public:
  void SetNoteText(const std::string& rtf) override {
    if (dialog) dialog->SetNoteText(rtf);
  }
  QPointer<CNoteDlg> dialog;
};

// A notice that comes before the main window shows (a member's first
// moments in the room) would be placed by a status bar not laid out yet:
// it waits for the window's first showing.
class FirstShow final : public QObject {
 public:
  FirstShow(QWidget* window, std::function<void()> shown) : m_shown(std::move(shown)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // After the show event the layout has placed the status bar.
    if (event->type() == QEvent::Show && m_shown)
      QMetaObject::invokeMethod(this, std::exchange(m_shown, nullptr), Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> m_shown;
};

}  // namespace

class CVideoConferenceMainFrame::NoticesPart {
 public:
  explicit NoticesPart(CVideoConferenceMainFrame& owner)
      : frame(owner), firstShow(&owner, [this] {
          shown = true;
          if (waiting) ShowNotice(*std::exchange(waiting, std::nullopt));
        }) {
    frame.m_content->SetNotes(&notes);
  }
  ~NoticesPart() {
    frame.m_content->SetNotes(nullptr);
    // The window has no parent; it goes with the frame.
    if (noticeWindow) delete noticeWindow.data();
  }

  BannerSettings Banner() const { return *frame.m_programMedia->Banner().Current(); }
  void SetBanner(const BannerSettings& settings) { frame.m_programMedia->Banner().Publish(settings); }

  void ShowNotice(const InstantNotice& received) {
    const std::optional<InstantNotice> notice = CFlowTextDlg::Checked(received);
    if (!notice) return;
    if (!shown) {
      waiting = notice;
      return;
    }
    if (noticeWindow) noticeWindow->close();
    MeetingState& state = frame.m_core->State();
    QPointer<QWidget> guard(&frame);
    auto* window = new CFlowTextDlg({
        [guard] {
          if (!guard) return QRect();
          const QStatusBar* bar = static_cast<CVideoConferenceMainFrame*>(guard.data())->statusBar();
          return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        },
        [guard] { return guard ? guard->frameGeometry() : QRect(); },
        [guard, &state](bool shown) {
          if (guard) state.SetNoticeShown(shown);
        },
    });
    window->SetDuration(notice->duration);
    window->SetText(QString::fromStdString(notice->text));
    window->SetTextColor(notice->textColour);
    window->SetBackColor(notice->background);
    window->SetSpeed(notice->speed);
    window->SetPosition(notice->position);
    window->Open();
    noticeWindow = window;
  }

  CVideoConferenceMainFrame& frame;
  QPointer<CFlowTextDlg> noticeWindow;
  std::optional<InstantNotice> waiting;
  bool shown = false;  // the window has been shown once
  FirstShow firstShow;
  NotesLink notes;
};

void CVideoConferenceMainFrame::NoticesPartDeleter::operator()(NoticesPart* part) const { delete part; }

CFlowTextDlg* CVideoConferenceMainFrame::NoticeWindow() const {
  return m_notices ? m_notices->noticeWindow.data() : nullptr;
}

void CVideoConferenceMainFrame::loadBanner() {
  BannerSettings s = *m_programMedia->Banner().Current();
  s.shown = m_settings.GetIsHF() != 0;
  s.text = m_settings.GetBannerStr();
  s.bannerColour = ColourRefToArgb(m_settings.GetBannerColor());
  s.textColour = ColourRefToArgb(m_settings.GetTextColor());
  s.transparent = m_settings.GetIsBannerTransparent() != 0;
  s.atBottom = m_settings.GetBannerSite() == 1;
  s.alignment = std::clamp(m_settings.GetTextSite(), 0, 2);
  s.scrolling = m_settings.GetIsBannerRun() != 0;
  s.speed = std::clamp(m_settings.GetBannerSpeex(), 1, 3);
  m_programMedia->Banner().Publish(std::move(s));
}

void CVideoConferenceMainFrame::registerNotices() {
  m_notices.reset(new NoticesPart(*this));
  NoticesPart& part = *m_notices;
  loadBanner();
  SetFlowingNotice([&part](const InstantNotice& notice) { part.ShowNotice(notice); });

  m_dialogs->SetMaker(FrameDialog::InstantNotice, [this](QWidget* owner) -> QWidget* {
    return new CFlowTextSettingDlg(
        {[this] { return m_core->State().IsChairman(); },
         [this](const InstantNotice& notice) { m_core->Dispatcher().SendInstantNotice(notice); }},
        m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::Banner, [this, &part](QWidget* owner) -> QWidget* {
    CVideoBanner::Host host{
        [&part] { return part.Banner(); },
        [&part](const BannerSettings& s) { part.SetBanner(s); },
        [this] { return SpeechToTextRunning(); },
        [this] { return m_devices && m_devices->HasNetworkCamera(); },
        [this](const std::string& text) { PostSystemMessage(text); },
    };
    return new CVideoBanner(std::move(host), m_settings, m_prompter,
                            QString::fromStdString(ProgramFolder::ExecutableDirectory() + "/room.bmp"),
                            owner);
  });
  m_dialogs->SetMaker(FrameDialog::PersonalNotes, [this, &part](QWidget* owner) -> QWidget* {
    MeetingDispatcher& meeting = m_core->Dispatcher();
    auto* dialog = new CNoteDlg({[&meeting] { return meeting.SendNoteRequest(); },
                                 [&meeting](const std::string& rtf) { return meeting.SendNote(rtf); }},
                                m_prompter, owner);
    part.notes.dialog = dialog;
    return dialog;
  });
  // Every opening asks the server for the note; the dialog stays until the
  // frame goes.
  SetCommandHandler(33133, [this] {
    auto* dialog = dynamic_cast<CNoteDlg*>(m_dialogs->Show(FrameDialog::PersonalNotes, this));
    if (!dialog) return;
    dialog->move(frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->RequestNote();
  });
}
