// The meeting's records from the network: control records to the
// dispatcher, messages of the video connection, and file messages of the
// screen and peer connections (the first byte chooses), on a core without
// connections (every reply goes nowhere) and with no folder chosen.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/WindowEffects.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"

namespace {

// Every question is answered yes, every folder declined.
class QuietEffects : public WindowEffects {
 public:
  void SetStatusPaneText(int, const std::string&) override {}
  void AppendSystemMessage(const std::string&) override {}
  void ShowNotice(const std::string&) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void StartupStepDone(int) override {}
  void Ask(const std::string&, std::function<void(bool)> answer) override { answer(true); }
  void ChooseFolder(std::function<void(std::string)> answer) override { answer({}); }
  void RegistrationRefused(const std::string&) override {}
};

struct Meeting {
  Meeting() {
    window.BindThread();
    log.SetEcho(false);
    log.SetFileName("/dev/null");
    core = std::make_unique<ConferenceCore>(window, effects, log);
    MeetingState& s = core->State();
    s.SetUserName("me");
    s.SetRoom(3);
    s.InsertMember({"me", {}});
    s.InsertMember({"alice", {1, 0, 0, 0, 0, 1, 1, 0}});
    s.BindVideoWindow(4, {"alice", true, false});
  }
  ui::MessageWindow window;
  QuietEffects effects;
  CLogFile log;
  std::unique_ptr<ConferenceCore> core;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the core logs as it shuts down, and at the program's
  // exit the log's per-thread converter is gone before any static object.
  static Meeting* const meeting = new Meeting;
  Meeting& m = *meeting;
  if (size < 1) return 0;
  MeetingDispatcher& d = m.core->Dispatcher();
  const uint8_t* record = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 4) {
    case 0:
      d.OnControlPacket(record, length);
      break;
    case 1:
      d.HandleVideoMessage(record, length);
      break;
    case 2:
      d.HandleFileMessage(record, length, FileChannel::Screen);
      break;
    default:
      d.HandleFileMessage(record, length, FileChannel::Peer);
      break;
  }
  m.window.DispatchPending();
  return 0;
}
