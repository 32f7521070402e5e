// Launch strings of the tandora scheme as a table, and what they may do to
// the login form: fill it in, but never save the server nor offer the
// remembered password to a server the user has not confirmed.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>

#include "client/settings/CClientSettings.h"
#include "client/settings/LaunchUrl.h"
#include "support/TestSupport.h"

namespace {

struct Case {
  const char* name;
  std::string commandLine;
  bool matches;
  std::string host, user;
  std::optional<int> room;
};

const Case kCases[] = {
    {"all parts", "tandora://10.0.0.5:7210/join?user=alice&room=3", true, "10.0.0.5", "alice", 3},
    {"capitalised scheme, UTF-8 name only", "Tandora://h?name=%E5%BC%A0%E4%B8%89", true, "h", "张三",
     std::nullopt},
    {"raw GBK name", "tandora://h?user=\xD5\xC5\xC8\xFD", true, "h", "张三", std::nullopt},
    {"part without =", "tandora://h?alice", true, "h", "", std::nullopt},
    {"all null", "tandora://null?user=null&room=null", true, "", "", std::nullopt},
    {"room not a number", "tandora://h?user=bob&room=abc", true, "h", "bob", std::nullopt},
    {"room out of range", "tandora://h?u=bob&room=99999999999", true, "h", "bob", std::nullopt},
    {"in a longer command line", "--x tandora://h/p?u=%41b+c&r=-7 tail", true, "h", "Ab+c", -7},
    {"scheme in capitals", "TANDORA://h?user=x&room=1", false, "", "", std::nullopt},
    {"no launch string", "foo?bar", false, "", "", std::nullopt},
    {"a later word", "--url=x? tandora://h?u=a", true, "h", "a", std::nullopt},
    {"a word too long for a launch string", "tandora://h?user=" + std::string(1100, 'a'), false, "", "",
     std::nullopt},
    {"longer than a launch string can be", "tandora://h?user=x&room=1" + std::string(9000, 'a'), false, "",
     "", std::nullopt},
};

TEST(LaunchUrl, TheCasesOfTheScheme) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = ParseLaunchUrl(c.commandLine);
    ASSERT_EQ(r.has_value(), c.matches);
    if (!r) continue;
    EXPECT_EQ(r->host, c.host);
    EXPECT_EQ(r->userName, c.user);
    EXPECT_EQ(r->room, c.room);
  }
}

// The launch string's parts are those of its pattern as a backtracking
// regular-expression search finds them, for any mix of the bytes that
// steer it: checked against std::regex on short words (on long ones the
// library's matcher takes seconds, which is why the client has its own).
TEST(LaunchUrl, PartsAreThoseOfThePatternsSearch) {
  const std::regex pattern("(Tandora|tandora)://([^/ :]+):?([^/ ]*)(/?[^ &?]*)\\?([^ &]*)&?([^ ]*)");
  std::mt19937 random(7);
  const std::string bytes = "h:/?&=1t";
  auto some = [&](size_t most) {
    std::string out;
    for (size_t i = random() % (most + 1); i > 0; --i) out += bytes[random() % bytes.size()];
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string word = some(3) + (random() % 2 ? "tandora://" : "Tandora://") + some(14);
    if (random() % 4 == 0) word += "tandora://" + some(8);
    SCOPED_TRACE(word);
    std::smatch m;
    const bool expected = std::regex_search(word, m, pattern);
    const auto r = ParseLaunchUrl(word);
    ASSERT_EQ(r.has_value(), expected);
    if (!r) continue;
    EXPECT_EQ(r->host, m[2].str());
    EXPECT_EQ(r->userName, ValueAfterEquals(m[5].str()));
    const std::string room = ValueAfterEquals(m[6].str());
    EXPECT_EQ(r->room, room.empty() || room[0] != '1' ? std::nullopt : std::optional<int>(std::stoi(room)));
  }
}

// A word shaped to make a backtracking matcher work hard is answered at once.
TEST(LaunchUrl, AHostileWordIsQuick) {
  std::string word = "Tandora://h?name=";
  while (word.size() < kMaxLaunchWord) word += "x:&?/";
  word.resize(kMaxLaunchWord);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) ParseLaunchUrl(word);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5) * testsupport::kSlowdown);
}

TEST(LaunchUrl, Utf8CheckAndPercentDecoding) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("abc"));
  EXPECT_TRUE(IsValidUtf8("\xE5\xBC\xA0"));
  EXPECT_TRUE(IsValidUtf8("\xF8\x80\x80\x80\x80"));  // the five-byte form is accepted
  EXPECT_FALSE(IsValidUtf8("\xD5\xC5\xC8\xFD"));
  EXPECT_FALSE(IsValidUtf8("\x80"));
  EXPECT_FALSE(IsValidUtf8("\xE5\xBC"));
  EXPECT_EQ(PercentDecode("%41%4a%2B+"), "AJ++");
  EXPECT_EQ(PercentDecode("%%41%zz%4"), "%%41%zz%4");  // the pair after "%" is taken whole
  EXPECT_EQ(ValueAfterEquals("a=b=c"), "b=c");
  EXPECT_EQ(ValueAfterEquals("abc"), "");
}

TEST(LaunchUrl, FillsTheFormButSavesNoServerAndKeepsThePasswordForItsServer) {
  testsupport::TempDir dir;
  CClientSettings s((dir / "Client.ini").string(),
                    std::make_unique<secret::DataProtection>("TandoraTest", (dir / "k").string(), false));
  s.LoadFromIni();
  s.SetServerIp("127.0.0.1");
  s.SetUserName("old");
  s.SetIsSavePW(1);
  s.SetPassword("remembered");

  LoginForm other = MakeLoginForm(s, ParseLaunchUrl("tandora://10.0.0.5:7210/join?user=alice&room=3"));
  EXPECT_EQ(other.server, "10.0.0.5");
  EXPECT_TRUE(other.serverFromLink);
  EXPECT_EQ(other.password, "") << "the remembered password offered to a server from a link";
  EXPECT_EQ(s.GetServerIp(), "127.0.0.1");
  EXPECT_EQ(CIniFile(s.GetPath()).ReadString("Client", "ip"), "127.0.0.1");
  EXPECT_EQ(other.userName, "alice");
  EXPECT_EQ(s.GetUserName(), "alice");
  EXPECT_EQ(other.roomFilter, 3);
  EXPECT_EQ(s.GetGroup(), 3);

  LoginForm same = MakeLoginForm(s, ParseLaunchUrl("tandora://127.0.0.1?user=bob"));
  EXPECT_FALSE(same.serverFromLink);
  EXPECT_EQ(same.password, "remembered");
  EXPECT_EQ(same.roomFilter, -1);

  LoginForm plain = MakeLoginForm(s, std::nullopt);
  EXPECT_EQ(plain.server, "127.0.0.1");
  EXPECT_EQ(plain.password, "remembered");
}

}  // namespace
