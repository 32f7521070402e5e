// Two hosts of a meeting on one machine, for the end-to-end test and the
// meeting benchmark: the caller's own network namespace is host A, a second
// namespace joined to it by a veth pair is host B, each with its own Xvfb
// (and window manager) and its own PulseAudio (a speaker that plays
// nowhere, and a microphone that is the monitor of a sink "mic" anything
// can be played into, with a tone in it when asked). The DIZ runs on A with
// a room and two users made by its own commands; each Tandora runs on its
// host with a lavfi camera of its own. No test framework here: calls say
// what failed in their result.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The network namespace a process is in (the inode of /proc/PID/ns/net).
inline ino_t NetworkNamespaceOf(pid_t pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), &st) != 0) return 0;
  return st.st_ino;
}

// Every process of the machine in that namespace.
inline std::vector<pid_t> ProcessesIn(ino_t ns) {
  std::vector<pid_t> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && *end == '\0' && NetworkNamespaceOf(static_cast<pid_t>(pid)) == ns)
      out.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return out;
}

inline std::string CommandLine(pid_t pid) {
  std::string s = testsupport::readFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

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
             const fs::path& output = {}, int keepFd = -1) {
    if (netnsHolder > 0)
      args.insert(args.begin(), {"nsenter", "-t", std::to_string(netnsHolder), "-n", "--"});
    m_pid = ::fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      const int out =
          ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    return true;
  }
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
  std::string display;
  std::string pulseServer;
  Child xvfb, windowManager, pulse;

  std::map<std::string, std::string> Env() const {
    return {{"DISPLAY", display}, {"PULSE_SERVER", pulseServer}};
  }

  // Empty when both servers run, else what failed.
  std::string Start() {
    // The first display number free on the machine (no socket, no lock),
    // from 300 on, away from the shared displays.
    for (int n = 300; n < 400 && display.empty(); ++n)
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        display = ":" + std::to_string(n);
    if (display.empty()) return "no free display number";
    // Every X server runs in the caller's namespace; a program of host B
    // reaches its own through the socket file.
    xvfb.Start({"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, -1, {},
               dir / "xvfb.txt");
    if (!testsupport::waitUntil([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }, 10s,
                                20ms))
      return "Xvfb " + display + ": " + testsupport::readFile(dir / "xvfb.txt");
    windowManager.Start({"openbox", "--sm-disable"}, -1, {{"DISPLAY", display}});
    if (!testsupport::waitUntil(
            [&] {
              return testx11::Shell("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK")
                         .find("window id") != std::string::npos;
            },
            10s, 20ms))
      return "openbox on " + display + " did not start";
    const fs::path p = dir / "pulse";
    fs::create_directories(p / "home");
    fs::create_directories(p / "run");
    fs::permissions(p / "run", fs::perms::owner_all);
    std::string config =
        "load-module module-native-protocol-unix auth-anonymous=1 socket=" + (p / "native").string() +
        "\n"
        "load-module module-null-sink sink_name=speaker\n"
        "load-module module-null-sink sink_name=mic\n";
    if (toneHz > 0) config += "load-module module-sine sink=mic frequency=" + std::to_string(toneHz) + "\n";
    config += "set-default-sink speaker\nset-default-source mic.monitor\n";
    testsupport::writeFile(p / "default.pa", config);
    pulse.Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--disallow-exit", "--enable-memfd=no", "-F", (p / "default.pa").string()},
                netns,
                {{"HOME", (p / "home").string()},
                 {"XDG_RUNTIME_DIR", (p / "run").string()},
                 {"XDG_CONFIG_HOME", (p / "home").string()}},
                dir / "pulse.txt");
    pulseServer = "unix:" + (p / "native").string();
    if (!testsupport::waitUntil(
            [&] {
              return testx11::Shell("PULSE_SERVER=" + pulseServer + " pactl info").find("Server Name") !=
                     std::string::npos;
            },
            15s, 50ms))
      return "pulseaudio: " + testsupport::readFile(dir / "pulse.txt");
    return {};
  }

  // The viewable windows of that title on this host's display.
  std::vector<testx11::Window> Windows(const std::string& title) const {
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::setenv("DISPLAY", display.c_str(), 1);
    auto out = testx11::Windows(title);
    if (previous.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", previous.c_str(), 1);
    return out;
  }
  // A shell command with this host's display and sound server.
  std::string X(const std::string& command) const {
    return testx11::Shell("export DISPLAY=" + display + " PULSE_SERVER=" + pulseServer + "; " + command);
  }
  // The main window of the meeting on this host, once it is up.
  std::optional<testx11::Window> MainWindow(std::chrono::milliseconds timeout = 60s) const {
    std::optional<testx11::Window> found;
    testsupport::waitUntil(
        [&] {
          for (const testx11::Window& w : Windows(kTitle))
            if (w.width >= 1900 && w.height >= 1000) found = w;
          return found.has_value();
        },
        timeout, 100ms);
    return found;
  }
  // The client's program folder on this host.
  fs::path ClientHome() const { return dir / "Tandora"; }
  std::string ClientOutput() const { return testsupport::readFile(ClientHome() / "stdout.txt"); }
};

// The two hosts, the server on A with room 1 and the users alice
// (chairman) and bob, and a client on each.
class TwoHosts {
 public:
  TwoHosts() {
    a.name = "alice";
    b.name = "bob";
  }
  ~TwoHosts() { Stop(); }
  TwoHosts(const TwoHosts&) = delete;
  TwoHosts& operator=(const TwoHosts&) = delete;

  // The caller must already be in a network namespace of its own
  // (testclient::EnterOwnNetworkNamespace) as root. Empty when the hosts
  // and the server run, else what failed. Set the hosts' toneHz before.
  std::string Start(const fs::path& root) {
    m_started = true;
    // Host B: a namespace held by a process of its own, joined by veth.
    if (!holder.Start({"unshare", "-n", "--", "sleep", "3600"}, -1, {})) return "fork failed";
    const ino_t own = NetworkNamespaceOf(::getpid());
    if (!testsupport::waitUntil(
            [&] {
              const ino_t ns = NetworkNamespaceOf(holder.Pid());
              return ns != 0 && ns != own;
            },
            5s, 10ms))
      return "unshare -n did not make a namespace";
    const std::string bns = std::to_string(holder.Pid());
    for (const std::string& step : std::vector<std::string>{
             "ip link add meet0 type veth peer name meet1 netns " + bns,
             "ip addr add " + kServerAddress + "/24 dev meet0", "ip link set meet0 up",
             "nsenter -t " + bns + " -n ip addr add " + kClientAddress + "/24 dev meet1",
             "nsenter -t " + bns + " -n ip link set meet1 up", "nsenter -t " + bns + " -n ip link set lo up"})
      if (std::system((step + " >/dev/null 2>&1").c_str()) != 0) return "failed: " + step;
    a.dir = root / "hostA";
    b.netns = holder.Pid();
    b.dir = root / "hostB";
    for (Host* h : {&a, &b}) {
      fs::create_directories(h->dir);
      if (std::string error = h->Start(); !error.empty()) return h->name + ": " + error;
    }
    // The server's folder, its room and users made by its own commands.
    server = root / "DIZ";
    fs::create_directories(server);
    testclient::WriteSettings(server, {{"PassWordValidate", "1"}, {"WebLogin", "3"}});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add-room", kRoom},
          {"--add-user", "alice", "alice-pw", "--room", "1", "--chairman"},
          {"--add-user", "bob", "bob-pw", "--room", "1"}}) {
      std::vector<std::string> all = {"--home", server.string()};
      all.insert(all.end(), args.begin(), args.end());
      std::string out;
      if (testclient::RunProgram(all, 30s, &out) != 0) return "DIZ " + args[0] + ": " + out;
    }
    if (!diz.Start(server) || !diz.WaitListening()) return "DIZ: " + diz.Output();
    return {};
  }

  // Starts the Tandora at `program` for `user` on `host`, reaching the
  // server at `address`; `camera` is the lavfi graph of its camera,
  // `extraEnv` more of its environment.
  bool StartClient(Child& client, const Host& host, const std::string& program, const std::string& address,
                   const std::string& user, const std::string& password, const std::string& role,
                   const std::string& camera, const std::map<std::string, std::string>& extraEnv = {}) {
    const fs::path home = host.ClientHome();
    fs::create_directories(home);
    auto env = host.Env();
    env["TANDORA_TEST_CAMERA"] = camera;
    for (const auto& [k, v] : extraEnv) env[k] = v;
    return client.Start({program, "--home", home.string(), address, user, password, role, "1"}, host.netns,
                        env, home / "stdout.txt");
  }
  // alice on A (over loopback) and bob on B (over the veth pair).
  bool StartAlice(const std::string& program, const std::string& camera,
                  const std::map<std::string, std::string>& extraEnv = {}) {
    return StartClient(alice, a, program, "127.0.0.1", "alice", "alice-pw", "1", camera, extraEnv);
  }
  bool StartBob(const std::string& program, const std::string& camera,
                const std::map<std::string, std::string>& extraEnv = {}) {
    return StartClient(bob, b, program, kServerAddress, "bob", "bob-pw", "0", camera, extraEnv);
  }

  // Ends the clients (SIGTERM; their exit codes, -1 … when killed), then
  // the server and the hosts' services. Returns what went wrong: a client
  // or the server that did not end cleanly, a process of the run left in
  // either namespace. Idempotent.
  std::vector<std::string> Stop() {
    std::vector<std::string> problems;
    if (!m_started || m_stopped) return problems;
    m_stopped = true;
    for (const auto& [c, who] : {std::pair<Child*, std::string>{&alice, "alice"}, {&bob, "bob"}}) {
      if (!c->Running()) continue;
      const std::optional<int> code = c->Stop(SIGTERM, 20s);
      if (code != 0)
        problems.push_back(who + " did not end cleanly: " + (code ? std::to_string(*code) : "hung"));
      c->Kill();
    }
    if (diz.Pid() > 0 && diz.Signal(SIGTERM)) {
      const std::optional<int> code = diz.WaitExit(20s);
      if (code != 0)
        problems.push_back("DIZ did not end cleanly: " + (code ? std::to_string(*code) : "hung"));
    }
    const ino_t nsB = NetworkNamespaceOf(holder.Pid());
    for (Host* h : {&b, &a}) {
      h->pulse.Stop();
      h->windowManager.Stop();
      h->xvfb.Stop();
    }
    holder.Stop(SIGKILL);
    // Nothing of the run is left: in host A only this process, in host B
    // nothing (the namespace is gone with its last process).
    for (pid_t p : ProcessesIn(NetworkNamespaceOf(::getpid())))
      if (p != ::getpid())
        problems.push_back("left behind on host A: " + std::to_string(p) + " " + CommandLine(p));
    if (nsB != 0)
      for (pid_t p : ProcessesIn(nsB))
        problems.push_back("left behind on host B: " + std::to_string(p) + " " + CommandLine(p));
    return problems;
  }

  Child holder;
  Host a, b;
  fs::path server;
  testclient::ServerProcess diz;
  Child alice, bob;

 private:
  bool m_started = false, m_stopped = false;
};

}  // namespace meetinghosts
