// tandora-probe: a console client for tests and benchmarks. It logs in to
// a DIZ, asks admission to a room (waiting for the chairman's approval
// where the room wants it), runs a real conference core and prints one
// line per window effect and per received record, and the meeting state
// after each control record. Commands on standard input (see Usage).
// With --audio (or a --microphone or --speakers device) it runs the
// client's audio engine on the sound server: its microphone goes out on the
// audio connection, and what it receives is mixed and played (ProbeAudio).
// It ends on SIGTERM, SIGINT, "quit" or the end of its input with exit
// code 0; a refused login, admission or registration, or sound devices
// that do not open, end it with a non-zero code and the reason on standard
// error.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "client/content/rules/ChatFormat.h"
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/probe/ProbeAudio.h"
#include "client/probe/ProbeConsole.h"
#include "client/probe/ProbeFiles.h"
#include "client/protocol/ControlRegistration.h"
#include "client/protocol/LoginPhase.h"
#include "common/util/CLogFile.h"
#include "sys/CondVar.h"
#include "sys/WorkerThread.h"
#include "ui/MessageWindow.h"
#include "ui/PlainLoop.h"

namespace {

constexpr int kExitUsage = 1, kExitLogin = 2, kExitAdmission = 3, kExitRegistration = 4, kExitAudio = 5;
constexpr uint32_t kProbeQuit = wm::kApp + 0x300;
constexpr uint32_t kProbeCommand = wm::kApp + 0x301;

struct Options {
  std::string server = "127.0.0.1";
  uint16_t port = 7210;
  std::string user, password;
  int room = 1;
  std::string roomPassword;
  bool chairman = false;
  std::string slave;  // the media through this slave DIZ
  bool testVideo = false;
  int bitrate = 200'000;
  int fps = 25;
  ProbeConsole::Answer answer = ProbeConsole::Answer::No;
  int questionWaitMs = 0;  // an offer's question lapses after this (0: the client's own wait)
  std::string saveFolder = ".";
  std::string downloadFolder = ".";
  std::string logFile;
  bool audio = false;
  ProbeAudio::Options sound;
};

void Usage() {
  std::fprintf(
      stderr,
      "usage: tandora-probe --user NAME --password PW [--server ADDR] [--port N] [--room ID]\n"
      "         [--room-password PW] [--chairman] [--slave ADDR] [--test-video] [--bitrate BPS]\n"
      "         [--fps N] [--answer yes|no|later] [--accept-files] [--save-folder DIR]\n"
      "         [--question-wait MS] [--download-folder DIR] [--log FILE]\n"
      "         [--audio] [--microphone SOURCE] [--speakers SINK] [--no-echo-cancel] [--listen-only]\n"
      "commands: subscribe|unsubscribe audio|video|screen|share NAME; chat TEXT; chat-to NAME TEXT;\n"
      "         speak; chairman; grant-speak NAME; grant-chairman NAME; mode free|chairman;\n"
      "         close-all; waiting; admit NAME; refuse NAME; answer yes|no; download NAME;\n"
      "         share-screen; state; quit\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](int& out) {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end || n < 0 || n > 1'000'000'000) return false;
      out = static_cast<int>(n);
      return true;
    };
    auto answerValue = [&](ProbeConsole::Answer& out) {
      std::string v;
      if (!value(v)) return false;
      if (v == "yes")
        out = ProbeConsole::Answer::Yes;
      else if (v == "no")
        out = ProbeConsole::Answer::No;
      else if (v == "later")
        out = ProbeConsole::Answer::Later;
      else
        return false;
      return true;
    };
    int port = 0;
    if (a == "--server" ? value(o.server)
        : a == "--port"
            ? (number(port) && port > 0 && port < 65536 ? (o.port = static_cast<uint16_t>(port), true)
                                                        : false)
        : a == "--user"            ? value(o.user)
        : a == "--password"        ? value(o.password)
        : a == "--room"            ? number(o.room)
        : a == "--room-password"   ? value(o.roomPassword)
        : a == "--chairman"        ? (o.chairman = true)
        : a == "--slave"           ? value(o.slave)
        : a == "--test-video"      ? (o.testVideo = true)
        : a == "--bitrate"         ? number(o.bitrate)
        : a == "--fps"             ? number(o.fps) && o.fps > 0
        : a == "--accept-files"    ? (o.answer = ProbeConsole::Answer::Yes, true)
        : a == "--answer"          ? answerValue(o.answer)
        : a == "--save-folder"     ? value(o.saveFolder)
        : a == "--question-wait"   ? number(o.questionWaitMs) && o.questionWaitMs > 0
        : a == "--download-folder" ? value(o.downloadFolder)
        : a == "--log"             ? value(o.logFile)
        : a == "--audio"           ? (o.audio = true)
        : a == "--microphone"      ? (o.audio = true, value(o.sound.microphone))
        : a == "--speakers"        ? (o.audio = true, value(o.sound.speakers))
        : a == "--no-echo-cancel"  ? (o.sound.echoCancel = false, true)
        : a == "--listen-only"     ? (o.sound.microphoneOn = false, true)
                                   : false)
      continue;
    std::fprintf(stderr, "tandora-probe: bad argument %s\n", a.c_str());
    return false;
  }
  return !o.user.empty();
}

// The login phase's events, waited for by the main thread.
class LoginWaiter : public LoginEvents {
 public:
  void OnLoginText(const std::string& text) override {
    set([&] { m_failure = text; });
  }
  void OnRoomListComplete() override {
    set([&] { m_listed = true; });
  }
  void OnAdmissionAnswer(AdmissionCode code) override {
    set([&] { m_admission = code; });
  }
  void OnWaitingRoomAnswer(bool admitted) override {
    set([&] { m_approved = admitted; });
  }

  // Waits until `ready` (under the lock) or a failure; false on failure or
  // at the deadline.
  template <class F>
  bool Wait(F ready, std::chrono::seconds timeout) {
    sys::MutexLock guard(m_lock);
    return m_cond.WaitFor(m_lock, timeout, [&] { return ready() || m_failure; }) && !m_failure;
  }
  std::optional<std::string> m_failure;
  bool m_listed = false;
  std::optional<AdmissionCode> m_admission;
  std::optional<bool> m_approved;

 private:
  template <class F>
  void set(F f) {
    {
      sys::MutexLock guard(m_lock);
      f();
    }
    m_cond.NotifyAll();
  }
  sys::Mutex m_lock;
  sys::CondVar m_cond;
};

// What the login tells the meeting.
struct Admitted {
  std::string token, roomName, roomCreator;
  bool p2pVideo = false;
};

// Logs in and is admitted to the room; what the login told, or the exit
// code of the failure with its reason printed.
std::variant<Admitted, int> LoginAndAdmit(const Options& o) {
  LoginWaiter waiter;
  LoginPhase login(&waiter);
  LoginCredentials credentials{o.user, o.password, o.chairman ? 1 : 0, o.roomPassword, false};
  if (!login.Open({o.server, o.port, o.room}, credentials)) {
    std::fprintf(stderr, "tandora-probe: no transport endpoint\n");
    return kExitLogin;
  }
  if (!waiter.Wait([&] { return waiter.m_listed; }, std::chrono::seconds(15))) {
    std::fprintf(stderr, "tandora-probe: login failed: %s\n", waiter.m_failure.value_or("no answer").c_str());
    return kExitLogin;
  }
  ProbeConsole::Line("login " + o.user + " token " + std::to_string(login.SessionToken().size()) + " chars");
  login.RequestAdmission(o.room, o.roomPassword);
  if (!waiter.Wait([&] { return waiter.m_admission.has_value(); }, std::chrono::seconds(15))) {
    std::fprintf(stderr, "tandora-probe: no admission answer\n");
    return kExitAdmission;
  }
  if (*waiter.m_admission == AdmissionCode::NeedsApproval) {
    ProbeConsole::Line("waiting for the chairman's approval");
    login.SendWaitingRoomRequest(o.room);
    if (!waiter.Wait([&] { return waiter.m_approved.has_value(); }, std::chrono::hours(24)) ||
        !*waiter.m_approved) {
      std::fprintf(stderr, "tandora-probe: admission refused: 主席拒绝了您的入会申请\n");
      return kExitAdmission;
    }
  } else if (*waiter.m_admission != AdmissionCode::Admitted) {
    std::fprintf(stderr, "tandora-probe: admission refused: %s\n",
                 LoginPhase::AdmissionText(*waiter.m_admission));
    return kExitAdmission;
  }
  Admitted a{login.SessionToken(), {}, {}, login.P2pVideo()};
  for (const RoomEntry& r : login.Rooms())
    if (r.id == o.room) {
      a.roomName = r.name;
      a.roomCreator = r.postUserName;
    }
  login.Stop(std::chrono::seconds(5));  // the login connection closes once the room is chosen
  return a;
}

// A subscription command: the stream is subscribed as the member list's
// click would for this client alone.
bool Subscribe(ConferenceCore& core, const std::string& medium, const std::string& name, bool on) {
  MeetingState& s = core.State();
  const std::string own = s.UserName();
  if (medium == "audio") {
    on ? s.AddSubscription(Subscription::Audio, name) : s.RemoveSubscription(Subscription::Audio, name);
    return on ? core.SendAudioSubscribe(name, own) : core.SendAudioUnsubscribe(name);
  }
  if (medium == "video") {
    on ? s.AddSubscription(Subscription::Video, name) : s.RemoveSubscription(Subscription::Video, name);
    return on ? core.SendVideoSubscribe(name) : core.SendVideoUnsubscribe(name);
  }
  if (medium == "screen") {
    on ? s.AddSubscription(Subscription::Screen, name) : s.RemoveSubscription(Subscription::Screen, name);
    return on ? core.WatchUserScreen(name, own) : core.StopWatchingScreen(name);
  }
  on ? s.AddSubscription(Subscription::Share, name) : s.RemoveSubscription(Subscription::Share, name);
  return on ? core.SendShareSubscribe(name) : core.SendShareUnsubscribe(name);
}

// One command line on the window thread.
void RunCommand(ConferenceCore& core, ProbeConsole& console, ProbeFiles& files, const std::string& line,
                ui::PlainLoop& loop) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  std::getline(in >> std::ws, rest);
  MeetingDispatcher& d = core.Dispatcher();
  auto done = [&](bool sent) { ProbeConsole::Line(std::string(sent ? "sent " : "not sent ") + line); };
  if (verb == "quit") {
    core.Shutdown();
    loop.Quit();
  } else if (verb == "subscribe" || verb == "unsubscribe") {
    std::istringstream words(rest);
    std::string medium, name;
    words >> medium;
    std::getline(words >> std::ws, name);
    if (name.empty() || (medium != "audio" && medium != "video" && medium != "screen" && medium != "share"))
      return ProbeConsole::Line("command? " + line);
    done(Subscribe(core, medium, name, verb == "subscribe"));
  } else if (verb == "chat" && !rest.empty()) {
    done(d.SendChat(MeetingDispatcher::kEverybody, rest, chatformat::NormalFormat()));
  } else if (verb == "chat-to") {
    std::istringstream words(rest);
    std::string target, text;
    words >> target;
    std::getline(words >> std::ws, text);
    if (text.empty()) return ProbeConsole::Line("command? " + line);
    done(d.SendChat(target, text, chatformat::NormalFormat()));
  } else if (verb == "speak") {
    d.RequestSpeak();
  } else if (verb == "chairman") {
    d.RequestChairman();
  } else if (verb == "grant-speak" && !rest.empty()) {
    d.GrantSpeak(rest);
  } else if (verb == "grant-chairman" && !rest.empty()) {
    d.GrantChairman(rest);
  } else if (verb == "mode" && (rest == "free" || rest == "chairman")) {
    rest == "free" ? d.SetFreeMode() : d.SetChairmanControlMode();
  } else if (verb == "close-all") {
    d.CloseAllSwitched();
  } else if (verb == "waiting") {
    done(d.RefreshWaitingList());
  } else if ((verb == "admit" || verb == "refuse") && !rest.empty()) {
    d.AnswerWaiting({rest}, verb == "admit");
  } else if (verb == "answer" && (rest == "yes" || rest == "no")) {
    if (!console.AnswerPending(rest == "yes")) ProbeConsole::Line("no question waits");
  } else if (verb == "download" && !rest.empty()) {
    d.QueueDownload(rest);
  } else if (verb == "upload" && !rest.empty()) {
    // The largest chunk: the transport's waiting send paces it.
    done(files.Upload(rest, 8000));
  } else if (verb == "p2p") {
    std::istringstream words(rest);
    std::string user, path;
    words >> user;
    std::getline(words >> std::ws, path);
    if (path.empty()) return ProbeConsole::Line("command? " + line);
    done(files.SendToPeer(user, path));
  } else if (verb == "share-screen") {
    d.RequestScreenShare();
  } else if (verb == "state") {
    console.PrintState();
  } else {
    ProbeConsole::Line("command? " + line);
  }
}

// Waits for a signal, the end of the input or a wake-up, and reads command
// lines meanwhile; every command and the end go to the window thread.
void WatchInput(int signals, int wake, ui::MessageWindow& window) {
  std::string pending;
  pollfd fds[3] = {{signals, POLLIN, 0}, {wake, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  bool input = true;
  for (;;) {
    if (::poll(fds, input ? 3 : 2, -1) < 0) continue;
    if (fds[0].revents || fds[1].revents) break;
    if (fds[2].revents) {
      char buffer[4096];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) break;  // end of input
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        window.Post(kProbeCommand, 0, 0, pending.substr(0, end));
      if (pending.size() > 65536) pending.clear();
    }
  }
  window.Post(kProbeQuit);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return kExitUsage;
  }
  // Every thread started from here on leaves these signals to the watcher.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const int signals = ::signalfd(-1, &set, SFD_CLOEXEC);
  const int wake = ::eventfd(0, EFD_CLOEXEC);

  const auto admitted = LoginAndAdmit(o);
  if (const int* code = std::get_if<int>(&admitted)) return *code;

  CLogFile log;
  log.SetEcho(false);
  if (!o.logFile.empty()) log.SetFileName(o.logFile);
  ui::MessageWindow window;
  ui::PlainLoop loop(window);
  int exitCode = 0;
  ProbeAudio* soundPointer = nullptr;
  ProbeConsole console(
      [&] {
        std::fprintf(stderr, "tandora-probe: registration refused: %s\n", ControlRegistration::kRefusedText);
        exitCode = kExitRegistration;
        window.Post(kProbeQuit);
      },
      [&] { window.Post(kProbeQuit); });
  console.answer = o.answer;
  // The audio engine learns the own number once the DIZ assigned it.
  console.onOwnUserId = [&](int32_t number) {
    if (soundPointer) soundPointer->SetOwnUser(number, o.user);
  };
  console.saveFolder = o.saveFolder;
  {
    ConferenceCore::Options coreOptions;
    if (o.questionWaitMs > 0) coreOptions.peerQuestionWait = std::chrono::milliseconds(o.questionWaitMs);
    ConferenceCore core(window, console, log, std::move(coreOptions));
    console.dispatcher = &core.Dispatcher();
    ProbeFiles files(core);
    core.Dispatcher().SetContent(&files);
    console.state = &core.State();
    core.SetHandlers(&console);
    std::unique_ptr<ProbeAudio> sound;
    if (o.audio) {
      sound = std::make_unique<ProbeAudio>(core, window, o.sound);
      if (!sound->Start()) return kExitAudio;
      soundPointer = sound.get();
    }
    core.SetAudioReceiver(sound ? static_cast<AudioReceiver*>(sound.get()) : &console);
    core.State().SetChairmanFlag(o.chairman);
    core.State().SetDownloadFolder(o.downloadFolder);
    window.On(kProbeQuit, [&](ui::Message&) {
      core.Shutdown();
      loop.Quit();
      return intptr_t{0};
    });
    window.On(kProbeCommand, [&](ui::Message& m) {
      if (auto* line = m.Payload<std::string>()) RunCommand(core, console, files, *line, loop);
      return intptr_t{0};
    });
    window.OnTimer([&](uint32_t id) { core.OnTimer(id); });

    ConferenceSettings settings;
    settings.serverAddress = o.server;
    settings.connectAddress = o.slave.empty() ? o.server : o.slave;
    settings.controlPort = o.port;
    settings.userName = o.user;
    const Admitted& a = std::get<Admitted>(admitted);
    settings.sessionToken = a.token;
    settings.room = o.room;
    settings.roomName = a.roomName;
    settings.roomCreator = a.roomCreator;
    settings.p2pVideo = a.p2pVideo;
    settings.testVideo = o.testVideo;
    settings.videoBitrate = o.bitrate;
    settings.videoFps = o.fps;
    // This thread is the window thread: the connect runs before its loop.
    core.ConnectToDiz(settings);

    sys::WorkerThread watcher;
    watcher.Start([&](sys::WorkerThread&) { WatchInput(signals, wake, window); });
    loop.Run();
    const uint64_t one = 1;
    if (::write(wake, &one, sizeof one) < 0) std::perror("tandora-probe: wake");
    watcher.Join();
    core.Shutdown();
    files.Stop();
    if (sound) sound->Stop();
  }
  ProbeConsole::Line("ended");
  return exitCode;
}
