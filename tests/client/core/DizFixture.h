// Client cores and probes against a real DIZ in a network namespace of the
// test: the DIZ with a database of the test's users and rooms, logins that
// are admitted to a room, cores joined with their channels up, the DIZ's
// log, and tandora-probe in a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/CoreHarness.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

namespace coretest {

// The token of an accepted login (`role` 1: the chairman's) admitted to
// `room` ("" on failure). The password check is slow by design (and slower
// still in a sanitizer build on a busy machine): the waits are long.
std::string LoginToken(const std::string& name, const std::string& password, int role = 0, int room = 1,
                       const std::string& roomPassword = {});
ConferenceSettings DizSettings(const std::string& name, const std::string& token, int room = 1);
// The user number of an AssignUserId record.
int32_t UserNumberOf(const Blob& record);
bool IsAssign(const Delivered& d);

// The tests' one DIZ fixture, the test's folder its working directory.
class DizFixture : public testclient::ServerFixture {
 protected:
  // From SetUp (in place of ServerFixture::SetUp): skips without a network
  // namespace of its own.
  void StartDiz(const std::vector<testclient::TestUser>& users,
                const std::vector<testclient::TestRoom>& rooms,
                const std::map<std::string, std::string>& settings = testclient::kCheckedPasswords);
  void TearDown() override;

  // Waits until the DIZ's log has `text` (UTF-8).
  bool WaitLogged(const std::string& text, std::chrono::milliseconds timeout = 10s);
  bool Logged(const std::string& text);

  // A core logged in as `name`, its channels up and its user number known;
  // with `dispatch` its records go to its dispatcher (which then takes the
  // number itself).
  std::unique_ptr<CoreHarness> Join(const std::string& name, const std::string& password,
                                    ConferenceSettings* settings = nullptr, int role = 0,
                                    bool dispatch = false, int room = 1,
                                    const std::string& roomPassword = {});
};

// tandora-probe in a process of its own, its input a pipe the test holds,
// its output in `tag`-out.txt and `tag`-err.txt of the folder.
class Probe {
 public:
  Probe(const std::filesystem::path& folder, std::vector<std::string> args, const std::string& tag = "probe");
  ~Probe();
  bool Started() const { return m_pid > 0; }
  std::string Out() const;
  std::string Err() const;
  bool WaitOutput(const std::string& text, std::chrono::milliseconds timeout = 15s) const;
  void Signal(int s) const;
  void Write(const std::string& line) const;
  // The exit code, or nullopt while it runs at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

 private:
  std::filesystem::path m_out, m_err;
  pid_t m_pid = -1;
  int m_input = -1;
  std::optional<int> m_status;
};

}  // namespace coretest
