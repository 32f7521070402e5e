// The vote dialogs' link to the conference core: the vote list and the
// results the dispatcher keeps, and the vote records (58) the dialogs send.
// Any thread; the lists are copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/xmldocs/CVoteDoc.h"

class ConferenceCore;

class VoteRequests {
 public:
  explicit VoteRequests(ConferenceCore& core) : m_core(core) {}

  std::vector<VoteInfo> Votes() const;
  std::vector<VoteResult> Results() const;
  // The list and its changed mark, cleared by the same read, so that a reply
  // that comes meanwhile is never lost between the two.
  std::vector<VoteInfo> TakeVotes(bool& changed);
  // The results list emptied (before a result is asked for).
  void ClearResults();
  // The first vote of that id leaves the list at once.
  void RemoveVote(const std::string& id);
  int Room() const;
  std::string OwnName() const;

  // A document (0, 2, 4: code page 936) or a vote's id (1, 8) and its NUL;
  // false when nothing went (no connection, or too long for the buffer).
  bool SendText(uint8_t sub, const std::string& text);
  // A list request (3, 9) with the room at byte 42.
  bool SendList(uint8_t sub);
  // Whether a request of that text fits the control buffer.
  static bool Fits(const std::string& text);

 private:
  ConferenceCore& m_core;
};
