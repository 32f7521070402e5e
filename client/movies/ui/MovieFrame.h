// What the movie windows need of the main window: the prompts, the
// full-screen calls, the command that shows the movie dialog again, and
// the system-message pane for what the sending library reports. The main
// window fills it (MainFrame_Movies.cpp). Window thread.
#pragma once

#include <string>

class QWidget;
namespace ui {
class Prompter;
}

namespace movies {

class MovieFrame {
 public:
  virtual ~MovieFrame() = default;
  virtual ui::Prompter& Prompter() = 0;
  // `picture` over the whole screen (the main window's full-screen marker
  // set), and back.
  virtual void EnterFullScreen(QWidget* picture) = 0;
  virtual void RestoreFullScreenVideo() = 0;
  virtual void ExitFullScreenLayout() = 0;
  // Command 33010 posted to the main window: the movie dialog shown again.
  virtual void PostShowMovieDialog() = 0;
  virtual void SystemMessage(const std::string& text) = 0;
  virtual void DebugLine(const std::string& text) = 0;
};

}  // namespace movies
