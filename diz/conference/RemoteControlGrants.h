// Who may drive whose desktop. A member's remote-control request (59,
// phase 0) to a sharer is kept as pending there; only a pending requester
// gets the sharer's answer (phases 1-3), and a grant makes the requester the
// sharer's one controller. Only that controller's remote input (65) reaches
// the sharer. The control ends with a phase 4 from either of the two, with
// the sharer's last screen viewer gone (kind 74) and with either member's
// session or stay in the room.
//
// Names are as on the wire (GBK). The lock is a leaf: it is taken under the
// frame's session lock and under the media relays' locks, and nothing is
// called while it is held.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "sys/Mutex.h"

class RemoteControlGrants {
 public:
  // Phase 0 from `requester` to `sharer`.
  void Requested(const std::string& sharer, const std::string& requester);

  enum class Answer : uint8_t {
    Forward,        // the requester was pending; it is no longer
    NotPending,     // no such request is pending
    OtherControls,  // a grant while another member controls the sharer
  };
  // Phase 1 (grant), 2 or 3 (refusals) from `sharer` to `requester`.
  Answer Answered(const std::string& sharer, const std::string& requester, uint8_t phase);

  // Phase 4 from `sender` for the pair (`requester` at 8, `sharer` at 44):
  // true, and the pair's request or grant ends, when `sender` is one of the
  // two and the pair has one.
  bool Ended(const std::string& sender, const std::string& requester, const std::string& sharer);

  // True while `controller` holds the grant of `sharer`.
  bool MayInput(const std::string& controller, const std::string& sharer);
  std::string ControllerOf(const std::string& sharer);

  // The sharer's screen has no viewers left.
  void ScreenReleased(const std::string& sharer);
  // `name` left the room or its session ended: as sharer, requester and controller.
  void MemberLeft(const std::string& name);

 private:
  struct Sharer {
    std::set<std::string> pending;
    std::string controller;
  };
  void tidy(const std::string& sharer) REQUIRES(m_lock);

  sys::Mutex m_lock;
  std::map<std::string, Sharer> m_bySharer GUARDED_BY(m_lock);
};
