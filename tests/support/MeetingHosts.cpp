#include "support/MeetingHosts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

namespace meetinghosts {

ino_t NetworkNamespaceOf(pid_t pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), &st) != 0) return 0;
  return st.st_ino;
}

std::vector<pid_t> ProcessesIn(ino_t ns) {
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

std::string CommandLine(pid_t pid) {
  std::string s = testsupport::readFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

bool Child::Start(std::vector<std::string> args, pid_t netnsHolder,
                  const std::map<std::string, std::string>& env, const fs::path& output, int keepFd) {
  if (netnsHolder > 0) args.insert(args.begin(), {"nsenter", "-t", std::to_string(netnsHolder), "-n", "--"});
  const testsupport::ParentTie tie;
  m_pid = ::fork();
  if (m_pid < 0) return false;
  if (m_pid == 0) {
    tie.InChild();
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

std::string Host::Start() {
  // The first display number free on the machine, from 300 on, away
  // from the shared displays. Another run may take the same number at the
  // same moment: the display is ours when the lock file names our Xvfb.
  // Every X server runs in the caller's namespace; a program of host B
  // reaches its own through the socket file.
  for (int n = 300; n < 400 && display.empty(); ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (fs::exists(socket) || fs::exists(lock)) continue;
    xvfb.Start({"Xvfb", ":" + std::to_string(n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, -1, {},
               dir / "xvfb.txt");
    const pid_t ours = xvfb.Pid();
    testsupport::waitUntil([&] { return fs::exists(socket) || !xvfb.Running(); }, 10s, 20ms);
    if (xvfb.Running() && std::atoi(testsupport::readFile(lock).c_str()) == ours)
      display = ":" + std::to_string(n);
    else
      xvfb.Kill();
  }
  if (display.empty()) return "no display of its own: " + testsupport::readFile(dir / "xvfb.txt");
  // The window manager has now and then not come up on a loaded machine:
  // one that ended is started again, and its output goes with the error.
  const fs::path openboxLog = dir / "openbox.txt";
  int openboxStarts = 0;
  if (!testsupport::waitUntil(
          [&] {
            if (!windowManager.Running() && openboxStarts < 3) {
              ++openboxStarts;
              windowManager.Start({"openbox", "--sm-disable"}, -1, {{"DISPLAY", display}}, openboxLog);
            }
            return testx11::Shell("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK")
                       .find("window id") != std::string::npos;
          },
          30s, 20ms))
    return "openbox on " + display + " did not start (" + std::to_string(openboxStarts) +
           " starts): " + testsupport::readFile(openboxLog);
  if (compositor) {
    compositing.Start({"xcompmgr"}, -1, {{"DISPLAY", display}});
    if (!testsupport::waitUntil(
            [&] {
              return testx11::Shell("DISPLAY=" + display + " xwininfo -name xcompmgr").find("Window id") !=
                     std::string::npos;
            },
            10s, 20ms))
      return "xcompmgr on " + display + " did not start";
  }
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
  if (echoPath) config += "load-module module-loopback source=speaker.monitor sink=mic latency_msec=40\n";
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

std::vector<testx11::Window> Host::Windows(const std::string& title) const {
  const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::setenv("DISPLAY", display.c_str(), 1);
  auto out = testx11::Windows(title);
  if (previous.empty())
    ::unsetenv("DISPLAY");
  else
    ::setenv("DISPLAY", previous.c_str(), 1);
  return out;
}

std::optional<testx11::Window> Host::MainWindow(std::chrono::milliseconds timeout) const {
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

void Host::WriteClientSettings(const std::map<std::string, std::string>& keys) const {
  fs::create_directories(ClientHome());
  std::string text = "[Client]\r\n";
  for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
  testsupport::writeFile(ClientHome() / "Client.ini", text);
}

std::string TwoHosts::Start(const fs::path& root) {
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
  std::map<std::string, std::string> settings = {{"PassWordValidate", "1"}, {"WebLogin", "3"}};
  for (const auto& [key, value] : serverSettings) settings[key] = value;
  testclient::WriteSettings(server, settings);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--add-room", kRoom},
        {"--add-user", "alice", "alice-pw", "--room", "1", "--chairman"},
        {"--add-user", "bob", "bob-pw", "--room", "1"},
        {"--add-user", "carol", "carol-pw", "--room", "1"}}) {
    std::vector<std::string> all = {"--home", server.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::string out;
    if (testclient::RunProgram(all, 30s, &out) != 0) return "DIZ " + args[0] + ": " + out;
    // The first command makes the database and prints the administrator's
    // initial password.
    const std::string said = "initial password: ";
    if (const size_t at = out.find(said); at != std::string::npos) {
      const size_t from = at + said.size();
      adminPassword = out.substr(from, out.find_first_of("\r\n", from) - from);
    }
  }
  if (!diz.Start(server) || !diz.WaitListening()) return "DIZ: " + diz.Output();
  return {};
}

bool TwoHosts::StartClient(Child& client, const Host& host, const std::string& program,
                           const std::string& address, const std::string& user, const std::string& password,
                           const std::string& role, const std::string& camera,
                           const std::map<std::string, std::string>& extraEnv) {
  return startIn(client, host, host.ClientHome(), program, address, user, password, role, camera, extraEnv);
}

bool TwoHosts::StartCarolClient(const std::string& program, const std::string& camera,
                                const std::map<std::string, std::string>& extraEnv) {
  if (!fs::exists(CarolHome() / "Client.ini")) WriteCarolSettings({});
  return startIn(carolClient, CarolHost(), CarolHome(), program, carolOnB ? kServerAddress : "127.0.0.1",
                 "carol", "carol-pw", "0", camera, extraEnv);
}

bool TwoHosts::StartCarolLoginDialog(const std::string& program, const std::string& camera,
                                     const std::map<std::string, std::string>& extraEnv) {
  if (!fs::exists(CarolHome() / "Client.ini")) WriteCarolSettings({});
  return startProgram(carolClient, CarolHost(), CarolHome(), program, {}, camera, extraEnv);
}

void TwoHosts::WriteCarolSettings(std::map<std::string, std::string> keys) const {
  keys["isMultiExe"] = "1";
  fs::create_directories(CarolHome());
  std::string text = "[Client]\r\n";
  for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
  testsupport::writeFile(CarolHome() / "Client.ini", text);
}

namespace {

// Whether `pid` is `ancestor` or runs under it (the programs run under
// their launcher).
bool DescendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 16; ++depth) {
    if (pid == ancestor) return true;
    // The parent is the field after the command's closing parenthesis.
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) return false;
    pid = parent;
  }
  return false;
}

}  // namespace

std::vector<testx11::Window> TwoHosts::WindowsOf(const Child& client, const Host& host,
                                                 const std::string& title) const {
  std::vector<testx11::Window> out;
  if (client.Pid() <= 0) return out;
  for (const testx11::Window& w : host.Windows(title)) {
    static const std::regex pidLine(R"(_NET_WM_PID\(CARDINAL\) = (\d+))");
    std::smatch m;
    const std::string prop = host.X("xprop -id " + w.id + " _NET_WM_PID");
    if (std::regex_search(prop, m, pidLine) && DescendsFrom(std::stoi(m[1].str()), client.Pid()))
      out.push_back(w);
  }
  return out;
}

std::optional<testx11::Window> TwoHosts::MainWindowOf(const Child& client, const Host& host,
                                                      std::chrono::milliseconds timeout) const {
  std::optional<testx11::Window> found;
  testsupport::waitUntil(
      [&] {
        for (const testx11::Window& w : WindowsOf(client, host, kTitle))
          if (w.width >= 1900 && w.height >= 1000) found = w;
        return found.has_value();
      },
      timeout, 100ms);
  return found;
}

bool TwoHosts::startIn(Child& client, const Host& host, const fs::path& home, const std::string& program,
                       const std::string& address, const std::string& user, const std::string& password,
                       const std::string& role, const std::string& camera,
                       const std::map<std::string, std::string>& extraEnv) {
  return startProgram(client, host, home, program, {address, user, password, role, "1"}, camera, extraEnv);
}

bool TwoHosts::startProgram(Child& client, const Host& host, const fs::path& home, const std::string& program,
                            const std::vector<std::string>& login, const std::string& camera,
                            const std::map<std::string, std::string>& extraEnv) {
  fs::create_directories(home);
  auto env = host.Env();
  env["TANDORA_TEST_CAMERA"] = camera;
  for (const auto& [k, v] : extraEnv) env[k] = v;
  std::vector<std::string> args = clientLauncher;
  args.push_back(program);
  args.push_back("--home");
  args.push_back(home.string());
  args.insert(args.end(), login.begin(), login.end());
  return client.Start(std::move(args), host.netns, env, home / "stdout.txt");
}

std::string TwoHosts::StartCarol() {
  carol = testclient::JoinAsMember("carol", "carol-pw", "1");
  if (!carol.control) return "carol's login or admission failed";
  if (!carol.control->WaitType(ControlType::AssignUserId, 10s)) return "carol got no user number";
  return {};
}

std::string TwoHosts::CarolWatchesShares(const std::string& publisher) {
  if (!carol.control) return "carol is not in the room";
  auto c = std::make_unique<testclient::ProtocolClient>();
  if (!c->Connect("127.0.0.1", kScreenPort)) return "carol's screen connection failed";
  // The 40-byte media head naming the user, then her session token.
  MediaHeader hello(MediaOp::Hello, MediaKind::Share);
  SetName(hello.nameA, "carol");
  std::vector<uint8_t> bytes(sizeof hello);
  std::memcpy(bytes.data(), &hello, sizeof hello);
  bytes.insert(bytes.end(), carol.login.token.begin(), carol.login.token.end());
  MediaHeader subscribe(MediaOp::Subscribe, MediaKind::Share);
  SetName(subscribe.nameA, publisher);
  if (!c->Send(bytes.data(), bytes.size()) || !c->SendRecord(subscribe) || !c->WaitAcknowledged())
    return "carol's share subscription was not taken";
  carolShares = std::move(c);
  return {};
}

std::vector<std::string> TwoHosts::Stop() {
  std::vector<std::string> problems;
  if (!m_started || m_stopped) return problems;
  m_stopped = true;
  if (carolShares) carolShares->Close();
  carolShares.reset();
  if (carol.control) carol.control->Close();
  carol.control.reset();
  for (const auto& [c, who] :
       {std::pair<Child*, std::string>{&alice, "alice"}, {&bob, "bob"}, {&carolClient, "carol"}}) {
    if (!c->Running()) continue;
    const std::optional<int> code = c->Stop(SIGTERM, 20s);
    if (code != 0)
      problems.push_back(who + " did not end cleanly: " + (code ? std::to_string(*code) : "hung"));
    c->Kill();
  }
  if (diz.Pid() > 0 && diz.Signal(SIGTERM)) {
    const std::optional<int> code = diz.WaitExit(20s);
    if (code != 0) problems.push_back("DIZ did not end cleanly: " + (code ? std::to_string(*code) : "hung"));
  }
  const ino_t nsB = NetworkNamespaceOf(holder.Pid());
  for (Host* h : {&b, &a}) {
    h->pulse.Stop();
    h->compositing.Stop();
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

std::optional<ScreenPlace> ShareBarPlace(const Host& host) {
  std::istringstream tree(host.X("xwininfo -root -tree"));
  static const std::regex line(R"((0x[0-9a-f]+).*\s420x28\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
  std::string text;
  while (std::getline(tree, text)) {
    std::smatch m;
    // A closed bar may keep its window, unmapped.
    if (std::regex_search(text, m, line) &&
        host.X("xwininfo -id " + m[1].str()).find("IsViewable") != std::string::npos)
      return ScreenPlace{std::stoi(m[2].str()), std::stoi(m[3].str())};
  }
  return std::nullopt;
}

}  // namespace meetinghosts
