#include "diz/store/CServerVoteStore.h"

#include "diz/store/StoreTransaction.h"

namespace {

// Texts of the database as UTF-8.
std::string text(CAdoRecordSet& rs, const char* name) {
  std::string out;
  rs.GetFieldString(name, out);
  return AdoAnsiToUtf8(out);
}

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

std::optional<std::vector<VoteInfo>> CServerVoteStore::readVotes(const std::string& where,
                                                                 const std::vector<AdoValue>& params) {
  if (!m_database.m_db) return std::nullopt;
  std::vector<VoteInfo> votes;
  {
    CAdoRecordSet rs(m_database.m_db.get());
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
    CAdoRecordSet rs(m_database.m_db.get());
    if (!rs.Open("SELECT id, voteID, votename, votevalue FROM t_vote_slave WHERE voteID = ? ORDER BY id",
                 {utf8Value(v.id)}))
      return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext())
      v.options.push_back({text(rs, "id"), text(rs, "voteID"), text(rs, "votename"), text(rs, "votevalue")});
  }
  return votes;
}

std::optional<std::vector<VoteInfo>> CServerVoteStore::ListVotes(int32_t roomId, bool openOnly) {
  std::lock_guard lock(m_database.m_dbLock);
  return readVotes(openOnly ? "roomID = ? AND (status = '1' OR status = '2')" : "roomID = ?",
                   {utf8Value(std::to_string(roomId))});
}

std::optional<std::vector<VoteInfo>> CServerVoteStore::ReadVote(const std::string& voteId) {
  std::lock_guard lock(m_database.m_dbLock);
  return readVotes("voteID = ?", {AdoValue::I4(leadingNumber(voteId))});
}

std::optional<std::string> CServerVoteStore::insertWithKey(const std::string& sql,
                                                           const std::vector<AdoValue>& params,
                                                           const char* keyName) {
  CAdoConnection& db = *m_database.m_db;
  StoreTransaction tx(db);
  if (!db.Execute(sql, params)) return std::nullopt;
  CAdoRecordSet rs(&db);
  if (!rs.Open(std::string("select @@IDENTITY   AS ") + keyName) || rs.IsEOF()) return std::nullopt;
  std::string key = text(rs, keyName);
  rs.Close();
  if (!tx.Commit()) return std::nullopt;
  return key;
}

std::optional<VoteInfo> CServerVoteStore::SaveVote(const VoteInfo& vote) {
  std::lock_guard lock(m_database.m_dbLock);
  if (!m_database.m_db) return std::nullopt;
  CAdoConnection& db = *m_database.m_db;
  VoteInfo saved = vote;
  saved.options.clear();
  const std::vector<AdoValue> values = {utf8Value(vote.status),  utf8Value(vote.spanTime),
                                        utf8Value(vote.roomID),  utf8Value(vote.MSG),
                                        utf8Value(vote.isMulti), utf8Value(vote.isSinged)};
  if (vote.id == "-1") {
    auto key = insertWithKey(
        "INSERT INTO t_vote_main (status, spanTime, roomID, msg, isMulti, isSinged) VALUES (?, ?, ?, ?, ?, "
        "?)",
        values, "voteID");
    if (!key) return std::nullopt;
    saved.id = *key;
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
  if (!db.Execute("DELETE FROM t_vote_slave WHERE voteID = ?", {utf8Value(saved.id)})) return std::nullopt;
  for (const VoteOption& option : vote.options) {
    auto key = insertWithKey("INSERT INTO t_vote_slave (voteID, votename, votevalue) VALUES (?, ?, ?)",
                             {utf8Value(saved.id), utf8Value(option.name), utf8Value(option.value)}, "id");
    if (!key) return std::nullopt;
    saved.options.push_back({*key, saved.id, option.name, option.value});
  }
  return saved;
}

void CServerVoteStore::DeleteVote(const std::string& voteId) {
  std::lock_guard lock(m_database.m_dbLock);
  if (!m_database.m_db) return;
  CAdoConnection& db = *m_database.m_db;
  if (db.Execute("DELETE FROM t_vote_main WHERE voteID = ?", {AdoValue::I4(leadingNumber(voteId))}))
    db.Execute("DELETE FROM t_vote_slave WHERE voteID = ?", {utf8Value(voteId)});
}

VoteStore::Ballot CServerVoteStore::SaveBallot(const std::string& voteId, const std::string& userName,
                                               const std::vector<std::string>& optionIds) {
  std::lock_guard lock(m_database.m_dbLock);
  if (!m_database.m_db) return Ballot::Failed;
  CAdoConnection& db = *m_database.m_db;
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
  std::lock_guard lock(m_database.m_dbLock);
  auto votes = readVotes("voteID = ?", {AdoValue::I4(leadingNumber(voteId))});
  if (!votes) return std::nullopt;
  std::vector<VoteResult> results;
  for (const VoteInfo& v : *votes) {
    VoteResult r{v.id, v.status, v.spanTime, v.roomID, v.MSG, v.isMulti, v.isSinged, {}};
    for (const VoteOption& o : v.options) {
      VoteOptionResult option{o.id, o.voteID, o.name, o.value, {}};
      CAdoRecordSet rs(m_database.m_db.get());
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
