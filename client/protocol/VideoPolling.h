// The chairman's video polling: a group of members whose videos take turns
// in a few windows (the slots). Every step moves all slots on to the next
// members of the group, skipping members who left; the first group of a
// selection fills the slots from the first member. The windows themselves
// are reached through PollingWindows, which the window (or a test) gives.
#pragma once

#include <string>
#include <vector>

class PollingWindows {
 public:
  virtual ~PollingWindows() = default;
  // The member is in the meeting.
  virtual bool IsPresent(const std::string& user) = 0;
  // How many windows show the member's video now.
  virtual int WindowsShowing(const std::string& user) = 0;
  virtual void UnsubscribeVideo(const std::string& user) = 0;
  // The window shows the member's video under its name, and the member's
  // client is told to send its camera.
  virtual void Show(int window, const std::string& user) = 0;
  // The window's video shows the member's subtitle.
  virtual void MarkSubtitle(int window, const std::string& user) = 0;
};

class VideoPolling {
 public:
  // The polled members (kept sorted, each once) and the slots' windows; the
  // slots show nobody yet.
  void Start(std::vector<std::string> members, std::vector<int> windows);
  void Stop();
  bool Running() const { return !m_slots.empty(); }

  // One step. Nothing with fewer than two members; a step ends early once
  // it missed (members x slots) members who left.
  void ShowNextGroup(PollingWindows& windows, bool subtitles);
  // The first group of a selection: slot k shows member k (cyclic).
  void ShowFirstGroup(PollingWindows& windows, bool subtitles);

  struct Slot {
    int window = 0;
    int position = -1;  // in the members; -1 before the first step
    std::string user;
  };
  const std::vector<Slot>& Slots() const { return m_slots; }
  const std::vector<std::string>& Members() const { return m_members; }

 private:
  void show(PollingWindows& windows, Slot& slot, int position, bool subtitles);
  int next(int position) const;

  std::vector<std::string> m_members;
  std::vector<Slot> m_slots;
};
