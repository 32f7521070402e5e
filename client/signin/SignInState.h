// The meeting's sign-in as the chairman's client runs it: whether one runs,
// its time limit and manner, the seconds counted, the content given, the
// live record with its signers, the members asked and when, and the mark
// the live list polls. It reaches the meeting only through SignInLink.
// Window thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/xmldocs/CSignDoc.h"

// What the sign-in needs of the meeting; every call on the window thread.
class SignInLink {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~SignInLink() = default;
  virtual std::string OwnName() = 0;
  virtual int Room() = 0;
  // The users of the user list, in list order.
  virtual std::vector<std::string> Users() = 0;
  // A sign-in notice (95): to the room when `name` is empty, else to that
  // user.
  virtual void SendNotice(const std::string& name) = 0;
  // The finished sign-in's text (code page 936) to be stored (72/25).
  virtual void SendRecord(const std::string& wireText) = 0;
  // The count-down's timer (1273, every second) on and off.
  virtual void StartCountTimer() = 0;
  virtual void StopCountTimer() = 0;
  // The sign-in ended: the user is told and the history asked for again.
  virtual void SignInEnded() = 0;
  virtual Clock::time_point Now() { return Clock::now(); }
};

class SignInState {
 public:
  static constexpr int kNoLimit = -1;
  // Notices to one member at most this often.
  static constexpr std::chrono::milliseconds kNoticeInterval{2999};
  // The sign-in text with its header and NUL fits the control buffer.
  static constexpr size_t kMaxRecordBytes = 200'000;

  explicit SignInState(SignInLink& link) : m_link(link) {}

  // Starts a sign-in: the manner, the content (kept when empty) and the
  // time limit, or none to keep the last.
  void Start(bool automatic, const std::string& content, std::optional<int> timeLimit);
  // Resets and starts the live record with the chairman, then signs the
  // users (automatic) or asks the room.
  void SendSignInStart();
  // The timer's second; the last one ends the sign-in.
  void Tick();
  // Ends the sign-in and stores it.
  void EndSignIn();
  // Ended from the start page's button: the defaults again and the mark set.
  void EndByHand();
  // The start page saw the count-down's end: the live record stops.
  void CountdownEnded();
  // The live record's text to the server; false when it does not fit.
  bool SendSignInRecord();
  // Asks one member, unless asked less than kNoticeInterval ago.
  void SendSignInNotice(const std::string& name);
  // A member's answer (any time, also after the end).
  void AddSigner(const std::string& name);
  // A member arrived: signed or asked while a sign-in runs.
  void MemberArrived(const std::string& name);

  // The live list's mark: set by every change of the live record.
  bool TakeChanged();
  void SetChanged() { m_changed = true; }

  bool Running() const { return m_running == 1; }
  int TimeLimit() const { return m_timeLimit; }
  bool Automatic() const { return m_automatic == 1; }
  int Elapsed() const { return m_elapsed; }
  const std::string& ContentCopy() const { return m_contentCopy; }
  const CSignRecord& Live() const { return m_live; }

  // The count-down's hours, minutes and seconds for `seconds` left.
  struct Countdown {
    std::string hours, minutes, seconds;
    bool operator==(const Countdown&) const = default;
  };
  static Countdown CountdownOf(int seconds);
  // What the count-down shows now: the time left of a limited sign-in, the
  // limit's start value otherwise.
  Countdown Shown() const;

 private:
  void idleDefaults();

  SignInLink& m_link;
  int m_running = -1;
  int m_timeLimit = 60;
  int m_automatic = 1;
  int m_elapsed = 0;
  std::string m_contentCopy;
  CSignRecord m_live;
  std::map<std::string, SignInLink::Clock::time_point> m_asked;
  bool m_changed = false;
};
