// The log's own format, its stamp line, its encoding and its behaviour under
// many writers.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::tm fixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  return t;
}

// A log in a fresh program folder, with a fixed clock and no echo.
struct LogFixture : ::testing::Test {
  TempDir dir;
  CLogFile log;
  void SetUp() override {
    ProgramFolder::Init("Tandora", dir.path().string());
    log.SetClock(&fixedTime);
    log.SetEcho(false);
    log.SetFileName("Tandora_log.txt");
  }
  std::string file() const { return readFile(dir / "Tandora_log.txt"); }
};

const std::string kStamp =
    "\xA1\xBE"
    "2026-3-5  7:8:9"
    "\xA1\xBF\r\n";  // 【 and 】 in code page 936

TEST(LogFormat, OnlyDecimalAndTextDirectives) {
  struct Case {
    const char* format;
    std::vector<LogArgument> args;
    std::string expected;
  };
  const std::string percentText = "100%d %s";
  const std::vector<Case> cases = {
      {"%d words in %s", {3, "room"}, "3 words in room"},
      {"a%xb%sc", {"T"}, "abTc"},            // '%x' vanishes and takes no argument
      {"100%% sure %d", {5}, "100 sure 5"},  // so does '%%'
      {"%d%s", {5, "a"}, "5a"},
      {"end%", {}, "end"},                // a final '%' is dropped
      {"%s", {percentText}, "100%d %s"},  // substituted text is never a format
      {"%d %d", {7}, "7 "},               // a directive without an argument writes nothing
      {"%d", {1, 2, 3}, "1"},             // extra arguments are ignored
      {"%d", {-2147483647 - 1}, "-2147483648"},
      {"%d", {static_cast<long long>(4294967296LL + 5)}, "5"},  // a 32-bit number, as the peers expect
      {"%s|%d", {7, "x"}, "7|x"},                               // each argument in its own form
      {"%s", {static_cast<const char*>(nullptr)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(CLogFile::FormatMessage(c.format, c.args), c.expected);
  }
}

TEST(LogFormat, StampHasNoLeadingZeros) {
  EXPECT_EQ(CLogFile::FormatStamp(fixedTime()), "【2026-3-5  7:8:9】\r\n");
  std::tm t = fixedTime();
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 0;
  EXPECT_EQ(CLogFile::FormatStamp(t), "【2026-12-31  23:59:0】\r\n");
}

TEST_F(LogFixture, EntryIsStampMessageAndLineEndInCodePage936) {
  log.Write("%d words and %s", 3, "Tandora");
  log.Write("正在打开Tandora主界面");
  EXPECT_EQ(file(), kStamp + "3 words and Tandora\r\n" + kStamp +
                        "\xD5\xFD\xD4\xDA\xB4\xF2\xBF\xAA"
                        "Tandora"
                        "\xD6\xF7\xBD\xE7\xC3\xE6\r\n");
  EXPECT_EQ(log.GetPath(), (dir / "Tandora_log.txt").string());
}

TEST_F(LogFixture, EmptyMessagesWriteNothing) {
  log.Write("");
  log.Write("%x%");
  log.WriteText("");
  EXPECT_FALSE(std::filesystem::exists(dir / "Tandora_log.txt"));
}

TEST_F(LogFixture, AppendsAndKeepsEarlierContent) {
  writeFile(dir / "Tandora_log.txt", "earlier\r\n");
  log.Write("one");
  CLogFile other;  // a second object on the same file
  other.SetClock(&fixedTime);
  other.SetEcho(false);
  other.SetFileName("Tandora_log.txt");
  other.Write("two");
  log.WriteText("raw");
  EXPECT_EQ(file(), "earlier\r\n" + kStamp + "one\r\n" + kStamp + "two\r\nraw");
}

TEST(LogEncoding, ConvertsUtf8AndKeepsWhatIsNot) {
  EXPECT_EQ(CLogFile::ToFileEncoding("ab【中】"), "ab\xA1\xBE\xD6\xD0\xA1\xBF");
  EXPECT_EQ(CLogFile::ToFileEncoding("\xD6\xD0"), "\xD6\xD0");       // already code page 936
  EXPECT_EQ(CLogFile::ToFileEncoding("x\xF0\x9F\x98\x80y"), "x?y");  // not in the code page
  EXPECT_EQ(CLogFile::ToFileEncoding(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST_F(LogFixture, TranscriptTextIsRaw) {
  log.SetFileName("RealtimeText.txt");
  log.WriteText("\r\n");
  log.WriteText("识别 %d");
  EXPECT_EQ(readFile(dir / "RealtimeText.txt"), "\r\n\xCA\xB6\xB1\xF0 %d");
}

TEST(LogFile, WithoutFileNameEntriesReachStandardOutputOnly) {
  CLogFile log;
  log.SetClock(&fixedTime);
  ::testing::internal::CaptureStdout();
  log.Write("%s %d%%", "100%s", 7);
  log.WriteText("never");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "【2026-3-5  7:8:9】\r\n100%s 7\r\n");
  EXPECT_EQ(log.GetPath(), "");
  log.SetFileName("");  // an empty name keeps the path
  EXPECT_EQ(log.GetPath(), "");
}

TEST_F(LogFixture, FileThatCannotBeOpenedLosesOnlyThatEntry) {
  log.SetFileName("missing/folder/x.txt");
  log.Write("lost");
  log.SetFileName("Tandora_log.txt");
  log.Write("kept");
  EXPECT_EQ(file(), kStamp + "kept\r\n");
}

TEST(LogFile, EchoToAClosedPipeDoesNotEndTheProgram) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  CLogFile log;
  log.Write("into a pipe nobody reads");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[1]);
  SUCCEED();  // still running
}

TEST_F(LogFixture, ConcurrentWritersNeverInterleaveAnEntry) {
  constexpr int kThreads = 8, kEntries = 150;
  CLogFile second;  // entries of two objects on one file stay whole too
  second.SetClock(&fixedTime);
  second.SetEcho(false);
  second.SetFileName("Tandora_log.txt");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string body(2000 + t * 97, static_cast<char>('a' + t));
      for (int i = 0; i < kEntries; ++i) (t % 2 ? second : log).Write("%d:%d:%s", t, i, body);
    });
  for (auto& th : threads) th.join();

  const std::string text = file();
  std::set<std::pair<int, int>> seen;
  size_t pos = 0;
  while (pos < text.size()) {
    ASSERT_EQ(text.compare(pos, kStamp.size(), kStamp), 0) << "at " << pos;
    pos += kStamp.size();
    size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(pos, end - pos);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d:%d:", &t, &i), 2);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    const std::string body(2000 + t * 97, static_cast<char>('a' + t));
    EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(i) + ":" + body);
    seen.insert({t, i});
    pos = end + 2;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEntries));
}

}  // namespace
