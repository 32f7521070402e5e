#include "support/X11Windows.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "support/TestSupport.h"

namespace testx11 {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

std::vector<Window> Windows(const std::string& name) {
  std::vector<Window> out;
  std::istringstream tree(Shell("xwininfo -root -tree"));
  const std::regex line("^\\s*(0x[0-9a-f]+) \"([^\"]*)\".*\\s(\\d+)x(\\d+)\\+");
  for (std::string l; std::getline(tree, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, line) || m[2] != name) continue;
    if (Shell("xwininfo -id " + m[1].str()).find("IsViewable") == std::string::npos) continue;
    out.push_back({m[1], std::stoi(m[3]), std::stoi(m[4])});
  }
  return out;
}

namespace {

pid_t spawn(const std::vector<std::string>& args, int keepFd = -1) {
  const testsupport::ParentTie tie;
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  tie.InChild();
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) ::close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Asked to end, then killed if it has not within five seconds: a display
// server or window manager that hangs on its way out never holds the test.
void end(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const bool ended = testsupport::waitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; },
                                            std::chrono::seconds(5), std::chrono::milliseconds(10));
  if (ended) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateDisplay::PrivateDisplay(const std::vector<std::string>& screens, bool trayHost, bool compositor) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
  for (size_t i = 0; i < screens.size(); ++i)
    args.insert(args.end(), {"-screen", std::to_string(i), screens[i] + "x24"});
  m_server = spawn(args, fds[1]);
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return;
  if (const char* d = std::getenv("DISPLAY")) m_previous = d;
  m_display = ":" + number;
  ::setenv("DISPLAY", m_display.c_str(), 1);
  m_manager = spawn({"openbox", "--sm-disable"});
  testsupport::waitUntil(
      [] { return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
      std::chrono::seconds(10), std::chrono::milliseconds(20));
  if (compositor) {
    m_compositor = spawn({"xcompmgr"});
    // It owns the compositing selection through a window of its name.
    testsupport::waitUntil(
        [] { return Shell("xwininfo -name xcompmgr 2>/dev/null").find("Window id") != std::string::npos; },
        std::chrono::seconds(10), std::chrono::milliseconds(20));
  }
  if (!trayHost) return;
  m_tray =
      spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "32"});
  testsupport::waitUntil([] { return !Windows("panel").empty(); }, std::chrono::seconds(10),
                         std::chrono::milliseconds(20));
}

PrivateDisplay::~PrivateDisplay() {
  end(m_tray);
  end(m_compositor);
  end(m_manager);
  end(m_server);
  if (!m_previous.empty()) ::setenv("DISPLAY", m_previous.c_str(), 1);
}

}  // namespace testx11
