// The screen recording as the main window and the screen-recording dialog
// use it: a screen capture in its recorder form whose engine writes the
// whole screen and the meeting's sound into an MP4 file. Stopping finishes
// the file and ends the capture's thread. A recording that a write error
// stopped is no longer running, so its stop never reports that it ended
// well.
//
// Threads: the window thread starts, stops and asks; the playback thread
// hands the sound (WriteAudio).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "client/commands/MeetingCommands.h"
#include "sys/Mutex.h"

class CScreenCapture;
class ScreenCaptureHost;
namespace desktop {
class XConnection;
}

class ScreenRecorder : public meetingcommands::Recorder {
 public:
  ScreenRecorder(ScreenCaptureHost& host, std::shared_ptr<desktop::XConnection> display);
  ~ScreenRecorder() override;
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  // The capture started at `frameRate` and `bitRate` and the recording
  // opened at `path`; false when either did not (the capture stops again).
  bool Start(const std::string& path, int frameRate, int bitRate);
  bool Recording() const override;
  void StopRecording() override;
  // One 60 ms block of the played sound.
  void WriteAudio(std::span<const int16_t> samples960);

 private:
  ScreenCaptureHost& m_host;
  std::shared_ptr<desktop::XConnection> m_display;
  mutable sys::Mutex m_lock;  // the capture's pointer (the playback thread reads it)
  std::unique_ptr<CScreenCapture> m_capture GUARDED_BY(m_lock);
};
