// The local recording as the main window's stop commands see it: the
// camera engine's own recording, running while its flag is set. A
// recording that a write error stopped is no longer running, so its stop
// never reports that it ended well.
#pragma once

#include "client/commands/MeetingCommands.h"
#include "client/media/video/CMediaEngine.h"

class OwnRecorder : public meetingcommands::Recorder {
 public:
  explicit OwnRecorder(CMediaEngine& engine) : m_engine(engine) {}
  bool Recording() const override { return m_engine.OwnRecording(); }
  void StopRecording() override { m_engine.StopOwnRecording(); }

 private:
  CMediaEngine& m_engine;
};
