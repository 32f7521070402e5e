// The viewer's window "远程流媒体播放（双击视频全屏）" (template 269): the
// movie another member plays, drawn by the viewing library in picture 1233
// over the whole window; a double click puts it over the whole screen and
// back, ESC puts it back. Closing asks "是否关闭远程流媒体播放?": yes
// stops the viewing and tells the sender (the window hides and is shown
// again by the next movie); no keeps it open and decoding. Made once by the
// main window. Window thread.
#pragma once

#include <QDialog>
#include <memory>

namespace render {
class VideoSurface;
class VideoWidget;
}  // namespace render

namespace movies {

class MovieFrame;
class MovieSession;

class CMovieDisaplayDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kCloseQuestion = "是否关闭远程流媒体播放?";

  CMovieDisaplayDlg(MovieSession& session, MovieFrame& frame, QWidget* parent = nullptr);

  render::VideoWidget* m_picture;  // 1233
  std::shared_ptr<render::VideoSurface> Surface() const;
  void OnFullScreen();
  // The question's answer.
  void AnswerClose(bool yes);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void escape();
  MovieSession& m_session;
  MovieFrame& m_frame;
  bool m_isFullScreen = false;
};

}  // namespace movies
