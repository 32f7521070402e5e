// The vote document (root "Vote") and its records: vote definitions, ballots
// and results travel behind VoteControl records; both programs build and read
// them with this class.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"

// Every text is UTF-8 in memory.
struct VoteOption {
  std::string id = "-1", voteID = "-1", name, value;
  bool operator==(const VoteOption&) const = default;
};
struct VoteOptionResult {
  std::string id = "-1", voteID = "-1", name, value;
  std::vector<std::string> usernames;
  bool operator==(const VoteOptionResult&) const = default;
};
struct VoteChoice {
  std::string id, voteID, username;
  bool operator==(const VoteChoice&) const = default;
};
struct VoteInfo {
  std::string id = "-1", status = "0", spanTime, roomID, MSG, isMulti, isSinged;
  std::vector<VoteOption> options;
  bool operator==(const VoteInfo&) const = default;
};
struct VoteResult {
  std::string id = "-1", status = "0", spanTime, roomID, MSG, isMulti, isSinged;
  std::vector<VoteOptionResult> options;
  bool operator==(const VoteResult&) const = default;
};
struct VoteBallot {
  std::string id = "-1", status = "0", spanTime, roomID, MSG, isMulti, isSinged, username;
  std::vector<VoteChoice> choices;
  bool operator==(const VoteBallot&) const = default;
};

class CVoteDoc : public CXmlMessageDoc {
 public:
  void CreateRoot();
  // Adds a VoteMessage and enters it, so that the voteNode elements added
  // next become its children; LeaveElement returns to the root.
  void AddVoteMessage(std::string_view id, std::string_view status, std::string_view spanTime,
                      std::string_view roomID, std::string_view MSG, std::string_view isMulti,
                      std::string_view isSinged);
  void AddBallotMessage(std::string_view id, std::string_view status, std::string_view spanTime,
                        std::string_view roomID, std::string_view MSG, std::string_view isMulti,
                        std::string_view isSinged, std::string_view username);
  // Each adds one voteNode to the current VoteMessage and returns to it.
  void AddVoteOption(std::string_view id, std::string_view voteID, std::string_view name,
                     std::string_view value);
  void AddVoteChoice(std::string_view id, std::string_view voteID, std::string_view username);
  void AddVoteNodeWithUsers(std::string_view id, std::string_view voteID, std::string_view name,
                            std::string_view value, const std::vector<std::string>& usernames);

  // Readers of a code page 936 text: one record per VoteMessage under the
  // root, appended to the list.
  static void ParseVoteOptions(std::string_view text, std::vector<VoteInfo>& out);
  static void ParseVoteResults(std::string_view text, std::vector<VoteResult>& out);
  static void ParseVoteCasts(std::string_view text, std::vector<VoteBallot>& out);
};
