#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cobro/sync/CobroFrameSync.h"
#include "cobro/sync/CobroPageSync.h"
#include "cobro/sync/CobroSyncRecord.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes record(int32_t id, const std::string& name, const std::string& url) {
  return CobroSyncRecord{id, name, url}.Build();
}

struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::steady_clock::time_point{} + 1h};
  CobroPageSync::Clock Get() {
    return [this] { return now; };
  }
};

TEST(CobroSync, RecordLayoutIsIdNameAndUrlEachEndedByNul) {
  const Bytes bytes = record(0x01020304, "ZIV", "http://a/");
  // 4 + (3 + 1) + (9 + 1): every record of a three-letter name.
  ASSERT_EQ(bytes.size(), 4u + 4u + 9u + 1u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), std::string("ZIV\0", 4));
  EXPECT_EQ(bytes.back(), 0);

  CobroSyncRecord back;
  ASSERT_TRUE(CobroSyncRecord::Parse(bytes, &back));
  EXPECT_EQ(back.pageId, 0x01020304);
  EXPECT_EQ(back.senderName, "ZIV");
  EXPECT_EQ(back.url, "http://a/");

  // Negative ids travel as they are.
  ASSERT_TRUE(CobroSyncRecord::Parse(record(-5, "", "http://a/"), &back));
  EXPECT_EQ(back.pageId, -5);
}

TEST(CobroSync, RecordsThatDoNotParse) {
  const Bytes good = record(7, "ZIV", "http://a/");
  struct Case {
    const char* name;
    Bytes bytes;
    bool parses;
  } cases[] = {
      {"empty", {}, false},
      {"id only", Bytes(4, 1), false},
      {"five bytes", {1, 0, 0, 0, 0}, false},
      {"six bytes, both NULs", {1, 0, 0, 0, 0, 0}, true},
      {"six bytes, no URL NUL", {1, 0, 0, 0, 0, 'x'}, false},
      {"name without NUL", raw(std::string("\1\0\0\0ZIV", 7)), false},
      {"URL without NUL", Bytes(good.begin(), good.end() - 1), false},
      {"1000 bytes", record(1, "", std::string(994, 'a')), true},
      {"1001 bytes",
       [] {
         Bytes b = record(1, "", std::string(994, 'a'));
         b.push_back(0);
         return b;
       }(),
       false},
      {"bytes behind the URL",
       [&] {
         Bytes b = good;
         b.push_back('z');
         return b;
       }(),
       true},
  };
  for (const Case& c : cases) {
    CobroSyncRecord out;
    EXPECT_EQ(CobroSyncRecord::Parse(c.bytes, &out), c.parses) << c.name;
  }
  // A record is never built past its limit.
  EXPECT_EQ(record(1, "", std::string(994, 'a')).size(), 1000u);
  EXPECT_TRUE(record(1, "", std::string(995, 'a')).empty());
  EXPECT_TRUE(record(1, "ZIV", std::string(992, 'a')).empty());
}

TEST(CobroSync, OnlyHttpAndHttpsFromOtherMembers) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8080/a.html", true},
      {"HTTPS://example.test/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"about:blank", false},
      {"ftp://host/", false},
      {" http://host/", false},
      {"http:/host/", false},
      {"http://host/\nx", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CobroUrlAllowed(c.url), c.allowed) << c.url;
}

// Each row drives one page from its creation through a few events.
TEST(CobroSync, WhenANavigationIsShared) {
  FakeClock clock;
  {  // A page the user made sends its first navigation, with the frame's name.
    CobroPageSync page(42, "ZIV", true, clock.Get());
    page.NavigationBegan();
    auto sent = page.NavigationCompleted("http://a/");
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, record(42, "ZIV", "http://a/"));
    EXPECT_FALSE(page.UserInitiated());
    EXPECT_EQ(page.LastSentUrl(), "http://a/");
    // Without another action nothing more goes out.
    EXPECT_FALSE(page.NavigationCompleted("http://b/"));
  }
  {  // The URL last sent is not sent again, and the flag stays set.
    CobroPageSync page(1, "ZIV", true, clock.Get());
    ASSERT_TRUE(page.NavigationCompleted("http://a/"));
    page.UserCommand();
    EXPECT_FALSE(page.NavigationCompleted("http://a/"));
    EXPECT_TRUE(page.UserInitiated());
    EXPECT_TRUE(page.NavigationCompleted("http://b/"));
  }
  {  // An empty location is not sent.
    CobroPageSync page(1, "ZIV", true, clock.Get());
    EXPECT_FALSE(page.NavigationCompleted(""));
    EXPECT_TRUE(page.UserInitiated());
  }
  {  // A page made for a record sends only after a user action, with its
     // id and an empty name: m + 6 bytes.
    CobroPageSync page(-77, "", false, clock.Get());
    EXPECT_FALSE(page.NavigationCompleted("http://a/"));
    page.Clicked();
    auto sent = page.NavigationCompleted("http://b/");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->size(), std::string("http://b/").size() + 6);
    EXPECT_EQ(*sent, record(-77, "", "http://b/"));
  }
  {  // Too long for a record: not sent, and the state moves as if it was.
    CobroPageSync page(1, "ZIV", true, clock.Get());
    const std::string longUrl = "http://a/" + std::string(990, 'x');
    EXPECT_FALSE(page.NavigationCompleted(longUrl));
    EXPECT_TRUE(page.LastTooLong());
    EXPECT_FALSE(page.UserInitiated());
    EXPECT_EQ(page.LastSentUrl(), longUrl);
  }
}

TEST(CobroSync, ClickTimerAndNavigationTimer) {
  FakeClock clock;
  {  // A click while a navigation has just begun holds for 10 seconds.
    CobroPageSync page(1, "", false, clock.Get());
    page.NavigationBegan();
    clock.now += 3s;
    page.Clicked();
    EXPECT_TRUE(page.ClickTimerRunning());
    clock.now += 9999ms;
    EXPECT_TRUE(page.UserInitiated());
    clock.now += 1ms;
    EXPECT_FALSE(page.UserInitiated());
    EXPECT_FALSE(page.ClickTimerRunning());
  }
  {  // A click over 10 s after the navigation began starts no timer: the
     // flag lasts until the next broadcast.
    CobroPageSync page(1, "", false, clock.Get());
    page.NavigationBegan();
    clock.now += 10s;
    EXPECT_FALSE(page.NavigationBeganFlag());
    page.Clicked();
    EXPECT_FALSE(page.ClickTimerRunning());
    clock.now += 1h;
    EXPECT_TRUE(page.UserInitiated());
    EXPECT_TRUE(page.NavigationCompleted("http://a/"));
    EXPECT_FALSE(page.UserInitiated());
  }
  {  // A new page counts as navigating until its first navigation's timer.
    CobroPageSync page(1, "", false, clock.Get());
    EXPECT_TRUE(page.NavigationBeganFlag());
    clock.now += 1h;
    EXPECT_TRUE(page.NavigationBeganFlag());
    page.Clicked();
    EXPECT_TRUE(page.ClickTimerRunning());
  }
}

TEST(CobroSync, PopUpsOnlyAfterTheUsersAction) {
  FakeClock clock;
  CobroPageSync page(1, "", false, clock.Get());
  EXPECT_FALSE(page.NewWindowRequested());
  page.Clicked();
  EXPECT_TRUE(page.NewWindowRequested());
  // The request used the action up.
  EXPECT_FALSE(page.UserInitiated());
  EXPECT_FALSE(page.NewWindowRequested());
}

TEST(CobroSync, ReceivedRecordsGoToTheFirstPageWithTheirId) {
  const std::vector<int32_t> none;
  const std::vector<int32_t> tabs = {5, 9, 9, -3};
  struct Case {
    const char* name;
    Bytes bytes;
    const std::vector<int32_t>& pages;
    bool routed;
    std::optional<std::size_t> index;
  } cases[] = {
      {"no tabs: a new page", record(9, "", "http://a/"), none, true, std::nullopt},
      {"unknown id: a new page", record(4, "", "http://a/"), tabs, true, std::nullopt},
      {"two tabs with one id: the first", record(9, "ZIV", "http://a/"), tabs, true, 1},
      {"negative id", record(-3, "ZIV", "http://a/"), tabs, true, 3},
      {"local file dropped", record(5, "ZIV", "file:///etc/passwd"), tabs, false, std::nullopt},
      {"script dropped", record(5, "ZIV", "javascript:alert(1)"), tabs, false, std::nullopt},
      {"data dropped", record(5, "ZIV", "data:text/html,x"), tabs, false, std::nullopt},
      {"no NUL dropped", raw(std::string("\5\0\0\0ZIV", 7)), tabs, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto route = CobroFrameSync::Route(c.bytes, c.pages, &why);
    ASSERT_EQ(route.has_value(), c.routed) << c.name;
    if (!route) {
      EXPECT_FALSE(why.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(route->index, c.index) << c.name;
    EXPECT_EQ(route->url, "http://a/") << c.name;
  }
}

TEST(CobroSync, PageIdsAreRandomNonZeroAndUniqueInTheFrame) {
  CobroFrameSync a("ZIV", 1), b("ZIV", 2);
  std::vector<int32_t> live;
  for (int i = 0; i < 200; ++i) {
    const int32_t id = a.NewPageId(live);
    EXPECT_NE(id, 0);
    EXPECT_EQ(std::count(live.begin(), live.end(), id), 0);
    live.push_back(id);
  }
  // Two members' frames do not make the same ids (the object addresses
  // they once were would).
  EXPECT_NE(a.NewPageId({}), b.NewPageId({}));
}

TEST(CobroSync, TabLabelsCutAtACharacterBoundary) {
  struct Case {
    const char* name;
    std::string title;
    std::string label;
  } cases[] = {
      {"empty", "", "x"},
      {"10 bytes whole", "0123456789", "0123456789x"},
      {"11 bytes cut", "0123456789A", "01234567...x"},
      // "ab" then four GBK characters: byte 8 is the lead byte of the fourth.
      {"cut before a character", "abc\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7", "abc\xC4\xE3\xBA\xC3...x"},
      {"cut after a character",
       "ab\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7"
       "d",
       "ab\xC4\xE3\xBA\xC3\xCA\xC0...x"},
  };
  for (const Case& c : cases) EXPECT_EQ(cobro::TabLabel(c.title), c.label) << c.name;
}

TEST(CobroSync, FrameTables) {
  const std::pair<int, int> rows[] = {{96, 2020},  {119, 2020}, {120, 2023}, {143, 2023},
                                      {144, 2024}, {191, 2024}, {192, 2025}, {288, 2025}};
  for (auto [dpi, row] : rows) EXPECT_EQ(cobro::ToolbarRow(dpi), row) << dpi;
  EXPECT_EQ(cobro::ToolbarButtonSize(2020), 22);
  EXPECT_EQ(cobro::ToolbarButtonSize(2025), 44);
  EXPECT_EQ(cobro::TextSizeLevelOf(32783), 4);
  EXPECT_EQ(cobro::TextSizeLevelOf(32785), 2);
  EXPECT_EQ(cobro::TextSizeLevelOf(32787), 0);
  EXPECT_EQ(cobro::TextSizeLevelOf(32788), -1);
  EXPECT_DOUBLE_EQ(cobro::TextSizeFactor(2), 1.0);
}

}  // namespace
