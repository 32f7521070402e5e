// Two hosts of a meeting on one machine, for the end-to-end test and the
// meeting benchmark: the caller's own network namespace is host A, a second
// namespace joined to it by a veth pair is host B, each with its own Xvfb
// (and window manager) and its own PulseAudio (a speaker that plays
// nowhere, and a microphone that is the monitor of a sink "mic" anything
// can be played into, with a tone in it, or the speaker leaking into it,
// when asked). The DIZ runs on A with a room and two users made by its own
// commands; each Tandora runs on its host with a lavfi camera of its own.
// No test framework here: calls say what failed in their result. The
// library meeting_hosts, linked by the meeting test and its benchmark.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/BuildPath.h"
#include "support/ProtocolClient.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

namespace meetinghosts {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const std::string kRoom = "会议室";
inline const std::string kTitle = "Tandora多媒体视频会议系统 1.0 (" + kRoom + ")";
// The server's address on the veth pair, and the client host's.
inline const std::string kServerAddress = "10.29.0.1";
inline const std::string kClientAddress = "10.29.0.2";
// The server's port a client's screen connection (its shares and files) uses.
inline constexpr uint16_t kScreenPort = 7206;

// The network namespace a process is in (the inode of /proc/PID/ns/net).
ino_t NetworkNamespaceOf(pid_t pid);

// Every process of the machine in that namespace.
std::vector<pid_t> ProcessesIn(ino_t ns);

// Its command line, the arguments joined by blanks.
std::string CommandLine(pid_t pid);

// A child process: `args` run inside the namespace of `netnsHolder` (none:
// this one) with `env` added, its output in `output` (none: discarded),
// `keepFd` left open for it.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  bool Start(std::vector<std::string> args, pid_t netnsHolder, const std::map<std::string, std::string>& env,
             const fs::path& output = {}, int keepFd = -1);
  pid_t Pid() const { return m_pid; }
  bool Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == 0) return true;
    m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1 - WTERMSIG(status);
    m_pid = -1;
    return false;
  }
  // Ends it with `signal`; the exit code, nullopt when it outlived the deadline.
  std::optional<int> Stop(int signal = SIGTERM, std::chrono::milliseconds timeout = 15s) {
    if (!Running()) return m_code;
    ::kill(m_pid, signal);
    if (!testsupport::waitUntil([&] { return !Running(); }, timeout, 20ms)) return std::nullopt;
    return m_code;
  }
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_code = -1;
};

// One host: its network namespace (the holder's, or this process's), its
// X server with a window manager, and its sound server.
struct Host {
  std::string name;
  pid_t netns = -1;  // a process in the host's namespace; -1: this process's
  fs::path dir;
  int toneHz = 0;  // a tone played into the microphone (0: silence until played)
  // The microphone hears the speaker (a loopback of the speaker's monitor
  // into the sink "mic", 40 ms late), as in a room without a headset.
  bool echoPath = false;
  // A compositing manager (xcompmgr) beside the window manager, so that
  // see-through windows (the screen annotation's canvas) are see-through.
  bool compositor = false;
  std::string display;
  std::string pulseServer;
  Child xvfb, windowManager, pulse, compositing;

  std::map<std::string, std::string> Env() const {
    return {{"DISPLAY", display}, {"PULSE_SERVER", pulseServer}};
  }

  // Empty when both servers run, else what failed.
  std::string Start();

  // The viewable windows of that title on this host's display.
  std::vector<testx11::Window> Windows(const std::string& title) const;
  // A shell command with this host's display and sound server.
  std::string X(const std::string& command) const {
    return testx11::Shell("export DISPLAY=" + display + " PULSE_SERVER=" + pulseServer + "; " + command);
  }
  // The main window of the meeting on this host, once it is up.
  std::optional<testx11::Window> MainWindow(std::chrono::milliseconds timeout = 60s) const;
  // The client's program folder on this host.
  fs::path ClientHome() const { return dir / "Tandora"; }
  // The client's settings file with these keys, as the user set them
  // before the program starts.
  void WriteClientSettings(const std::map<std::string, std::string>& keys) const;
  std::string ClientOutput() const { return testsupport::readFile(ClientHome() / "stdout.txt"); }
};

// The bar of the own screen sharing on a host (1920 pixels wide): its place
// while it is shown (from the window tree, the one viewable window of its
// size; a bar slid away sits above the top), and its buttons' centres while
// it is at the top.
struct ScreenPlace {
  int x = 0, y = 0;
};
std::optional<ScreenPlace> ShareBarPlace(const Host& host);
constexpr int kShareBarSettingsX = 973, kShareBarAnnotationX = 1051, kShareBarStopX = 1129,
              kShareBarButtonY = 14;

// The two hosts, the server on A with room 1 and the users alice
// (chairman), bob and carol, a client on each host for alice and bob, and
// for carol either a protocol client on A that speaks the records itself
// or a Tandora of her own on A beside alice's.
class TwoHosts {
 public:
  TwoHosts() : clientLauncher{testsupport::BuildPath("bin/with-session-bus")} {
    a.name = "alice";
    b.name = "bob";
  }
  ~TwoHosts() { Stop(); }
  TwoHosts(const TwoHosts&) = delete;
  TwoHosts& operator=(const TwoHosts&) = delete;

  // The caller must already be in a network namespace of its own
  // (testclient::EnterOwnNetworkNamespace) as root. Empty when the hosts
  // and the server run, else what failed. Set the hosts' toneHz before.
  std::string Start(const fs::path& root);

  // Starts the Tandora at `program` for `user` on `host`, reaching the
  // server at `address`; `camera` is the lavfi graph of its camera,
  // `extraEnv` more of its environment. With `clientLauncher` set (as it
  // is unless a test clears it) the program runs under it.
  bool StartClient(Child& client, const Host& host, const std::string& program, const std::string& address,
                   const std::string& user, const std::string& password, const std::string& role,
                   const std::string& camera, const std::map<std::string, std::string>& extraEnv = {});
  // alice on A (over loopback) and bob on B (over the veth pair).
  bool StartAlice(const std::string& program, const std::string& camera,
                  const std::map<std::string, std::string>& extraEnv = {}) {
    return StartClient(alice, a, program, "127.0.0.1", "alice", "alice-pw", "1", camera, extraEnv);
  }
  bool StartBob(const std::string& program, const std::string& camera,
                const std::map<std::string, std::string>& extraEnv = {}) {
    return StartClient(bob, b, program, kServerAddress, "bob", "bob-pw", "0", camera, extraEnv);
  }

  // No login on the command line: the program's login dialog presses
  // itself with what `host`'s settings hold (the server, the user, the
  // saved password, the role, "isAutoRun" 1) and enters the settings' room
  // by the automatic room choice. The caller writes the settings.
  bool StartFromSettings(Child& client, const Host& host, const std::string& program,
                         const std::string& camera, const std::map<std::string, std::string>& extraEnv = {}) {
    return startProgram(client, host, host.ClientHome(), program, {}, camera, extraEnv);
  }

  // carol's own Tandora on A (over loopback), beside alice's on the same
  // display and sound server, or on B beside bob's (over the veth pair)
  // when `carolOnB` is set: a program folder of her own whose settings
  // allow a second program on the host ("isMultiExe" 1, with `keys` more
  // of them). Use it or StartCarol, not both.
  bool StartCarolClient(const std::string& program, const std::string& camera,
                        const std::map<std::string, std::string>& extraEnv = {});
  // The same program folder, but no login on the command line: the program
  // opens its login dialog, and whoever is typed into it logs in.
  bool StartCarolLoginDialog(const std::string& program, const std::string& camera,
                             const std::map<std::string, std::string>& extraEnv = {});
  const Host& CarolHost() const { return carolOnB ? b : a; }
  fs::path CarolHome() const { return CarolHost().dir / "TandoraCarol"; }
  void WriteCarolSettings(std::map<std::string, std::string> keys) const;
  std::string CarolOutput() const { return testsupport::readFile(CarolHome() / "stdout.txt"); }
  // The viewable windows of `title` on `host` that `client`'s program shows
  // (by the process that owns each): alice's and carol's share host A.
  std::vector<testx11::Window> WindowsOf(const Child& client, const Host& host,
                                         const std::string& title) const;
  // `client`'s main window on `host`, once it is up.
  std::optional<testx11::Window> MainWindowOf(const Child& client, const Host& host,
                                              std::chrono::milliseconds timeout = 60s) const;

  // carol logs in on A (over loopback) and enters room 1: `carol.control`
  // is her registered control connection and `carol.login.token` her
  // session token, for media hellos. Empty when she is in, else what failed.
  std::string StartCarol();
  // carol watches `publisher`'s shares: a connection of hers to the screen
  // port (after StartCarol), its share hello sent and a share subscription
  // to `publisher`; the page images and whiteboard records of `publisher`
  // arrive on `carolShares`. Empty when it is up, else what failed.
  std::string CarolWatchesShares(const std::string& publisher);

  // Ends the clients (SIGTERM; their exit codes, -1 … when killed), then
  // the server and the hosts' services. Returns what went wrong: a client
  // or the server that did not end cleanly, a process of the run left in
  // either namespace. Idempotent.
  std::vector<std::string> Stop();

  // More keys of the server's DIZ.ini (set before Start): the second
  // channel, for one ("isOpenTCP" 1 and its "TCPPort").
  std::map<std::string, std::string> serverSettings;

  // What each client runs under: a session bus and a runtime folder of its
  // own, the browser engine without its sandbox and GPU (bin/with-session-bus);
  // empty: the program alone.
  std::vector<std::string> clientLauncher;
  // carol's own Tandora runs on B, not on A.
  bool carolOnB = false;

  Child holder;
  Host a, b;
  fs::path server;
  // The password of the administrator "adm", as the DIZ made it.
  std::string adminPassword;
  testclient::ServerProcess diz;
  Child alice, bob, carolClient;
  testclient::Member carol;
  std::unique_ptr<testclient::ProtocolClient> carolShares;

 private:
  bool startIn(Child& client, const Host& host, const fs::path& home, const std::string& program,
               const std::string& address, const std::string& user, const std::string& password,
               const std::string& role, const std::string& camera,
               const std::map<std::string, std::string>& extraEnv);
  // `login`: the program's login arguments (none: its login dialog).
  bool startProgram(Child& client, const Host& host, const fs::path& home, const std::string& program,
                    const std::vector<std::string>& login, const std::string& camera,
                    const std::map<std::string, std::string>& extraEnv);
  bool m_started = false, m_stopped = false;
};

}  // namespace meetinghosts
