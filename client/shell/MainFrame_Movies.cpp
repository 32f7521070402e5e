// Movies and background music in the main window: the movie session (the
// bindings of the two movie libraries and the movie records), the makers
// of the movie dialog (33010), the music dialog (33008) and the viewer's
// window (1259), the question before watching (1260), and the stop at
// shut-down: the movie dialog closes (its send thread joined), the sending
// library's thread and the viewing library's decoding end.
#include <QMetaObject>
#include <cstdio>

#include "client/movies/CoreMovieLink.h"
#include "client/movies/MovieSession.h"
#include "client/movies/ui/CMP3PlayDlg.h"
#include "client/movies/ui/CMovieDisaplayDlg.h"
#include "client/movies/ui/CMovieDlg.h"
#include "client/movies/ui/MovieFrame.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"

class CVideoConferenceMainFrame::MoviesPart final : public movies::MovieFrame {
 public:
  explicit MoviesPart(CVideoConferenceMainFrame& owner) : frame(owner), link(*owner.m_core), session(link) {}

  // --- movies::MovieFrame
  ui::Prompter& Prompter() override { return frame.m_prompter; }
  void EnterFullScreen(QWidget* picture) override { frame.EnterFullScreen(picture); }
  void RestoreFullScreenVideo() override { frame.RestoreFullScreenVideo(); }
  void ExitFullScreenLayout() override { frame.ExitFullScreenLayout(); }
  void PostShowMovieDialog() override {
    QMetaObject::invokeMethod(
        &frame, [f = &frame] { f->RunCommand(Command::StreamingMovie); }, Qt::QueuedConnection);
  }
  void SystemMessage(const std::string& text) override { frame.PostSystemMessage(text); }
  void DebugLine(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }

  // After every thread of the core has ended.
  void Shutdown() {
    if (auto* dialog = qobject_cast<movies::CMovieDlg*>(frame.m_dialogs->Find(FrameDialog::Movie)))
      dialog->CloseDialog();
    else
      session.Player().Close();
    session.Player().ClearNotify();
    session.Player().Close();
    session.Viewer().CloseReelview();
    session.SetWindow({}, {});
    // The dialogs go now, not at a later turn of the event loop: the window
    // and this session may be gone by then, and their destructors reach it.
    for (FrameDialog kind : {FrameDialog::Movie, FrameDialog::Music, FrameDialog::MovieDisplay})
      delete frame.m_dialogs->Find(kind);
  }

  CVideoConferenceMainFrame& frame;
  movies::CoreMovieLink link;
  movies::MovieSession session;
};

void CVideoConferenceMainFrame::MoviesPartDeleter::operator()(MoviesPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerMovies() {
  m_movies.reset(new MoviesPart(*this));
  MoviesPart& part = *m_movies;
  part.session.SetWindow(
      [this](const std::string& sender, bool music) { StreamingOffer(sender, music); },
      [this](int width, int height) { m_window.Post(wm::kShowMovieWindow, width, height); });
  m_programMedia->SetMovies(&part.session);
  AddStopStep([&part] { part.Shutdown(); });
  m_dialogs->SetMaker(FrameDialog::Movie, [&part](QWidget* owner) -> QWidget* {
    return new movies::CMovieDlg(part.session, part, owner);
  });
  m_dialogs->SetMaker(FrameDialog::Music, [&part](QWidget* owner) -> QWidget* {
    return new movies::CMP3PlayDlg(part.session, part, owner);
  });
  m_dialogs->SetMaker(FrameDialog::MovieDisplay, [&part](QWidget* owner) -> QWidget* {
    return new movies::CMovieDisaplayDlg(part.session, part, owner);
  });
}

movies::CReelpushLib* CVideoConferenceMainFrame::recordingBinding() {
  return m_movies ? &m_movies->session.Recording() : nullptr;
}

void CVideoConferenceMainFrame::closeMovieViewer() {
  if (m_movies) m_movies->session.Viewer().CloseReelview();
}

void CVideoConferenceMainFrame::showMovieDisplay(int width, int height) {
  auto* display = qobject_cast<movies::CMovieDisaplayDlg*>(m_dialogs->Show(FrameDialog::MovieDisplay, this));
  if (display && m_movies) m_movies->session.Viewer().SetHwnd(display->Surface(), width, height);
}
