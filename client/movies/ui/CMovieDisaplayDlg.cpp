#include "client/movies/ui/CMovieDisaplayDlg.h"

#include <QCloseEvent>
#include <QPointer>

#include "client/movies/MovieSession.h"
#include "client/movies/ui/MovieFrame.h"
#include "client/movies/ui/MovieWindowBits.h"
#include "render/VideoWidget.h"
#include "ui/Prompter.h"

namespace movies {

CMovieDisaplayDlg::CMovieDisaplayDlg(MovieSession& session, MovieFrame& frame, QWidget* parent)
    : QDialog(parent), m_session(session), m_frame(frame) {
  setObjectName("269");
  setWindowTitle("远程流媒体播放（双击视频全屏）");
  resize(640, 400);
  m_picture = new render::VideoWidget(this);
  m_picture->setObjectName("1233");
  m_picture->installEventFilter(new PictureKeys(
      this, [this] { OnFullScreen(); }, [this] { escape(); }));
}

std::shared_ptr<render::VideoSurface> CMovieDisaplayDlg::Surface() const { return m_picture->Surface(); }

void CMovieDisaplayDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!m_isFullScreen) m_picture->setGeometry(rect());
}

void CMovieDisaplayDlg::OnFullScreen() {
  if (m_isFullScreen) {
    m_frame.RestoreFullScreenVideo();
    m_isFullScreen = false;
    m_picture->setGeometry(rect());
  } else {
    m_frame.EnterFullScreen(m_picture);
    m_isFullScreen = true;
  }
}

void CMovieDisaplayDlg::escape() {
  m_frame.ExitFullScreenLayout();
  m_frame.RestoreFullScreenVideo();
  m_isFullScreen = false;
  m_picture->setGeometry(rect());
}

void CMovieDisaplayDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    escape();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CMovieDisaplayDlg::closeEvent(QCloseEvent* event) {
  // The window goes only through the question's yes (which may come before
  // this returns).
  event->ignore();
  m_frame.Prompter().Ask("提示", kCloseQuestion, [guard = QPointer<CMovieDisaplayDlg>(this)](bool yes) {
    if (guard) guard->AnswerClose(yes);
  });
}

void CMovieDisaplayDlg::AnswerClose(bool yes) {
  if (!yes) return;
  m_session.Leave();
  if (m_isFullScreen) escape();
  m_picture->Clear();
  hide();
}

}  // namespace movies
