// The client's check per press of the login button, against an update
// server on loopback: a newer version releases the wait and prompts once;
// an answer after the wait prompts nothing, also not a later press; a 404
// keeps an earlier update.txt; https and a missing address send nothing;
// the Yes starts the updater by its absolute path.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>

#include "client/settings/WindowMessages.h"
#include "client/shell/rules/VersionCheck.h"
#include "common/update/StartUpdater.h"
#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "update/support/UpdateFixture.h"

namespace {

using namespace updatetest;
using namespace std::chrono_literals;

class ClientVersionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Port());
    m_window.BindThread();
    m_window.On(wm::kLoginNewVersion, [this](ui::Message&) {
      ++m_prompts;
      return 1;
    });
    WriteFile(m_dir / "bin" / "UpdateKey.pem", m_key.PublicPem());
    installed("2.5", m_server.Url("/update.txt"));
    m_log.SetEcho(false);
    m_log.SetFileName((m_dir / "Tandora_log.txt").string());
  }
  void installed(const std::string& version, const std::string& url) {
    WriteFile(m_dir / "bin" / "ClientVersion.xml", VersionFileText(version, "Tandora", url));
  }
  void offer(const std::string& version, size_t holdAfter = 0) {
    const std::string list = MakeList("Tandora", version, {{"/f/Tandora", "bytes"}});
    m_server.Put("/update.txt", Served{200, list, holdAfter, {}, 0});
    m_server.Put("/update.txt.sig", m_key.Sign(list));
  }
  VersionCheck::Options options(std::chrono::milliseconds limit = VersionWait::kLimit) {
    VersionCheck::Options o;
    o.versionFolder = (m_dir / "bin").string();
    o.updateList = (m_dir / "update.txt").string();
    o.window = &m_window;
    o.log = &m_log;
    o.waitLimit = limit;
    return o;
  }
  int prompts() {
    m_window.DispatchPending();
    return m_prompts;
  }

  testsupport::TempDir m_dir;
  UpdateServer m_server;
  TestKey m_key;
  ui::MessageWindow m_window;
  CLogFile m_log;
  int m_prompts = 0;
};

TEST_F(ClientVersionCheck, NewerVersionReleasesTheWaitAndPromptsOnce) {
  offer("2.6");
  VersionCheck check(options());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(check.Start()->Wait());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
  ASSERT_TRUE(check.WaitForChecks(5s));
  EXPECT_EQ(prompts(), 1);
  EXPECT_EQ(ReadFile(m_dir / "update.txt"), MakeList("Tandora", "2.6", {{"/f/Tandora", "bytes"}}));

  offer("2.5");  // the next press: up to date, released but no question
  EXPECT_TRUE(check.Start()->Wait());
  ASSERT_TRUE(check.WaitForChecks(5s));
  EXPECT_EQ(prompts(), 1);
}

TEST_F(ClientVersionCheck, AnswerAfterTheWaitPromptsNeitherItsPressNorALaterOne) {
  offer("2.6", 10);  // the list is held half sent
  VersionCheck check(options(300ms));
  const auto first = check.Start();
  EXPECT_FALSE(first->Wait());  // the limit passed
  ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.Held() == 1; }, 5s));
  // A second press gets its own answer in time; then the first one's comes.
  const std::string list = MakeList("Tandora", "2.6", {{"/f/Tandora", "bytes"}});
  m_server.Put("/update.txt", list);
  const auto second = check.Start();
  EXPECT_TRUE(second->Wait());
  m_server.Release();
  ASSERT_TRUE(check.WaitForChecks(5s));
  EXPECT_EQ(prompts(), 1);  // the second press's only
  EXPECT_FALSE(first->Release());
}

TEST_F(ClientVersionCheck, FailuresAndOtherAddressesLeaveAnEarlierListAndPromptNothing) {
  struct Case {
    const char* name;
    std::string url;
    bool listed;  // the server has a list (signed)
    bool signature;
    int requests;  // what reaches the server
    const char* logged;
  };
  const Case cases[] = {
      {"NotFound", m_server.Url("/update.txt"), false, false, 1, nullptr},
      {"Unsigned", m_server.Url("/update.txt"), true, false, 2, "没有签名"},
      {"Https", "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/update.txt", true, true, 0,
       nullptr},
      {"NoAddress", "", true, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_server.Remove("/update.txt");
    m_server.Remove("/update.txt.sig");
    if (c.listed) offer("2.6");
    if (!c.signature) m_server.Remove("/update.txt.sig");
    installed("2.5", c.url);
    WriteFile(m_dir / "update.txt", "earlier");
    const size_t before = m_server.Requests().size();
    VersionCheck check(options(300ms));
    EXPECT_FALSE(check.Start()->Wait());
    ASSERT_TRUE(check.WaitForChecks(5s));
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(ReadFile(m_dir / "update.txt"), "earlier");
    EXPECT_EQ(m_server.Requests().size() - before, size_t(c.requests));
    if (c.logged) {
      EXPECT_NE(CZqKernel_String::Ansi2UTF8(ReadFile(m_dir / "Tandora_log.txt")).find(c.logged),
                std::string::npos);
    }
  }
}

TEST_F(ClientVersionCheck, YesStartsTheUpdaterBesideTheProgramByItsAbsolutePath) {
  // The server starts it with SIGTERM blocked and SIGPIPE ignored: the
  // updater must not inherit either.
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &old);
  const auto oldPipe = signal(SIGPIPE, SIG_IGN);
  const std::string record = (m_dir / "updater-started.txt").string();
  // The stand-in reads its own masks with the shell's built-ins only: while
  // the shell waits for a child of its own it blocks every signal.
  WriteFile(m_dir / "bin" / "Update",
            "#!/bin/sh\nwhile IFS= read -r line; do case \"$line\" in Sig[BI][lg][kn]:*) printf '%s\\n' "
            "\"$line\";; esac; done < /proc/$$/status > " +
                record + ".tmp\necho \"$0 $*\" >> " + record + ".tmp\nmv " + record + ".tmp " + record + "\n",
            fs::perms(0755));
  std::string error;
  const bool started = update::StartUpdater((m_dir / "home").string(), &error, (m_dir / "bin").string());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  signal(SIGPIPE, oldPipe);
  ASSERT_TRUE(started) << error;
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(record); }, 10s));
  // Signals 1 to 31 neither blocked nor ignored (the C library keeps its
  // own real-time ones to itself).
  const std::string text = ReadFile(record);
  for (const char* key : {"SigBlk:\t", "SigIgn:\t"}) {
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::stoull(text.substr(at + 8, 16), nullptr, 16) & 0x7fffffffull, 0u) << key << text;
  }
  EXPECT_NE(
      text.find("\n" + (m_dir / "bin" / "Update").string() + " --home " + (m_dir / "home").string() + "\n"),
      std::string::npos)
      << text;
  EXPECT_FALSE(update::StartUpdater("", &error, (m_dir / "nowhere").string()));
  EXPECT_NE(error.find("nowhere/Update"), std::string::npos) << error;
}

}  // namespace
