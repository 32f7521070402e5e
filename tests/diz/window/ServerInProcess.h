// A whole server in the test's own process, for the window and its pages:
// the case's own network namespace (skipped without the right to make
// one), a program folder whose database the server makes at its start
// (administrator "adm", password "adminpw"), the server put together as
// the program does it, running, and the boxes answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <memory>
#include <string>

#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"
#include "diz/program/ServerProgram.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace dizwindowtest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "diz_window_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's objects must not go in the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ServerInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    App();
    ASSERT_TRUE(ProgramFolder::Init("DIZ", dir.path().string()));
  }
  void TearDown() override {
    window_reset();
    server.reset();
  }
  // Writes DIZ.ini and makes the server; `start`: it listens.
  void MakeServer(const std::map<std::string, std::string>& settings = {}, bool start = true) {
    CIniFile ini((dir / "DIZ.ini").string());
    ini.WriteString("DIZ", "InitialAdminPassword", "adminpw", true);
    ini.WriteString("DIZ", "PassWordValidate", "1", true);
    for (const auto& [k, v] : settings) ini.WriteString("DIZ", k, v, true);
    server = std::make_unique<ServerProgram>(dir.path().string(), false);
    ASSERT_TRUE(server->Ready());
    if (start) {
      ASSERT_TRUE(server->Start());
    }
  }
  virtual void window_reset() {}

  // Rows of the database file, as QueryRows gives them.
  std::vector<std::string> Rows(const std::string& sql, const std::vector<AdoValue>& params = {}) {
    return testclient::QueryRows(dir.path(), sql, params);
  }

  testsupport::TempDir dir;
  std::unique_ptr<ServerProgram> server;
  ui::ScriptedPrompter prompter;
};

}  // namespace dizwindowtest
