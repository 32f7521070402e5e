// The votes of the rooms in the server's database: t_vote_main (votes),
// t_vote_slave (options), t_vote_main_user (who voted) and
// t_vote_slave_user (the options chosen). Parameterised statements on the
// database's one connection, under its lock; inserts and their key reads
// in a transaction.
#pragma once

#include "diz/conference/ServerStore.h"
#include "diz/database/CServerDatabase.h"

class CServerVoteStore : public VoteStore {
 public:
  explicit CServerVoteStore(CServerDatabase& database) : m_database(database) {}

  std::optional<std::vector<VoteInfo>> ListVotes(int32_t roomId, bool openOnly) override;
  std::optional<std::vector<VoteInfo>> ReadVote(const std::string& voteId) override;
  std::optional<VoteInfo> SaveVote(const VoteInfo& vote) override;
  void DeleteVote(const std::string& voteId) override;
  Ballot SaveBallot(const std::string& voteId, const std::string& userName,
                    const std::vector<std::string>& optionIds) override;
  std::optional<std::vector<VoteResult>> ReadResult(const std::string& voteId) override;

 private:
  // The votes the condition selects, with their options.
  static std::optional<std::vector<VoteInfo>> readVotes(CAdoConnection& db, const std::string& where,
                                                        const std::vector<AdoValue>& params);

  CServerDatabase& m_database;
};
