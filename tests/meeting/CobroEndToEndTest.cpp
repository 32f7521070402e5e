// Co-browsing through the real programs on two hosts (MeetingHosts.h): the
// test serves pages of distinct full-page colours on host A's veth address,
// counting each request by path and host. The chairman alice switches her
// documents on in her member list and both open their co-browsing tab; the
// address alice types (xdotool) shows at bob, her click on the page's link
// brings bob the next page, each page is fetched once per host (nothing is
// echoed back), and a second address opens a new tab at bob. The screens
// go to build/artifacts/cobro.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "MeetingScreens.h"
#include "support/HttpTestServer.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

// The co-browsing tab, the address box of its frame and a point of the
// page area; the page area and the tab strip below it.
constexpr int kTabX = 480, kTabY = 54;
constexpr int kAddressX = 370, kAddressY = 82;
constexpr Region kPage{300, 200, 1500, 700};

const Match kRed = [](int r, int g, int b) { return r > 180 && g < 40 && b < 40; };
const Match kGreen = [](int r, int g, int b) { return g > 180 && r < 40 && b < 40; };
const Match kBlue = [](int r, int g, int b) { return b > 180 && r < 40 && g < 40; };
constexpr int kFull = 200000;  // pixels of a page filled with its colour

// The pages, and who asked for which.
class Site {
 public:
  Site() : m_server([this](httptest::Connection& c) { serve(c); }, 0, true, kServerAddress.c_str()) {
    m_pages["/red.html"] = page("#ff0000", "/green.html");
    m_pages["/green.html"] = page("#00ff00", "");
    m_pages["/blue.html"] = page("#0000ff", "");
  }
  bool Ok() const { return m_server.Ok(); }
  std::string Url(const std::string& path) const {
    return "http://" + kServerAddress + ":" + std::to_string(m_server.Port()) + path;
  }
  int Requests(const std::string& path, const std::string& from) {
    std::lock_guard guard(m_lock);
    return m_count[{path, from}];
  }
  std::string Log() {
    std::lock_guard guard(m_lock);
    std::string out;
    for (const auto& [key, n] : m_count)
      out += key.second + " " + key.first + " x" + std::to_string(n) + "; ";
    return out;
  }

 private:
  static std::string page(const std::string& colour, const std::string& link) {
    const std::string fill = "display:block;margin:0;width:100%;height:100vh;background:" + colour;
    return "<html><head><title>" + colour + "</title></head><body style='margin:0'>" +
           (link.empty() ? "<div style='" + fill + "'></div>"
                         : "<a href='" + link + "' style='" + fill + "'></a>") +
           "</body></html>";
  }
  void serve(httptest::Connection& c) {
    const std::string& request = c.Request();
    const std::size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::string body;
    {
      std::lock_guard guard(m_lock);
      ++m_count[{path, c.Peer()}];
      const auto found = m_pages.find(path);
      if (found != m_pages.end()) body = found->second;
    }
    if (body.empty()) {
      c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex m_lock;
  std::map<std::string, std::string> m_pages;
  std::map<std::pair<std::string, std::string>, int> m_count;
  httptest::HttpTestServer m_server;
};

std::string Tail(const std::string& text) {
  return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

class CobroEndToEnd : public TwoHostTest {
 protected:
  // Types the address into alice's address box and presses Return.
  void TypeAddress(const std::string& url) {
    Click(a, kAddressX, kAddressY);
    a.X("xdotool key --delay 60 ctrl+a BackSpace");
    a.X("xdotool type --delay 30 '" + url + "'");
    a.X("xdotool key Return");
  }
  Box WaitFull(const Host& host, const std::string& file, const Match& match) {
    return WaitForBox(
        host, file, match, [](const Box& b) { return b.pixels > kFull; }, 60s, kPage);
  }
};

TEST_F(CobroEndToEnd, AliceBrowsesAndBobFollows) {
  const auto [aliceWindow, bobWindow, failure] = StartAliceAndBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5");
  ASSERT_TRUE(failure.empty()) << failure;
  Site site;
  ASSERT_TRUE(site.Ok());

  // alice's documents on (the third cell of her row), both on the tab.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 128 + 2 * 18, 391 + 1 * 20);
  bob.X("xdotool windowactivate --sync " + bobWindow->id);
  Click(bob, kTabX, kTabY);
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, kTabX, kTabY);
  Grab(a, "alice-tab.png");
  Grab(bob, "bob-tab.png");

  TypeAddress(site.Url("/red.html"));
  Box seen = WaitFull(a, "alice-red.png", kRed);
  ASSERT_GT(seen.pixels, kFull) << "no page at alice: " << seen.Text() << " " << site.Log() << "\n"
                                << Tail(a.ClientOutput());
  seen = WaitFull(bob, "bob-red.png", kRed);
  ASSERT_GT(seen.pixels, kFull) << "no page at bob: " << seen.Text() << " " << site.Log();

  // Her click on the link: the next page at both.
  Click(a, (kPage.left + kPage.right) / 2, (kPage.top + kPage.bottom) / 2);
  seen = WaitFull(a, "alice-green.png", kGreen);
  ASSERT_GT(seen.pixels, kFull) << "the link did not open at alice: " << seen.Text();
  seen = WaitFull(bob, "bob-green.png", kGreen);
  ASSERT_GT(seen.pixels, kFull) << "bob did not follow: " << seen.Text() << " " << site.Log();

  // Each page once per host: bob's page, moved by alice's records, sent
  // nothing back for alice to load again.
  for (const char* path : {"/red.html", "/green.html"}) {
    EXPECT_EQ(site.Requests(path, kServerAddress), 1) << path << ": " << site.Log();
    EXPECT_EQ(site.Requests(path, kClientAddress), 1) << path << ": " << site.Log();
  }

  // A second address: a new tab, selected, at bob.
  TypeAddress(site.Url("/blue.html"));
  seen = WaitFull(bob, "bob-blue.png", kBlue);
  ASSERT_GT(seen.pixels, kFull) << "no second page at bob: " << seen.Text();
  EXPECT_EQ(site.Requests("/blue.html", kClientAddress), 1) << site.Log();
  EXPECT_EQ(site.Requests("/green.html", kClientAddress), 1) << site.Log();
  Grab(a, "alice-blue.png");
}

}  // namespace
