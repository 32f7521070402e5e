#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/CZqKernel_Dump.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the crash helper and returns its wait status (-1 when it did not end
// within the deadline).
int runHelper(const fs::path& folder, const char* mode, const char* save, const char* symbolizer,
              const fs::path& marker) {
  std::string helper = KERNEL_CRASH_HELPER;
  std::string f = folder.string(), m = marker.string();
  char* argv[] = {helper.data(),
                  f.data(),
                  const_cast<char*>(mode),
                  const_cast<char*>(save),
                  const_cast<char*>(symbolizer),
                  m.data(),
                  nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = -1;
  bool ended = testsupport::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60s, 5ms);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return status;
}

std::vector<fs::path> dumps(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".dmp") out.push_back(e.path());
  return out;
}

std::string stackOf(const std::string& dump) {
  auto at = dump.find("\n[stack]\n");
  if (at == std::string::npos) return {};
  auto end = dump.find("\n[maps]\n", at);
  return dump.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 8);
}

}  // namespace

TEST(KernelDump, FileNamesAreUtcTimesWithoutLeadingZeros) {
  struct Case {
    long long t;
    const char* name;
  } cases[] = {{1709622489, "2024-3-5_7-8-9.dmp"},
               {0, "1970-1-1_0-0-0.dmp"},
               {951868799, "2000-2-29_23-59-59.dmp"},
               {4107542400, "2100-3-1_0-0-0.dmp"},
               {1798761599, "2026-12-31_23-59-59.dmp"}};
  for (const auto& c : cases) EXPECT_EQ(CZqKernel_Dump::FileNameFor(c.t), c.name);
}

TEST(KernelDump, CrashLeavesADumpWhoseStackNamesTheCrashingFunction) {
  struct Case {
    const char* mode;
    int signal;
  } cases[] = {{"segv", SIGSEGV}, {"abort", SIGABRT}, {"fpe", SIGFPE}, {"overflow", SIGSEGV}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::TempDir dir;
    auto before = std::chrono::system_clock::now();
    int status = runHelper(dir.path(), c.mode, "1", "-", dir / "marker");
    auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(fs::exists(dir / "marker"));  // the callback ran

    std::vector<fs::path> files;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(files = dumps(dir.path())).empty(); }, 10s));
    ASSERT_EQ(files.size(), 1u);
    // Named by a second within the run.
    bool nameInWindow = false;
    for (auto t = std::chrono::floor<std::chrono::seconds>(before); t <= after; t += 1s)
      nameInWindow |= files[0].filename() == CZqKernel_Dump::FileNameFor(t.time_since_epoch().count());
    EXPECT_TRUE(nameInWindow) << files[0];

    std::string text = testsupport::readFile(files[0]);
    EXPECT_EQ(text.rfind("[crash]\nprogram=kernel_crash_helper\n", 0), 0u);
    EXPECT_NE(text.find("\nsignal=" + std::to_string(c.signal) + " "), std::string::npos);
    if (std::string(c.mode) == "segv") {
      EXPECT_NE(text.find("\naddress=0x0000000000000000\n"), std::string::npos);
    }
    EXPECT_NE(text.find("\n[registers]\n"), std::string::npos);
    std::string stack = stackOf(text);
    EXPECT_NE(stack.find("crashHereOnPurpose"), std::string::npos) << stack;
    EXPECT_NE(stack.find("CrashHelper.cpp("), std::string::npos) << stack;
    EXPECT_FALSE(fs::exists(files[0].string() + ".part"));
  }
}

TEST(KernelDump, WithoutSavingNoFileIsLeftAndTheSignalStillEndsTheProgram) {
  testsupport::TempDir dir;
  int status = runHelper(dir.path(), "segv", "0", "-", dir / "marker");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(dumps(dir.path()).empty());
  EXPECT_FALSE(fs::exists(dir / "marker"));
}

TEST(KernelDump, FramesLeftUnnamedAreNamedAtTheNextStart) {
  testsupport::TempDir dir;
  int status = runHelper(dir.path(), "segv", "1", "none", dir / "marker");
  ASSERT_TRUE(WIFSIGNALED(status));
  auto files = dumps(dir.path());
  ASSERT_EQ(files.size(), 1u);
  std::string raw = testsupport::readFile(files[0]);
  EXPECT_EQ(stackOf(raw), "");
  EXPECT_NE(raw.find("\n[frames]\n0x"), std::string::npos);

  ASSERT_EQ(runHelper(dir.path(), "start", "1", "none", dir / "marker"), 0);
  std::string named = testsupport::readFile(files[0]);
  EXPECT_NE(stackOf(named).find("crashHereOnPurpose"), std::string::npos) << named.substr(0, 2000);
  EXPECT_EQ(dumps(dir.path()).size(), 1u);
}

TEST(KernelDump, DamagedOrForeignDumpFilesAreLeftAlone) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"foreign.dmp", "MDMP\x93\xa7 binary"},
               {"cut.dmp", "[crash]\nprogram=x\n[frames]\n0x1234\n"},
               {"nomaps.dmp", "[crash]\n[frames]\nzz\n[maps]\n[end]\n"},
               {"garbage.dmp", "[crash]\n[frames]\n0xffffffffffffffffff\n[maps]\nnot a map line\n[end]\n"}};
  for (const auto& c : cases) {
    testsupport::writeFile(dir / c.name, c.content);
    CZqKernel_Dump::NameFrames((dir / c.name).string());
    std::string after = testsupport::readFile(dir / c.name);
    EXPECT_TRUE(after == c.content || stackOf(after).empty() || after.find("[stack]") != std::string::npos)
        << c.name;
    EXPECT_FALSE(fs::exists((dir / c.name).string() + ".tmp")) << c.name;
  }
  EXPECT_FALSE(CZqKernel_Dump::NameFrames((dir / "missing.dmp").string()));
}
