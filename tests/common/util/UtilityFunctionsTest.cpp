// The executable's folder, the time-of-day text and the local address.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "common/util/ProgramFolder.h"
#include "common/util/UtilityFunctions.h"

namespace {

// "h:m:s"-like texts: `fields` numbers of `digits` digits (at most) joined by `sep`.
bool isFields(const std::string& s, char sep, int fields, size_t minDigits, size_t maxDigits) {
  size_t pos = 0;
  for (int f = 0; f < fields; ++f) {
    size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos - start < minDigits || pos - start > maxDigits) return false;
    if (f + 1 < fields && (pos == s.size() || s[pos++] != sep)) return false;
  }
  return pos == s.size();
}

TEST(UtilityFunctions, ModuleDirectoryEndsWithASlash) {
  EXPECT_EQ(GetModuleDirectory(), ProgramFolder::ExecutableDirectory() + "/");
}

TEST(UtilityFunctions, NowTimeIsTwoDigitsEach) {
  std::time_t before = std::time(nullptr);
  std::string text = FormatNowTime();
  std::time_t after = std::time(nullptr);
  ASSERT_TRUE(isFields(text, ':', 3, 2, 2)) << text;
  auto asText = [](std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[16];
    std::strftime(b, sizeof b, "%H:%M:%S", &tm);
    return std::string(b);
  };
  EXPECT_TRUE(text == asText(before) || text == asText(after)) << text;
}

TEST(UtilityFunctions, LocalAddressIsTheFirstUpNonLoopbackOne) {
  struct Case {
    const char* name;
    std::vector<InterfaceAddress> list;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"loopback skipped", {{true, true, 0x7F000001}, {true, false, 0xC0A80105}}, "192.168.1.5"},
      {"down skipped", {{false, false, 0x0A000001}, {true, false, 0x0A000002}}, "10.0.0.2"},
      {"first of several", {{true, false, 0x0A000001}, {true, false, 0x0A000002}}, "10.0.0.1"},
      {"only loopback", {{true, true, 0x7F000001}}, ""},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseLocalIPv4(c.list), c.expected);
  }
}

// In a network namespace of its own the computer has only the loopback, so
// the buffer must stay as it was.
TEST(UtilityFunctions, WithoutAnAddressTheBufferStays) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char result = 's';  // skipped: no namespace could be made
    if (::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
      char buffer[32];
      std::memset(buffer, 'z', sizeof buffer);
      GetLocalIPAddress(buffer);
      result = buffer[0] == 'z' && buffer[31] == 'z' ? 'y' : 'n';
    }
    (void)!::write(pipeFds[1], &result, 1);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char result = 0;
  ASSERT_EQ(::read(pipeFds[0], &result, 1), 1);
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  if (result == 's') GTEST_SKIP() << "no network namespace available";
  EXPECT_EQ(result, 'y');
}

TEST(UtilityFunctions, LocalAddressIsDottedWhenThereIsOne) {
  char buffer[32] = "untouched";
  GetLocalIPAddress(buffer);
  if (std::string(buffer) == "untouched") GTEST_SKIP() << "this computer has no network address";
  EXPECT_TRUE(isFields(buffer, '.', 4, 1, 3)) << buffer;
  EXPECT_NE(std::string(buffer).rfind("127.", 0), 0u);
}

}  // namespace
