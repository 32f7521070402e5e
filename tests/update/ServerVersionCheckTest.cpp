// The server's check at start-up against an update server on loopback, on
// a frame whose version folder the test gives: no list, the service
// stopped by a verified list, up to date, a newer version; a list that is
// not signed stops nothing. The "ready" line comes with the check or after
// 2500 ms; the accept thread ends when the service is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"
#include "update/support/UpdateFixture.h"

namespace {

using namespace updatetest;
using namespace std::chrono_literals;

class CountingListeners : public ListenerSet {
 public:
  explicit CountingListeners(std::atomic<int>* passes) : m_passes(passes) {}
  bool Start(Listener, uint16_t) override { return true; }
  void AcceptPass() override { ++*m_passes; }
  void Stop() override {}

 private:
  std::atomic<int>* m_passes;
};

struct Case {
  const char* name;
  const char* installed;
  std::optional<std::string> list;  // the section's lines after the product's header; none: 404
  bool signedList;
  bool stopped;
  bool newer;
  const char* listAfter;  // "earlier": untouched, "list": the served list, "": deleted
  bool readyEarly;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"NoList", "2.5", std::nullopt, true, false, false, "earlier", false},
    {"StoppedByIsOpen", "2.5", "VERSION=2.5\r\nISOPEN=7\r\n", true, true, false, "list", false},
    {"StoppedByWithdrawnVersion", "2.5", "VERSION=2.6\r\nDELVERSION=2.50\r\n", true, true, false, "list",
     false},
    {"UpToDate", "2.5", "VERSION=2.5\r\nDELVERSION=2.4\r\n", true, false, false, "", true},
    {"WithoutDelVersionNothingIsWithdrawn", "1.0", "VERSION=1.0\r\n", true, false, false, "", true},
    {"Newer", "2.5", "VERSION=2.6\r\n", true, false, true, "list", true},
    {"UnsignedIsOpenIsIgnored", "2.5", "VERSION=2.6\r\nISOPEN=7\r\n", false, false, false, "earlier", false},
};

class ServerVersionCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ServerVersionCheck, EndsInItsOutcome) {
  const Case& c = GetParam();
  testsupport::TempDir dir;
  UpdateServer server;
  TestKey key;
  WriteFile(dir / "bin" / "DIZVersion.xml", VersionFileText(c.installed, "DIZ", server.Url("/update.txt")));
  WriteFile(dir / "bin" / "UpdateKey.pem", key.PublicPem());
  WriteFile(dir / "update.txt", "earlier");
  const std::string list = c.list ? "[DIZ]\r\n" + *c.list : "";
  if (c.list) {
    server.Put("/update.txt", list);
    if (c.signedList) server.Put("/update.txt.sig", key.Sign(list));
  }

  std::atomic<int> passes{0};
  std::atomic<int> hookCalls{0};
  CMainFrame::Options options;
  options.versionFolder = (dir / "bin").string();
  options.updateList = (dir / "update.txt").string();
  ServerSettings settings((dir / "DIZ.ini").string());
  CLogFile logFile;
  logFile.SetEcho(false);
  logFile.SetFileName((dir / "DIZ_log.txt").string());
  CMainFrame frame(settings, logFile, {}, options);
  struct CountingEvents : ServerEvents {
    explicit CountingEvents(std::atomic<int>& n) : calls(n) {}
    void OnPortNotBound(uint16_t, const std::string&) override {}
    void OnDatabaseNotOpened() override {}
    void OnNewVersion() override { ++calls; }
    void OnSecondStart() override {}
    std::atomic<int>& calls;
  } events(hookCalls);
  frame.SetEvents(&events);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(frame.StartServer(std::make_unique<CountingListeners>(&passes)));
  auto log = [&] { return CZqKernel_String::Ansi2UTF8(ReadFile(dir / "DIZ_log.txt")); };
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return log().find("DIZ服务器已准备就绪") != std::string::npos; }, 6s));
  const auto readyAfter = std::chrono::steady_clock::now() - start;
  if (c.readyEarly) {
    EXPECT_LT(readyAfter, 2000ms);
  } else {
    EXPECT_GE(readyAfter, 2400ms);
  }

  const bool acceptEnded = log().find("视频监听线程已经关闭") != std::string::npos;
  EXPECT_EQ(acceptEnded, c.stopped) << log();
  if (!c.stopped) {
    const int seen = passes.load();
    EXPECT_TRUE(testsupport::waitUntil([&] { return passes.load() > seen; }, 2s));  // still accepting
  }
  EXPECT_EQ(hookCalls.load(), c.newer ? 1 : 0);
  const std::string expected = std::string(c.listAfter) == "list" ? list : c.listAfter;
  if (expected.empty()) {
    EXPECT_FALSE(fs::exists(dir / "update.txt"));
  } else {
    EXPECT_EQ(ReadFile(dir / "update.txt"), expected);
  }
  if (c.list && !c.signedList) {
    EXPECT_NE(log().find("没有签名"), std::string::npos) << log();
  }
  frame.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerVersionCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
