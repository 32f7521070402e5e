// What the recording dialogs need of the main window: the prompts and the
// system-message pane, the screen and local recordings as the window
// runs them (the screen recorder's start with its rate, the stop commands
// with their questions, the recording bar), the four automatic-recording
// values the window keeps until the client exits, and for the recording
// player its file, the full-screen calls and the command that shows it
// again. The main window fills it
// (MainFrame_Recording.cpp). Window thread.
#pragma once

#include <functional>
#include <string>

class CClientSettings;
class QWidget;
namespace ui {
class Prompter;
}

namespace recording {

// The window's automatic-recording values (flag non-zero: set), read from
// the settings when the window is built and changed by the automatic
// recording's dialog. The folders end with a separator once chosen.
struct AutoRecordValues {
  int* screen = nullptr;
  std::string* screenFolder = nullptr;
  int* local = nullptr;
  std::string* localFolder = nullptr;
};

class RecordingFrame {
 public:
  virtual ~RecordingFrame() = default;
  virtual ui::Prompter& Prompter() = 0;
  virtual void PostSystemMessage(const std::string& text) = 0;

  // --- The screen and the local recording.
  virtual bool ScreenRecording() const = 0;
  virtual bool LocalRecording() const = 0;
  // The screen capture started at `framesPerSecond` and `bitsPerSecond`
  // and the screen recording begun (its file asked for unless the
  // automatic folder is set). `done(true)` once it records; `done(false)`
  // when it did not start (no file chosen, the file not opened), the
  // capture stopped again and everything idle. `done` may come later.
  virtual void StartScreenRecording(int framesPerSecond, int bitsPerSecond,
                                    std::function<void(bool)> done) = 0;
  // The screen recording ended at once, without a question.
  virtual void EndScreenRecording() = 0;
  // The stop commands (32997, 32839): each asks first; `stopped` runs once
  // the recording stopped (not when the user said no).
  virtual void StopScreenRecording(std::function<void()> stopped) = 0;
  virtual void StopLocalRecording(std::function<void()> stopped) = 0;
  // The recording bar shown at its place with its clock restarted.
  virtual void ShowRecordBar() = 0;

  // --- The automatic recording.
  virtual CClientSettings& Settings() = 0;
  virtual AutoRecordValues AutoRecord() = 0;

  // --- The recording player.
  virtual std::string PlaybackFile() const = 0;
  virtual void EnterFullScreen(QWidget* picture) = 0;
  virtual void RestoreFullScreenVideo() = 0;
  virtual void ExitFullScreenLayout() = 0;
  // Command 33013 posted to the window: the player shown again.
  virtual void PostShowPlayback() = 0;
};

}  // namespace recording
