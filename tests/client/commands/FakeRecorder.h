// A recorder for the stop commands' tests: recording as told, stops counted.
#pragma once

#include "client/commands/MeetingCommands.h"

namespace coretest {

struct FakeRecorder : meetingcommands::Recorder {
  bool recording = false;
  int stops = 0;
  bool Recording() const override { return recording; }
  void StopRecording() override {
    recording = false;
    ++stops;
  }
};

}  // namespace coretest
