// One real DIZ for each test case: the case's own network namespace (the
// case is skipped without the right to make one), a program folder with a
// database of the case's users and rooms and its DIZ.ini, and the server
// process. A sanitizer report in the server's output fails the case.
//
//   class MyTest : public testclient::ServerFixture {
//     void SetUp() override {
//       ServerFixture::SetUp();
//       if (IsSkipped()) return;
//       ASSERT_NO_FATAL_FAILURE(MakeDatabase(users, rooms));
//       ASSERT_NO_FATAL_FAILURE(StartServer());
//     }
//   };
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/CZqKernel_String.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

namespace testclient {

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  }

  // Under the sanitizers the server reports to its output.
  void TearDown() override {
    if (IsSkipped() || server.Pid() < 0) return;
    const std::string out = server.Output();
    EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  }

  void MakeDatabase(const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                    const std::string& adminPassword = "adminpw") {
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), adminPassword, users, rooms, &error)) << error;
  }

  // Writes DIZ.ini and starts the server; returns once it listens.
  void StartServer(const std::map<std::string, std::string>& settings = {{"PassWordValidate", "1"}}) {
    WriteSettings(dir.path(), settings);
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
  }

  // DIZ_log.txt as UTF-8.
  std::string ServerLog() const {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(dir / "DIZ_log.txt"));
  }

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
