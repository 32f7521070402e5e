// A client core under test: its window thread (a PlainLoop), a scripted
// WindowEffects that keeps every effect as a line, handlers that keep
// every record the channels deliver, an audio receiver and a fake camera;
// and four scripted ports that stand for one DIZ's control, audio, video
// and file ports.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/AudioReceiver.h"
#include "client/core/CameraSource.h"
#include "client/core/ChannelHandlers.h"
#include "client/core/ConferenceCore.h"
#include "client/core/WindowEffects.h"
#include "client/protocol/ScriptedDiz.h"
#include "common/util/CLogFile.h"
#include "support/WaitQueue.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "ui/MessageWindow.h"
#include "ui/PlainLoop.h"

namespace coretest {

using Blob = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Lines kept in order, waited for with a deadline.
class Lines {
 public:
  void Add(std::string line);
  std::vector<std::string> All() const;
  bool Has(const std::string& line) const;
  size_t CountPrefix(const std::string& prefix) const;
  bool Wait(const std::string& line, std::chrono::milliseconds timeout = 10s) const;
  bool WaitPrefix(const std::string& prefix, std::chrono::milliseconds timeout = 10s) const;

 private:
  mutable std::mutex m_lock;
  mutable std::condition_variable m_cond;
  std::vector<std::string> m_lines;
};

// Every effect as a line: "pane 162 控制信息:已连接", "system 控制信道已连接",
// "step 3", "screen 屏幕通信:已连接", "notice ...", "message 提示 ...",
// "ask ...", "folder", "caption ...", "refused ...". Questions are answered
// with `answer` (or never), folder choices with `folder`.
class ScriptedEffects : public WindowEffects {
 public:
  Lines lines;
  std::optional<bool> answer = true;  // nullopt: never answered
  std::string folder = "/tmp";
  std::string otherFolder;  // the answer to a download that cannot be written
  bool fullScreen = false;  // a video window is shown full screen

  void SetStatusPaneText(int paneId, const std::string& text) override;
  void ScreenChannelStatus(const std::string& text) override;
  void AppendSystemMessage(const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void StartupStepDone(int step) override;
  void Ask(const std::string& question, std::function<void(bool)> answerWith) override;
  void ChooseFolder(std::function<void(std::string)> answerWith) override;
  void ScreenShareCaption(const std::string& text, bool own, bool stopped) override;
  void RegistrationRefused(const std::string& reason) override;

  // The meeting's effects, one line each: "changed N", "request K NAME",
  // "chat SENDER|TEXT|bold,face,height,colour", "room ID N", "forced close",
  // "command N", "layout N", "restore", "exit full screen", "video SLOT
  // TITLE", "close SLOT", "activate", "titles", "subtitle SLOT USER ON",
  // "window SLOT COMMAND", "split ON", "sharing TEXT", "sharing stopped",
  // "viewer reset", "controlling USER", "voice ON", "admin N VALUE",
  // "waiting ready", "files N TEXT", "instant TEXT", "other folder PATH".
  void MeetingChanged(Change what) override;
  void ShowRequest(Request kind, const std::string& requester, const std::string& text,
                   std::function<void(bool)> answerWith) override;
  void ShowChatText(const std::string& sender, const std::string& text, const CharFormat& format) override;
  void RoomOnlineCount(int32_t roomId, int count) override;
  void RoomChangeAnswer(AdmissionCode code) override;    // "room change N"
  void RoomChangeWaitingAnswer(bool admitted) override;  // "room waiting 0|1"
  void ForcedClose() override;
  void RunWindowCommand(int command) override;
  void ApplyLayoutModel(int model) override;
  bool RestoreFullScreenVideo() override;
  void ExitFullScreenLayout() override;
  void ShowVideoWindow(int slot, const std::string& title) override;
  void CloseVideoWindow(int slot) override;
  void ActivateVideoView() override;
  void ResetRemoteVideoTitles() override;
  void SetVideoSubtitle(int slot, const std::string& user, bool on) override;
  void VideoWindowCommand(int slot, const std::string& command) override;
  void SetSplitScreenSharing(bool on) override;
  void ScreenShareStarted(const std::string& statusText) override;
  void ScreenShareStopped() override;
  void ScreenViewerReset() override;
  void RemoteControlGranted(const std::string& user) override;
  void VoiceDetectionChanged(bool on) override;
  void AdminAnswer(int subOperation, int32_t value) override;
  void WaitingListReady() override;
  void FileShareProgress(int step, const std::string& text) override;
  void ShowInstantNotice(const InstantNotice& notice) override;
  void AskOtherFolder(const std::string& path, std::function<void(std::string)> answerWith) override;

  // Answers the oldest question left unanswered; false when none waits.
  bool AnswerPending(bool yes);

 private:
  std::vector<std::function<void(bool)>> m_unanswered;  // kept, as a window would
};

// What the channels delivered, per handler.
struct Delivered {
  Blob bytes;
  FileChannel from = FileChannel::File;
};

using Queue = testsupport::WaitQueue<Delivered>;

class RecordingHandlers : public ChannelHandlers {
 public:
  Queue control, video, file;
  Lines steps;  // the video reconnect's window steps: "reopen NAME"
  int windowSlot = 2;
  // Every record goes on to these handlers too (the core's dispatcher) when set.
  ChannelHandlers* forward = nullptr;
  // False: file records only go on (a transfer of gigabytes is not kept).
  std::atomic<bool> keepFileRecords{true};
  void OnControlPacket(const uint8_t* record, size_t size) override;
  void HandleVideoMessage(const uint8_t* message, size_t size) override;
  void HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) override;
  int VideoWindowSlot(const std::string& user) override {
    return forward ? forward->VideoWindowSlot(user) : windowSlot;
  }
  void ReopenUserVideo(const std::string& user) override {
    steps.Add("reopen " + user);
    if (forward) forward->ReopenUserVideo(user);
  }
};

class RecordingAudio : public AudioReceiver {
 public:
  Queue records;  // the frame, with the sender's number in the first 4 bytes
  void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) override;
};

// A camera stand-in. By default a new picture is there whenever the sender
// asks (a camera faster than any cap); with Deliver() the test decides when
// each picture comes. Counts the pictures taken (`copies`) and the encodes
// (one per frame sent), and keeps the number of every picture encoded.
class FakeCamera : public CameraSource {
 public:
  explicit FakeCamera(size_t encodedBytes = 5000) : m_encoded(encodedBytes) {}
  void SetEncodedBytes(size_t n) { m_encoded = n; }
  // From now on pictures come only by Deliver (any thread), numbered on
  // from the last one taken.
  void PaceByDeliver();
  void Deliver();
  bool NextFrame(CameraFrame& frame, uint64_t& seen, std::chrono::milliseconds wait,
                 std::stop_token stop) override;
  int Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) override;
  std::vector<uint64_t> Taken();    // the numbers of the pictures taken, in order
  std::vector<uint64_t> Encoded();  // the numbers of the pictures encoded, in order
  std::atomic<uint64_t> copies{0}, encodes{0};

 private:
  struct Picture {
    uint64_t number = 0;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(16, 0x5A);
  };
  std::atomic<size_t> m_encoded;
  sys::Mutex m_lock;
  sys::CondVar m_delivered;
  bool m_paced GUARDED_BY(m_lock) = false;
  uint64_t m_latest GUARDED_BY(m_lock) = 0;
  std::vector<uint64_t> m_takenNumbers GUARDED_BY(m_lock);
  std::vector<uint64_t> m_encodedNumbers GUARDED_BY(m_lock);
};

class CoreHarness {
 public:
  // With `dispatch`, the records go on to the core's dispatcher.
  explicit CoreHarness(bool dispatch = false);
  ~CoreHarness();  // the core goes on its window thread, then the loop ends
  CoreHarness(const CoreHarness&) = delete;
  CoreHarness& operator=(const CoreHarness&) = delete;

  ConferenceCore& core() { return *m_core; }
  // Runs `task` on the window thread and waits for it.
  void OnWindow(const std::function<void()>& task);
  // Connects to `settings` on the window thread.
  void Connect(const ConferenceSettings& settings);
  ui::MessageWindow& window() { return m_window; }

  ScriptedEffects effects;
  RecordingHandlers handlers;
  RecordingAudio audio;
  FakeCamera camera;
  CLogFile log;
  // Timer ids that OnTimer passes to the core (all when empty); tests that
  // tick a timer themselves leave it out.
  std::vector<uint32_t> passTimers;
  Lines ticks;  // "tick 1234" for every tick passed

 private:
  ui::MessageWindow m_window;
  ui::PlainLoop m_loop{m_window};
  std::unique_ptr<ConferenceCore> m_core;
  std::thread m_thread;
};

// One DIZ's four ports, scripted, on `address`; with `like`, the same port
// numbers as it (a slave on another loopback address).
struct ScriptedPorts {
  explicit ScriptedPorts(const std::string& address = "127.0.0.1", const ScriptedPorts* like = nullptr);
  ~ScriptedPorts();  // the four endpoints end side by side
  bool Bound() const { return control.Bound() && audio.Bound() && video.Bound() && file.Bound(); }
  std::string address;
  scripted::ScriptedDiz control, audio, video, file;
  // Settings that reach these ports, media through `media` (or these).
  ConferenceSettings Settings(const std::string& user = "张三", const ScriptedPorts* media = nullptr) const;
};

constexpr char kToken[] = "0123456789abcdef01234567";

// Byte `i` of a record (0 past its end).
inline uint8_t At(const Blob& r, size_t i) { return i < r.size() ? r[i] : 0; }
// The GBK name of a 30-byte field as UTF-8.
std::string NameAt(const Blob& r, size_t offset);
// A 40-byte media record with `op`, `kind` and a name at 8.
bool IsMedia(const Blob& r, uint8_t op, MediaKind kind);
bool IsControl(const Blob& r, ControlType type);

}  // namespace coretest
