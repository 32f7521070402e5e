#include "client/core/CoreHarness.h"
#include "client/content/rules/ChatFormat.h"

#include <algorithm>
#include <cstring>
#include <future>

#include "client/core/MeetingDispatcher.h"
#include "kernel/CZqKernel_String.h"

namespace coretest {

namespace {

constexpr uint32_t kTestTask = ConferenceCore::kCoreTask + 1;

}  // namespace

// --- Lines --------------------------------------------------------------------

void Lines::Add(std::string line) {
  {
    std::lock_guard g(m_lock);
    m_lines.push_back(std::move(line));
  }
  m_cond.notify_all();
}

std::vector<std::string> Lines::All() const {
  std::lock_guard g(m_lock);
  return m_lines;
}

bool Lines::Has(const std::string& line) const {
  std::lock_guard g(m_lock);
  return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

size_t Lines::CountPrefix(const std::string& prefix) const {
  std::lock_guard g(m_lock);
  return std::count_if(m_lines.begin(), m_lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool Lines::Wait(const std::string& line, std::chrono::milliseconds timeout) const {
  std::unique_lock g(m_lock);
  return m_cond.wait_for(g, timeout,
                         [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
}

bool Lines::WaitPrefix(const std::string& prefix, std::chrono::milliseconds timeout) const {
  std::unique_lock g(m_lock);
  return m_cond.wait_for(g, timeout, [&] {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  });
}

// --- ScriptedEffects ----------------------------------------------------------

void ScriptedEffects::SetStatusPaneText(int paneId, const std::string& text) {
  lines.Add("pane " + std::to_string(paneId) + " " + text);
}
void ScriptedEffects::ScreenChannelStatus(const std::string& text) { lines.Add("screen " + text); }
void ScriptedEffects::AppendSystemMessage(const std::string& text) { lines.Add("system " + text); }
void ScriptedEffects::ShowNotice(const std::string& text) { lines.Add("notice " + text); }
void ScriptedEffects::ShowMessage(const std::string& text, const std::string& caption) {
  lines.Add("message " + caption + " " + text);
}
void ScriptedEffects::StartupStepDone(int step) { lines.Add("step " + std::to_string(step)); }
void ScriptedEffects::Ask(const std::string& question, std::function<void(bool)> answerWith) {
  lines.Add("ask " + question);
  if (answer)
    answerWith(*answer);
  else
    m_unanswered.push_back(std::move(answerWith));
}
void ScriptedEffects::ChooseFolder(std::function<void(std::string)> answerWith) {
  lines.Add("folder");
  answerWith(folder);
}
void ScriptedEffects::ScreenShareCaption(const std::string& text, bool own, bool stopped) {
  lines.Add(std::string("caption ") + (own ? "own " : "") + (stopped ? "stopped" : text));
}
void ScriptedEffects::RegistrationRefused(const std::string& reason) { lines.Add("refused " + reason); }

void ScriptedEffects::MeetingChanged(Change what) {
  lines.Add("changed " + std::to_string(static_cast<int>(what)));
}
void ScriptedEffects::ShowRequest(Request kind, const std::string& requester, const std::string&,
                                  std::function<void(bool)> answerWith) {
  lines.Add("request " + std::to_string(static_cast<int>(kind)) + " " + requester);
  if (answer)
    answerWith(*answer);
  else
    m_unanswered.push_back(std::move(answerWith));
}
void ScriptedEffects::ShowChatText(const std::string& sender, const std::string& text,
                                   const CharFormat& format) {
  // As the window shows it: the checked format, else the chat's own.
  const CharFormat f = chatformat::CheckReceived(format).value_or(chatformat::NormalFormat());
  const bool bold = (f.dwMask & chatformat::kMaskBold) && (f.dwEffects & chatformat::kMaskBold);
  lines.Add("chat " + sender + "|" + text + "|" + (bold ? "bold," : "") + chatformat::FaceOf(f) + "," +
            std::to_string(f.yHeight) + "," + std::to_string(f.crTextColor & 0x00FFFFFF));
}
void ScriptedEffects::RoomOnlineCount(int32_t roomId, int count) {
  lines.Add("room " + std::to_string(roomId) + " " + std::to_string(count));
}
void ScriptedEffects::RoomChangeAnswer(AdmissionCode code) {
  lines.Add("room change " + std::to_string(static_cast<int>(code)));
}
void ScriptedEffects::RoomChangeWaitingAnswer(bool admitted) {
  lines.Add("room waiting " + std::to_string(admitted ? 1 : 0));
}
void ScriptedEffects::ForcedClose() { lines.Add("forced close"); }
void ScriptedEffects::RunWindowCommand(int command) { lines.Add("command " + std::to_string(command)); }
void ScriptedEffects::ApplyLayoutModel(int model) { lines.Add("layout " + std::to_string(model)); }
bool ScriptedEffects::RestoreFullScreenVideo() {
  if (!fullScreen) return false;
  fullScreen = false;
  lines.Add("restore");
  return true;
}
void ScriptedEffects::ExitFullScreenLayout() { lines.Add("exit full screen"); }
void ScriptedEffects::ShowVideoWindow(int slot, const std::string& title) {
  lines.Add("video " + std::to_string(slot) + " " + title);
}
void ScriptedEffects::CloseVideoWindow(int slot) { lines.Add("close " + std::to_string(slot)); }
void ScriptedEffects::ActivateVideoView() { lines.Add("activate"); }
void ScriptedEffects::ResetRemoteVideoTitles() { lines.Add("titles"); }
void ScriptedEffects::SetVideoSubtitle(int slot, const std::string& user, bool on) {
  lines.Add("subtitle " + std::to_string(slot) + " " + user + " " + std::to_string(on));
}
void ScriptedEffects::VideoWindowCommand(int slot, const std::string& command) {
  lines.Add("window " + std::to_string(slot) + " " + command);
}
void ScriptedEffects::SetSplitScreenSharing(bool on) { lines.Add("split " + std::to_string(on)); }
void ScriptedEffects::ScreenShareStarted(const std::string& statusText) {
  lines.Add("sharing " + statusText);
}
void ScriptedEffects::ScreenShareStopped() { lines.Add("sharing stopped"); }
void ScriptedEffects::ScreenViewerReset() { lines.Add("viewer reset"); }
void ScriptedEffects::RemoteControlGranted(const std::string& user) { lines.Add("controlling " + user); }
void ScriptedEffects::VoiceDetectionChanged(bool on) { lines.Add("voice " + std::to_string(on)); }
void ScriptedEffects::AdminAnswer(int subOperation, int32_t value) {
  lines.Add("admin " + std::to_string(subOperation) + " " + std::to_string(value));
}
void ScriptedEffects::WaitingListReady() { lines.Add("waiting ready"); }
void ScriptedEffects::FileShareProgress(int step, const std::string& text) {
  lines.Add("files " + std::to_string(step) + " " + text);
}
void ScriptedEffects::ShowInstantNotice(const InstantNotice& notice) { lines.Add("instant " + notice.text); }
void ScriptedEffects::AskOtherFolder(const std::string& path, std::function<void(std::string)> answerWith) {
  lines.Add("other folder " + path);
  answerWith(otherFolder);
}
bool ScriptedEffects::AnswerPending(bool yes) {
  if (m_unanswered.empty()) return false;
  auto answerWith = std::move(m_unanswered.front());
  m_unanswered.erase(m_unanswered.begin());
  answerWith(yes);
  return true;
}

// --- Queue and recorders ------------------------------------------------------

void RecordingHandlers::OnControlPacket(const uint8_t* record, size_t size) {
  control.Push({Blob(record, record + size), FileChannel::File});
  if (forward) forward->OnControlPacket(record, size);
}
void RecordingHandlers::HandleVideoMessage(const uint8_t* message, size_t size) {
  video.Push({Blob(message, message + size), FileChannel::File});
  if (forward) forward->HandleVideoMessage(message, size);
}
void RecordingHandlers::HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) {
  if (keepFileRecords) file.Push({Blob(message, message + size), from});
  if (forward) forward->HandleFileMessage(message, size, from);
}

void RecordingAudio::OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t) {
  Blob b(4 + size);
  std::memcpy(b.data(), &senderUserId, 4);
  std::memcpy(b.data() + 4, frame, size);
  records.Push({std::move(b), FileChannel::File});
}

void FakeCamera::PaceByDeliver() {
  sys::MutexLock g(m_lock);
  m_paced = true;
}

void FakeCamera::Deliver() {
  {
    sys::MutexLock g(m_lock);
    m_paced = true;
    ++m_latest;
  }
  m_delivered.NotifyAll();
}

bool FakeCamera::NextFrame(CameraFrame& frame, uint64_t& seen, std::chrono::milliseconds wait,
                           std::stop_token stop) {
  uint64_t number = 0;
  {
    sys::MutexLock g(m_lock);
    if (m_paced) {
      const auto fresh = [&]() REQUIRES(m_lock) { return m_latest > seen; };
      if (!m_delivered.WaitFor(m_lock, std::move(stop), wait, fresh)) return false;
    } else {
      ++m_latest;
    }
    number = m_latest;
    m_takenNumbers.push_back(number);
  }
  ++copies;
  seen = number;
  auto picture = std::make_shared<Picture>();
  picture->number = number;
  frame.data = std::span<const uint8_t>(picture->pixels);
  frame.owner = std::move(picture);
  frame.width = 640;
  frame.height = 480;
  return true;
}

int FakeCamera::Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) {
  const size_t n = m_encoded.load();
  if (n > capacity) return static_cast<int>(n);  // the sender finds it too large
  const uint64_t number = ++encodes;
  {
    sys::MutexLock g(m_lock);
    m_encodedNumbers.push_back(static_cast<const Picture*>(frame.owner.get())->number);
  }
  std::memset(out, static_cast<int>(number & 0xFF), n);
  keyFrame = number == 1;
  return static_cast<int>(n);
}

std::vector<uint64_t> FakeCamera::Taken() {
  sys::MutexLock g(m_lock);
  return m_takenNumbers;
}

std::vector<uint64_t> FakeCamera::Encoded() {
  sys::MutexLock g(m_lock);
  return m_encodedNumbers;
}

// --- CoreHarness --------------------------------------------------------------

CoreHarness::CoreHarness(bool dispatch) {
  log.SetEcho(getenv("CORE_LOG") != nullptr);
  m_window.On(kTestTask, [](ui::Message& m) {
    if (auto* task = m.Payload<std::function<void()>>()) (*task)();
    return intptr_t{0};
  });
  m_core = std::make_unique<ConferenceCore>(m_window, effects, log);
  m_core->SetHandlers(&handlers);
  if (dispatch) handlers.forward = &m_core->Dispatcher();
  m_core->SetAudioReceiver(&audio);
  m_core->SetCameraSource(&camera);
  m_window.OnTimer([this](uint32_t id) {
    if (passTimers.empty() || std::find(passTimers.begin(), passTimers.end(), id) != passTimers.end()) {
      m_core->OnTimer(id);
      ticks.Add("tick " + std::to_string(id));
    }
  });
  m_thread = std::thread([this] { m_loop.Run(); });
}

CoreHarness::~CoreHarness() {
  OnWindow([this] { m_core.reset(); });
  m_loop.Quit();
  m_thread.join();
}

void CoreHarness::OnWindow(const std::function<void()>& task) { m_window.Send(kTestTask, 0, 0, task); }

void CoreHarness::Connect(const ConferenceSettings& settings) {
  OnWindow([&] { m_core->ConnectToDiz(settings); });
}

// --- ScriptedPorts ------------------------------------------------------------

ScriptedPorts::ScriptedPorts(const std::string& addr, const ScriptedPorts* like)
    : address(addr),
      control(addr, like ? like->control.Port() : 0),
      audio(addr, like ? like->audio.Port() : 0),
      video(addr, like ? like->video.Port() : 0),
      file(addr, like ? like->file.Port() : 0) {}

ScriptedPorts::~ScriptedPorts() {
  std::vector<std::thread> stops;
  for (scripted::ScriptedDiz* p : {&control, &audio, &video, &file}) stops.emplace_back([p] { p->Stop(); });
  for (std::thread& t : stops) t.join();
}

ConferenceSettings ScriptedPorts::Settings(const std::string& user, const ScriptedPorts* media) const {
  ConferenceSettings s;
  s.serverAddress = address;
  s.connectAddress = media ? media->address : address;
  s.controlPort = control.Port();
  s.audioPort = audio.Port();
  s.videoPort = video.Port();
  s.filePort = file.Port();
  s.userName = user;
  s.sessionToken = kToken;
  s.room = 3;
  s.videoCodec = "H264";
  s.videoFps = 25;
  return s;
}

std::string NameAt(const Blob& r, size_t offset) {
  if (r.size() < offset) return {};
  const char* p = reinterpret_cast<const char*>(r.data() + offset);
  return CZqKernel_String::Ansi2UTF8(std::string(p, ::strnlen(p, std::min<size_t>(30, r.size() - offset))));
}

bool IsMedia(const Blob& r, uint8_t op, MediaKind kind) {
  return r.size() >= 40 && r[0] == op && r[1] == static_cast<uint8_t>(kind);
}

bool IsControl(const Blob& r, ControlType type) {
  return r.size() >= 76 && r[1] == static_cast<uint8_t>(type);
}

}  // namespace coretest
