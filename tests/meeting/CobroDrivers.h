// What the co-browsing tests of two hosts share: the pages the test serves
// (distinct full-page colours on host A's veth address, each request
// counted by path and host), the places of the co-browsing tab, its
// address box and its page area, and the address typed as a user types it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "MeetingScreens.h"
#include "support/HttpTestServer.h"

namespace cobrodrivers {

using meetinghosts::Host;
using meetinghosts::kServerAddress;
using meetingscreens::Match;
using meetingscreens::Region;

// The co-browsing tab, the address box of its frame; the page area below
// the frame's bars.
constexpr int kCobroTabX = 480, kCobroTabY = 54;
constexpr int kAddressX = 370, kAddressY = 82;
constexpr Region kPage{300, 200, 1500, 700};
constexpr int kFull = 200000;  // pixels of a page filled with its colour

inline const Match kPageRed = [](int r, int g, int b) { return r > 180 && g < 40 && b < 40; };
inline const Match kPageGreen = [](int r, int g, int b) { return g > 180 && r < 40 && b < 40; };
inline const Match kPageBlue = [](int r, int g, int b) { return b > 180 && r < 40 && g < 40; };

// The pages, and who asked for which: /red.html is one link to
// /green.html over the whole page; /green.html and /blue.html are plain.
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

// Types the address into the address box of the frame on the host's
// screen and presses Return (the window showing the frame active).
inline void TypeAddress(const Host& host, const std::string& url) {
  host.X("xdotool mousemove " + std::to_string(kAddressX) + " " + std::to_string(kAddressY) + " click 1");
  host.X("xdotool key --delay 60 ctrl+a BackSpace");
  host.X("xdotool type --delay 30 '" + url + "'");
  host.X("xdotool key Return");
}

// A click on the middle of the page area: on /red.html, its link.
inline void ClickPage(const Host& host) {
  host.X("xdotool mousemove " + std::to_string((kPage.left + kPage.right) / 2) + " " +
         std::to_string((kPage.top + kPage.bottom) / 2) + " click 1");
}

// The screenshot shows a page of the colour over the page area.
inline bool ShowsPage(const std::string& png, const Match& colour) {
  return meetingscreens::BoxOf(png, colour, kPage).pixels > kFull;
}

}  // namespace cobrodrivers
