#include "PulseTestBed.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/TestSupport.h"

namespace audiotest {

std::string Run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool ServerAvailable(std::string* why) {
  if (!std::getenv("PULSE_SERVER")) {
    if (why) *why = "PULSE_SERVER is not set (scripts/services start, then source build/services.env)";
    return false;
  }
  int status = 0;
  Run("pactl info", &status);
  if (status != 0 && why) *why = "the sound server named by PULSE_SERVER does not answer";
  return status == 0;
}

void PulseTest::SetUp() {
  std::string why;
  if (!ServerAvailable(&why)) {
    if (std::getenv("CI")) FAIL() << why;
    GTEST_SKIP() << why;
  }
}

PulseTestBed::PulseTestBed() {
  static int beds = 0;
  m_prefix = "t" + std::to_string(::getpid()) + "_" + std::to_string(++beds);
}

PulseTestBed::~PulseTestBed() {
  for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
    Run("pactl unload-module " + std::to_string(*it));
}

int PulseTestBed::load(const std::string& arguments) {
  int status = 0;
  const std::string out = Run("pactl load-module " + arguments, &status);
  if (status != 0) return -1;
  const int index = std::atoi(out.c_str());
  m_modules.push_back(index);
  return index;
}

bool PulseTestBed::Unload(int module) {
  int status = 0;
  Run("pactl unload-module " + std::to_string(module), &status);
  std::erase(m_modules, module);
  return status == 0;
}

std::string PulseTestBed::NullSink(const std::string& tag, int rate, int channels) {
  const std::string name = UniqueName(tag);
  std::ostringstream a;
  a << "module-null-sink sink_name=" << name << " rate=" << rate << " channels=" << channels
    << " sink_properties=device.description=" << name;
  return load(a.str()) < 0 ? std::string() : name;
}

std::string PulseTestBed::Microphone(const std::string& sink, const std::string& tag) {
  const std::string name = UniqueName(tag);
  std::ostringstream a;
  a << "module-remap-source master=" << sink << ".monitor source_name=" << name
    << " source_properties=device.description=" << name;
  return load(a.str()) < 0 ? std::string() : name;
}

std::string PulseTestBed::LeakingSpeakers(const std::string& microphoneSink, const std::string& tag,
                                          double gain) {
  const std::string name = UniqueName(tag);
  const int module = load("module-remap-sink master=" + microphoneSink + " sink_name=" + name +
                          " sink_properties=device.description=" + name);
  if (module < 0) return {};
  // The speakers' stream into the microphone's sink carries the module as
  // its owner; its volume is the leak's gain.
  const std::string marker = "Owner Module: " + std::to_string(module) + "\n";
  std::string input;
  testsupport::waitUntil(
      [&] {
        const std::string list = Run("pactl list sink-inputs");
        const size_t at = list.find(marker);
        const size_t head = at == std::string::npos ? at : list.rfind("Sink Input #", at);
        if (head != std::string::npos) input = std::to_string(std::atoi(list.c_str() + head + 12));
        return !input.empty();
      },
      std::chrono::milliseconds(2000), std::chrono::milliseconds(20));
  if (input.empty()) return {};
  char volume[32];
  std::snprintf(volume, sizeof volume, "%.3f", gain);
  int status = 0;
  Run("pactl set-sink-input-volume " + input + " " + volume, &status);
  return status == 0 ? name : std::string();
}

ServerScope::ServerScope(const std::string& address) {
  if (const char* was = std::getenv("PULSE_SERVER")) {
    m_had = true;
    m_previous = was;
  }
  ::setenv("PULSE_SERVER", address.c_str(), 1);
}

ServerScope::~ServerScope() {
  if (m_had)
    ::setenv("PULSE_SERVER", m_previous.c_str(), 1);
  else
    ::unsetenv("PULSE_SERVER");
}

bool Tape::Start(const std::string& source) {
  return m_in.Start(source, [this](const uint8_t* b, size_t n) {
    std::lock_guard lock(m_lock);
    const auto* s = reinterpret_cast<const int16_t*>(b);
    m_samples.insert(m_samples.end(), s, s + n / 2);
  });
}

size_t Tape::Size() {
  std::lock_guard lock(m_lock);
  return m_samples.size();
}

std::vector<int16_t> Tape::Take() {
  m_in.Stop();
  std::lock_guard lock(m_lock);
  return m_samples;
}

EmptyServer::~EmptyServer() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

bool EmptyServer::Start(std::string* why) {
  char pattern[] = "/tmp/tandora-pulse-empty.XXXXXX";
  if (!::mkdtemp(pattern)) return false;
  m_dir = pattern;
  std::filesystem::create_directories(m_dir / "home");
  std::filesystem::create_directories(m_dir / "run");
  const auto socket = m_dir / "native";
  testsupport::writeFile(
      m_dir / "default.pa",
      "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.string() + "\n");
  m_pid = ::fork();
  if (m_pid == 0) {
    ::setenv("HOME", (m_dir / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir / "home").c_str(), 1);
    ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "--log-level=error", "--enable-memfd=no", "-F",
             (m_dir / "default.pa").c_str(), nullptr);
    ::_exit(127);
  }
  m_address = "unix:" + socket.string();
  const bool up = testsupport::waitUntil(
      [&] {
        int status = 0;
        Run("PULSE_SERVER=" + m_address + " pactl info", &status);
        return status == 0;
      },
      std::chrono::milliseconds(10000), std::chrono::milliseconds(50));
  if (!up && why) *why = "a private PulseAudio did not start";
  return up;
}

}  // namespace audiotest
