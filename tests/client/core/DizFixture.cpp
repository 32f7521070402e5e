#include "client/core/DizFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/BuildPath.h"
#include "support/ProtocolClient.h"

extern char** environ;

namespace coretest {

using namespace testclient;
using testsupport::waitUntil;

std::string LoginToken(const std::string& name, const std::string& password, int role, int room,
                       const std::string& roomPassword) {
  ProtocolClient login;
  if (!login.Connect()) return {};
  const LoginResult r = login.Login(name, password, role, ControlType::LoginRequest, 30s);
  if (r.verdict != LoginVerdict::Accepted) return {};
  if (login.RequestAdmission(std::to_string(room), roomPassword, 30s) != AdmissionCode::Admitted) return {};
  return r.token;
}

ConferenceSettings DizSettings(const std::string& name, const std::string& token, int room) {
  ConferenceSettings s;
  s.serverAddress = s.connectAddress = "127.0.0.1";
  s.userName = name;
  s.sessionToken = token;
  s.room = room;
  return s;
}

int32_t UserNumberOf(const Blob& record) {
  const char* p = reinterpret_cast<const char*>(record.data() + 76);
  return std::atoi(std::string(p, ::strnlen(p, record.size() - 76)).c_str());
}

bool IsAssign(const Delivered& d) {
  return IsControl(d.bytes, ControlType::AssignUserId) && d.bytes.size() > 76;
}

void DizFixture::StartDiz(const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                          const std::map<std::string, std::string>& settings) {
  ServerFixture::StartDiz(users, rooms, settings);
  if (!IsSkipped() && !HasFatalFailure()) std::filesystem::current_path(dir.path());
}

// A case may have left the server stopped.
void DizFixture::TearDown() {
  server.Signal(SIGCONT);
  ServerFixture::TearDown();
}

bool DizFixture::Logged(const std::string& text) { return ServerLog().find(text) != std::string::npos; }

bool DizFixture::WaitLogged(const std::string& text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return Logged(text); }, timeout, 10ms);
}

std::unique_ptr<CoreHarness> DizFixture::Join(const std::string& name, const std::string& password,
                                              ConferenceSettings* settings, int role, bool dispatch, int room,
                                              const std::string& roomPassword) {
  const std::string token = LoginToken(name, password, role, room, roomPassword);
  EXPECT_EQ(token.size(), kSessionTokenLength) << name;
  auto h = std::make_unique<CoreHarness>(dispatch);
  ConferenceSettings s = DizSettings(name, token, room);
  if (settings) {
    settings->userName = name;
    settings->sessionToken = token;
    s = *settings;
  }
  h->core().State().SetChairmanFlag(role == 1);
  h->Connect(s);
  for (const char* line : {"step 1", "step 2", "step 3", "system 屏幕信道已经连接"})
    EXPECT_TRUE(h->effects.lines.Wait(line)) << name << ": " << line;
  auto assigned = h->handlers.control.Wait(IsAssign);
  EXPECT_TRUE(assigned) << name;
  if (assigned && !dispatch) h->core().State().SetOwnUserId(UserNumberOf(assigned->bytes));
  return h;
}

Probe::Probe(const std::filesystem::path& folder, std::vector<std::string> args, const std::string& tag)
    : m_out(folder / (tag + "-out.txt")), m_err(folder / (tag + "-err.txt")) {
  int in[2];
  if (::pipe(in) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addopen(&fa, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  args.insert(args.begin(), PROBE_PATH);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&m_pid, PROBE_PATH, &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  m_input = in[1];
}

Probe::~Probe() {
  if (m_pid > 0 && !m_status) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_input >= 0) ::close(m_input);
}

std::string Probe::Out() const { return testsupport::readFile(m_out); }
std::string Probe::Err() const { return testsupport::readFile(m_err); }

bool Probe::WaitOutput(const std::string& text, std::chrono::milliseconds timeout) const {
  return waitUntil([&] { return Out().find(text) != std::string::npos; }, timeout, 10ms);
}

void Probe::Signal(int s) const { ::kill(m_pid, s); }

void Probe::Write(const std::string& line) const {
  if (::write(m_input, line.data(), line.size()) < 0) ADD_FAILURE() << "probe input";
}

std::optional<int> Probe::WaitExit(std::chrono::milliseconds timeout) {
  waitUntil(
      [&] {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status.has_value();
      },
      timeout, 10ms);
  if (!m_status) return std::nullopt;
  return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
}

}  // namespace coretest
