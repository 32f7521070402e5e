#include "diz/store/CServerVoteStore.h"

#include <algorithm>

#include "diz/database/RowReaders.h"
#include "diz/database/StoreTransaction.h"

namespace {

using Access = CServerDatabase::Access;

std::string text(const CAdoRecordSet& rs, const char* name) { return rows::Text(rs, name); }

AdoValue utf8Value(const std::string& utf8) { return AdoValue::Text(utf8); }

// The number formed by the leading decimal digits (0 when there are none).
int32_t leadingNumber(const std::string& t) {
  int64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<std::vector<VoteInfo>> CServerVoteStore::readVotes(CAdoConnection& db, const std::string& where,
                                                                 const std::vector<AdoValue>& params) {
  std::vector<VoteInfo> votes;
  {
    CAdoRecordSet rs(&db);
    if (!rs.Open("SELECT voteID, status, spanTime, roomID, msg, isMulti, isSinged FROM t_vote_main WHERE " +
                     where + " ORDER BY voteID",
                 params))
      return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      VoteInfo v;
      v.id = text(rs, "voteID");
      v.status = text(rs, "status");
      v.spanTime = text(rs, "spanTime");
      v.roomID = text(rs, "roomID");
      v.MSG = text(rs, "msg");
      v.isMulti = text(rs, "isMulti");
      v.isSinged = text(rs, "isSinged");
      votes.push_back(std::move(v));
    }
  }
  for (VoteInfo& v : votes) {
    CAdoRecordSet rs(&db);
    if (!rs.Open("SELECT id, voteID, votename, votevalue FROM t_vote_slave WHERE voteID = ? ORDER BY id",
                 {utf8Value(v.id)}))
      return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext())
      v.options.push_back({text(rs, "id"), text(rs, "voteID"), text(rs, "votename"), text(rs, "votevalue")});
  }
  return votes;
}

std::optional<std::vector<VoteInfo>> CServerVoteStore::ListVotes(int32_t roomId, bool openOnly) {
  Access db(m_database);
  if (!db) return std::nullopt;
  return readVotes(*db, openOnly ? "roomID = ? AND (status = '1' OR status = '2')" : "roomID = ?",
                   {utf8Value(std::to_string(roomId))});
}

std::optional<std::vector<VoteInfo>> CServerVoteStore::ReadVote(const std::string& voteId) {
  Access db(m_database);
  if (!db) return std::nullopt;
  return readVotes(*db, "voteID = ?", {AdoValue::I4(leadingNumber(voteId))});
}

std::optional<VoteInfo> CServerVoteStore::SaveVote(const VoteInfo& vote) {
  Access access(m_database);
  if (!access) return std::nullopt;
  CAdoConnection& db = *access;
  VoteInfo saved = vote;
  saved.options.clear();
  const std::vector<AdoValue> values = {utf8Value(vote.status),  utf8Value(vote.spanTime),
                                        utf8Value(vote.roomID),  utf8Value(vote.MSG),
                                        utf8Value(vote.isMulti), utf8Value(vote.isSinged)};
  if (vote.id == "-1") {
    auto key = InsertWithKey(
        db,
        "INSERT INTO t_vote_main (status, spanTime, roomID, msg, isMulti, isSinged) VALUES (?, ?, ?, ?, ?, "
        "?)",
        values, "voteID");
    if (!key) return std::nullopt;
    saved.id = std::to_string(*key);
    saved.status = std::string(1, '0');  // a new vote is answered as not yet published
  } else {
    std::vector<AdoValue> update = values;
    update.push_back(AdoValue::I4(leadingNumber(vote.id)));
    if (!db.Execute(
            "UPDATE t_vote_main SET status = ?, spanTime = ?, roomID = ?, msg = ?, isMulti = ?, isSinged = ? "
            "WHERE voteID = ?",
            update))
      return std::nullopt;
  }
  // Publishing and ending send the vote back whole, its options without
  // their keys: the same options in the same order keep their rows, and
  // with them the ballots cast for them.
  if (vote.id != "-1") {
    auto stored = readVotes(db, "voteID = ?", {AdoValue::I4(leadingNumber(vote.id))});
    if (!stored) return std::nullopt;
    if (!stored->empty()) {
      const std::vector<VoteOption>& kept = stored->front().options;
      const bool same = std::equal(
          kept.begin(), kept.end(), vote.options.begin(), vote.options.end(),
          [](const VoteOption& a, const VoteOption& b) { return a.name == b.name && a.value == b.value; });
      if (same) {
        saved.options = kept;
        return saved;
      }
    }
  }
  if (!db.Execute("DELETE FROM t_vote_slave WHERE voteID = ?", {utf8Value(saved.id)})) return std::nullopt;
  for (const VoteOption& option : vote.options) {
    auto key = InsertWithKey(db, "INSERT INTO t_vote_slave (voteID, votename, votevalue) VALUES (?, ?, ?)",
                             {utf8Value(saved.id), utf8Value(option.name), utf8Value(option.value)}, "id");
    if (!key) return std::nullopt;
    saved.options.push_back({std::to_string(*key), saved.id, option.name, option.value});
  }
  return saved;
}

void CServerVoteStore::DeleteVote(const std::string& voteId) {
  Access access(m_database);
  if (!access) return;
  CAdoConnection& db = *access;
  if (db.Execute("DELETE FROM t_vote_main WHERE voteID = ?", {AdoValue::I4(leadingNumber(voteId))}))
    db.Execute("DELETE FROM t_vote_slave WHERE voteID = ?", {utf8Value(voteId)});
}

VoteStore::Ballot CServerVoteStore::SaveBallot(const std::string& voteId, const std::string& userName,
                                               const std::vector<std::string>& optionIds) {
  Access access(m_database);
  if (!access) return Ballot::Failed;
  CAdoConnection& db = *access;
  {
    CAdoRecordSet rs(&db);
    if (!rs.Open("SELECT voteID FROM t_vote_main_user WHERE voteID = ? AND username = ?",
                 {utf8Value(voteId), utf8Value(userName)}))
      return Ballot::Failed;
    if (!rs.IsEOF()) return Ballot::AlreadyVoted;
  }
  StoreTransaction tx(db);
  if (!db.Execute("INSERT INTO t_vote_main_user (voteID, username) VALUES (?, ?)",
                  {utf8Value(voteId), utf8Value(userName)}))
    return Ballot::Failed;
  for (const std::string& option : optionIds)
    if (!db.Execute("INSERT INTO t_vote_slave_user (voteID, checkID, username) VALUES (?, ?, ?)",
                    {utf8Value(voteId), utf8Value(option), utf8Value(userName)}))
      return Ballot::Failed;
  return tx.Commit() ? Ballot::Stored : Ballot::Failed;
}

std::optional<std::vector<VoteResult>> CServerVoteStore::ReadResult(const std::string& voteId) {
  Access db(m_database);
  if (!db) return std::nullopt;
  auto votes = readVotes(*db, "voteID = ?", {AdoValue::I4(leadingNumber(voteId))});
  if (!votes) return std::nullopt;
  std::vector<VoteResult> results;
  for (const VoteInfo& v : *votes) {
    VoteResult r{v.id, v.status, v.spanTime, v.roomID, v.MSG, v.isMulti, v.isSinged, {}};
    for (const VoteOption& o : v.options) {
      VoteOptionResult option{o.id, o.voteID, o.name, o.value, {}};
      CAdoRecordSet rs(db.get());
      if (!rs.Open("SELECT username FROM t_vote_slave_user WHERE voteID = ? AND checkID = ?",
                   {utf8Value(v.id), utf8Value(o.id)}))
        return std::nullopt;
      for (; !rs.IsEOF(); rs.MoveNext()) option.usernames.push_back(text(rs, "username"));
      r.options.push_back(std::move(option));
    }
    results.push_back(std::move(r));
  }
  return results;
}
