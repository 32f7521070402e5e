// A real DIZ with a room and users for a test, the one way the tests start
// one: in the test's own network namespace (the test is skipped without the
// right to make one), a program folder with a database of the test's users
// and rooms and its DIZ.ini, and the server process, listening. A sanitizer
// report in the server's output fails the test.
//
// StartTestServer does it for a test that holds its own folder and
// process; ServerFixture holds them for each test case:
//
//   class MyTest : public testclient::ServerFixture {
//     void SetUp() override { StartDiz(users, rooms); }
//   };
//
// or, for a case that changes the database or the settings in between:
//
//   void SetUp() override {
//     ServerFixture::SetUp();
//     if (IsSkipped()) return;
//     ASSERT_NO_FATAL_FAILURE(MakeDatabase(users, rooms));
//     ASSERT_NO_FATAL_FAILURE(StartServer());
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/CZqKernel_String.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

namespace testclient {

// The DIZ.ini most tests want: the stored password is checked.
inline const std::map<std::string, std::string> kCheckedPasswords = {{"PassWordValidate", "1"}};

// From a test's SetUp (the caller checks IsSkipped): enters a network
// namespace of the test's own, makes the database of `users` and `rooms` in
// `folder`, writes DIZ.ini and starts `server` there; returns once it
// listens.
inline void StartTestServer(const std::filesystem::path& folder, ServerProcess& server,
                            const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                            const std::map<std::string, std::string>& settings = kCheckedPasswords,
                            const std::string& adminPassword = "adminpw") {
  if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  std::string error;
  ASSERT_TRUE(MakeTestDatabase(folder, adminPassword, users, rooms, &error)) << error;
  WriteSettings(folder, settings);
  ASSERT_TRUE(server.Start(folder));
  ASSERT_TRUE(server.WaitListening()) << server.Output();
}

// Under the sanitizers the server reports to its output: none there.
inline void ExpectNoSanitizerReport(const ServerProcess& server) {
  if (server.Pid() < 0) return;
  const std::string out = server.Output();
  EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// DIZ_log.txt of the server's folder as UTF-8.
inline std::string ServerLogIn(const std::filesystem::path& folder) {
  return CZqKernel_String::Ansi2UTF8(testsupport::readFile(folder / "DIZ_log.txt"));
}

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  }

  void TearDown() override {
    if (!IsSkipped()) ExpectNoSanitizerReport(server);
  }

  // All of it at once (in place of SetUp): the namespace, the database and
  // the server, listening.
  void StartDiz(const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                const std::map<std::string, std::string>& settings = kCheckedPasswords) {
    StartTestServer(dir.path(), server, users, rooms, settings);
  }

  void MakeDatabase(const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                    const std::string& adminPassword = "adminpw") {
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), adminPassword, users, rooms, &error)) << error;
  }

  // Writes DIZ.ini and starts the server; returns once it listens.
  void StartServer(const std::map<std::string, std::string>& settings = kCheckedPasswords) {
    WriteSettings(dir.path(), settings);
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
  }

  // DIZ_log.txt as UTF-8.
  std::string ServerLog() const { return ServerLogIn(dir.path()); }

  testsupport::TempDir dir;
  ServerProcess server;
};

// A room of the test database.
inline TestRoom Room(int id, const std::string& name, const std::string& ispw = "0") {
  TestRoom r;
  r.roomId = id;
  r.name = name;
  r.ispw = ispw;
  return r;
}

}  // namespace testclient
