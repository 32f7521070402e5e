// Votes (control type 58): lists, saves, deletion, ballots and results, in
// the database through the store. Every operation acts in the sender's own
// room: a vote of another room is not listed, changed, voted on or shown.
// The voter is the session's user, whatever name the ballot carries.
#include <cstring>

#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_String.h"

namespace {

namespace VoteCode {
constexpr uint8_t Created = 0;
constexpr uint8_t Delete = 1;
constexpr uint8_t Updated = 2;
constexpr uint8_t List = 3;
constexpr uint8_t Ballot = 4;
constexpr uint8_t BallotStored = 5;
constexpr uint8_t AlreadyVoted = 6;
constexpr uint8_t BallotFailed = 7;
constexpr uint8_t Result = 8;
constexpr uint8_t OpenList = 9;
}  // namespace VoteCode

void sendVoteAnswer(const PeerPtr& connection, uint8_t code, const std::string& wireText = {}) {
  ControlPacket head(ControlType::VoteControl);
  head.p43 = code;
  std::string record(reinterpret_cast<const char*>(&head), sizeof head);
  record += wireText;
  connection->Send(record.data(), record.size());
}

std::string listDocument(const std::vector<VoteInfo>& votes) {
  CVoteDoc doc;
  doc.CreateRoot();
  for (const VoteInfo& v : votes) {
    doc.AddVoteMessage(v.id, v.status, v.spanTime, v.roomID, v.MSG, v.isMulti, v.isSinged);
    for (const VoteOption& o : v.options) doc.AddVoteOption(o.id, o.voteID, o.name, o.value);
    doc.LeaveElement();
  }
  return doc.wireText();
}

}  // namespace

void CMainFrame::onVoteControl(ControlRecord& record) {
  const PeerPtr& connection = record.connection;
  const std::string& userName = record.name;
  const std::string& roomText = record.roomText;
  const ControlPacket& head = record.head();
  // The text from byte 76 up to its NUL (or the end of the record).
  std::string text;
  if (record.size() > sizeof(ControlPacket)) {
    const char* begin = reinterpret_cast<const char*>(record.bytes.data()) + sizeof(ControlPacket);
    text.assign(begin, ::strnlen(begin, record.size() - sizeof(ControlPacket)));
  }
  const std::string room = std::to_string(TextToInt(roomText));

  sys::MutexLock votesLock(m_voteLock);
  VoteStore* votes = dbOpen() ? m_db->Votes() : nullptr;
  if (!votes) {
    if (head.p43 == VoteCode::Ballot) sendVoteAnswer(connection, VoteCode::BallotFailed);
    return;
  }
  // The vote of that id when it belongs to the sender's room.
  auto voteInRoom = [&](const std::string& id) -> std::optional<VoteInfo> {
    auto found = votes->ReadVote(id);
    if (!found || found->empty() || found->front().roomID != room) return std::nullopt;
    return found->front();
  };

  switch (head.p43) {
    case VoteCode::List:
    case VoteCode::OpenList: {
      auto list = votes->ListVotes(TextToInt(roomText), head.p43 == VoteCode::OpenList);
      if (list) sendVoteAnswer(connection, VoteCode::List, listDocument(*list));
      return;
    }
    case VoteCode::Created:
    case VoteCode::Updated: {
      std::vector<VoteInfo> parsed;
      CVoteDoc::ParseVoteOptions(text, parsed);
      if (parsed.empty()) return;
      VoteInfo vote = parsed.front();
      vote.roomID = room;
      const bool create = vote.id == "-1";
      if (!create && !voteInRoom(vote.id)) {
        m_log.Write("丢弃投票保存: 投票%s不属于会议室%s", vote.id, roomText);
        return;
      }
      auto saved = votes->SaveVote(vote);
      if (saved)
        sendVoteAnswer(connection, create ? VoteCode::Created : VoteCode::Updated, listDocument({*saved}));
      return;
    }
    case VoteCode::Delete:
      if (voteInRoom(text)) votes->DeleteVote(text);
      return;
    case VoteCode::Ballot: {
      std::vector<VoteBallot> ballots;
      CVoteDoc::ParseVoteCasts(text, ballots);
      if (ballots.empty()) {
        sendVoteAnswer(connection, VoteCode::BallotFailed);
        return;
      }
      const VoteBallot& ballot = ballots.front();
      auto vote = voteInRoom(ballot.id);
      // Only an open vote takes ballots; a single-choice vote one option,
      // and only options of that vote.
      bool valid = vote && vote->status == "1" && (vote->isMulti == "1" || ballot.choices.size() <= 1);
      std::vector<std::string> chosen;
      for (const VoteChoice& c : ballot.choices) {
        bool known = false;
        if (vote)
          for (const VoteOption& o : vote->options) known = known || o.id == c.id;
        valid = valid && known;
        chosen.push_back(c.id);
      }
      if (!valid) {
        m_log.Write("拒绝投票: 用户%s 投票%s", utf8(userName), ballot.id);
        sendVoteAnswer(connection, VoteCode::BallotFailed);
        return;
      }
      switch (votes->SaveBallot(vote->id, utf8(userName), chosen)) {
        case VoteStore::Ballot::Stored:
          sendVoteAnswer(connection, VoteCode::BallotStored);
          return;
        case VoteStore::Ballot::AlreadyVoted:
          sendVoteAnswer(connection, VoteCode::AlreadyVoted);
          return;
        case VoteStore::Ballot::Failed:
          sendVoteAnswer(connection, VoteCode::BallotFailed);
          return;
      }
      return;
    }
    case VoteCode::Result: {
      auto results = votes->ReadResult(text);
      if (!results) return;
      CVoteDoc doc;
      doc.CreateRoot();
      for (const VoteResult& r : *results) {
        if (r.roomID != room) continue;  // another room's vote shows as none
        doc.AddVoteMessage(r.id, r.status, r.spanTime, r.roomID, r.MSG, r.isMulti, r.isSinged);
        for (const VoteOptionResult& o : r.options)
          doc.AddVoteNodeWithUsers(o.id, o.voteID, o.name, o.value, o.usernames);
        doc.LeaveElement();
      }
      sendVoteAnswer(connection, VoteCode::Result, doc.wireText());
      return;
    }
    default:
      return;
  }
}
