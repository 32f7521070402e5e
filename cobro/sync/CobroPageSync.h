// The sharing state of one browser page and the rules that use it: when a
// completed navigation goes to the room, and what sets and clears the flag
// that says the local user acted on the page. It is fed the page's events
// and answers with the record to send; the two 10-second timers are kept as
// deadlines on a clock the owner can set, and run out as if they fired at
// their time (both are one-shot).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CobroPageSync {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kTimerMs{10000};

  // A page the local user made carries the frame's name and starts with the
  // flag set; one made for a received record has an empty name and a clear
  // flag. Without a clock the steady clock counts.
  CobroPageSync(int32_t pageId, std::string senderName, bool userInitiated, Clock clock = {});

  // The browser is about to navigate the page (never refused).
  void NavigationBegan();
  // A navigation completed with the page's top-level location: the record to
  // send, or nothing. A record that would pass its limit is not sent, and the
  // state moves as if it had gone (as it does without a host callback).
  std::optional<std::vector<uint8_t>> NavigationCompleted(std::string_view location);
  // A left-button press in the page's content.
  void Clicked();
  // Back, forward, home or a favourite on this page.
  void UserCommand();
  // The page asks for a pop-up: allowed only while the flag is set, which
  // the request clears either way.
  bool NewWindowRequested();

  int32_t PageId() const { return m_pageId; }
  const std::string& SenderName() const { return m_senderName; }
  const std::string& LastSentUrl() const { return m_lastSentUrl; }
  bool UserInitiated();
  bool NavigationBeganFlag();
  bool ClickTimerRunning();
  // Whether the last completed navigation was one not sent for its length.
  bool LastTooLong() const { return m_lastTooLong; }

 private:
  std::chrono::steady_clock::time_point now() const;
  // Lets the timers whose time has come fire.
  void settle();

  int32_t m_pageId;
  std::string m_senderName;
  std::string m_lastSentUrl;
  bool m_userInitiated;
  bool m_navigationBegan = true;
  bool m_lastTooLong = false;
  Clock m_clock;
  // Timer 1 clears the flag, timer 2 the navigation-began flag.
  std::optional<std::chrono::steady_clock::time_point> m_clickTimer, m_navigationTimer;
};
