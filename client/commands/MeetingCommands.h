// The rules of the main window's meeting commands that need no window: the
// players that exclude each other, the recording checks and stops over the
// recorders, the commands only the chairman may give with their refusal
// texts, the receive statistics' figures and the duration text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class WindowEffects;

namespace meetingcommands {

// --- Players: the movie (33010), the background music (33008) and the
// recording playback (33013) never play at once.
enum class Player { Movie, Music, Playback };
struct OpenPlayers {
  bool movie = false, music = false, playback = false;
};
// The busy text that refuses opening `player`, or nullopt when it may open
// (33013 with its dialog open only shows that dialog, so it is never busy).
std::optional<std::string> PlayerBusyText(Player player, OpenPlayers open);

// --- Recording.
struct RecordingFacts {
  bool chairman = false;
  bool roomAllowsRecording = true;  // the meeting parameters' first value
  bool localRecording = false;
  bool screenRecording = false;
  bool cameraFailed = false;  // the own camera could not be opened
};
struct Refusal {
  std::string text;  // empty: refused without a word
  std::string caption = "提示";
};
std::optional<Refusal> StartScreenRecordingRefusal(const RecordingFacts& facts);
std::optional<Refusal> StartLocalRecordingRefusal(const RecordingFacts& facts);

// A recorder as the stop commands see it (the screen recorder, the local
// media engine's recording).
class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual bool Recording() const = 0;
  // Ends the recording: the file's trailer written and the file closed
  // when there is one, the recording's counters reset.
  virtual void StopRecording() = 0;
};
// 32997 and 32839: checks, asks, stops, tells; `afterStop` runs once the
// recording stopped (the recording bar closes when none remains).
void StopScreenRecording(WindowEffects& effects, Recorder& screen, std::function<void()> afterStop);
void StopLocalRecording(WindowEffects& effects, Recorder& local, std::function<void()> afterStop);

// --- The chairman's commands.
// Commands whose handler refuses a member with a text of its own (the menu
// keeps them enabled); nullopt for any other id or for the chairman.
std::optional<Refusal> ChairmanOnlyRefusal(int commandId, bool chairman);
// Commands that send a record only the chairman may send; the command
// table keeps them disabled for a member, so they never reach the wire.
bool SendsChairmanRecord(int commandId);
// The lock question for the current state.
std::string LockQuestion(bool locked);
// 32939 and 33048 exclude each other: the refusal of one while the other runs.
std::optional<Refusal> PollingRefusal(bool switchingRuns);
std::optional<Refusal> SwitchingRefusal(bool pollingRuns);

// --- Voice activation: the steady speakers (their cameras available)
// shown in the small windows (at most 3) or in the video view's panes.
struct VoiceSwitch {
  int slot;  // the video window
  std::string name;
  bool shownAlready;  // the window shows the speaker: nothing to do
};
struct VoicePlan {
  std::vector<VoiceSwitch> steps;
  int cursor = 0;  // the next window cursor after the last step
};
// The audio's steady speakers are user numbers (decimal texts, loudest
// first); voice activation switches by name: each number `nameOf` knows,
// once, in that order. The own name is left out (the own picture is the
// local view's), and so is any text that is not a whole number.
std::vector<std::string> SpeakerNames(const std::vector<std::string>& numbers,
                                      const std::function<bool(int32_t number, std::string& name)>& nameOf,
                                      const std::string& ownName);
// `windowUser(slot)`: whom a window shows now.
VoicePlan PlanVoiceSwitch(const std::vector<std::string>& speakers, bool smallWindowsOpen, int paneCount,
                          const std::function<std::string(int slot)>& windowUser);

// --- Texts.
// "HH:MM:SS" of a number of seconds (hours not bounded).
std::string FormatDuration(int64_t seconds);

}  // namespace meetingcommands
