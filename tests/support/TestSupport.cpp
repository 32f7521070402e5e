#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tandora-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(poll);
  }
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ParentTie::ParentTie() : m_parent(::getpid()), m_mainThread(::gettid() == ::getpid()) {}

void ParentTie::InChild() const {
  if (!m_mainThread) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The test may have died between the fork and the call.
  if (::getppid() != m_parent) ::_exit(1);
}

namespace {

pid_t spawnChild(const std::vector<std::string>& args, const std::filesystem::path& output, bool errorsToo,
                 int inputFd) {
  if (args.empty()) return -1;
  // Everything the child needs is made before the fork.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string path = output.string();
  const ParentTie tie;
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  tie.InChild();
  if (inputFd >= 0) ::dup2(inputFd, 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    ::dup2(fd, 1);
    if (errorsToo) ::dup2(fd, 2);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& output, bool errorsToo) {
  return spawnChild(args, output, errorsToo, -1);
}

pid_t spawnWithInput(const std::vector<std::string>& args, const std::filesystem::path& output, int* input) {
  int fds[2];
  *input = -1;
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = spawnChild(args, output, true, fds[0]);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return -1;
  }
  *input = fds[1];
  return pid;
}

bool ChildProcess::Adopt(pid_t pid) {
  Kill();
  m_status.reset();
  m_pid = pid;
  return pid > 0;
}

bool ChildProcess::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
  if (r == 0) return true;
  m_status = r < 0                 ? -1
             : WIFEXITED(status)   ? WEXITSTATUS(status)
             : WIFSIGNALED(status) ? -1 - WTERMSIG(status)
                                   : -1;
  m_pid = -1;
  return false;
}

bool ChildProcess::Signal(int signalNumber) { return m_pid > 0 && ::kill(m_pid, signalNumber) == 0; }

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (!waitUntil([&] { return !Running(); }, timeout, std::chrono::milliseconds(20))) return std::nullopt;
  return m_status;
}

void ChildProcess::Kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_status = -1 - SIGKILL;
  m_pid = -1;
}

bool enterOwnNetworkNamespace() {
  static int state = 0;  // 0 not tried, 1 inside, 2 failed
  if (state == 0) {
    state = 2;
    if (::unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up") == 0) state = 1;
  }
  return state == 1;
}

double processCpuSeconds(pid_t pid) {
  // Each thread's schedstat starts with its run time in nanoseconds.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double sum = 0;
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(t.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) sum += double(ns) / 1e9;
  }
  return sum;
}

}  // namespace testsupport
