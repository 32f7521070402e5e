#include "client/votes/VoteRequests.h"

#include <algorithm>

#include "client/core/ConferenceCore.h"
#include "client/votes/VoteRules.h"
#include "common/records/ProtocolRecords.h"

std::vector<VoteInfo> VoteRequests::Votes() const { return m_core.State().Lists().votes; }
std::vector<VoteResult> VoteRequests::Results() const { return m_core.State().Lists().voteResults; }

std::vector<VoteInfo> VoteRequests::TakeVotes(bool& changed) {
  std::vector<VoteInfo> list;
  m_core.State().UpdateLists([&](AdminLists& l) {
    list = l.votes;
    changed = l.votesChanged;
    l.votesChanged = false;
  });
  return list;
}

void VoteRequests::ClearResults() {
  m_core.State().UpdateLists([](AdminLists& l) { l.voteResults.clear(); });
}

void VoteRequests::RemoveVote(const std::string& id) {
  m_core.State().UpdateLists([&](AdminLists& l) {
    auto it = std::find_if(l.votes.begin(), l.votes.end(), [&](const VoteInfo& v) { return v.id == id; });
    if (it != l.votes.end()) l.votes.erase(it);
  });
}

int VoteRequests::Room() const { return m_core.State().Room(); }
std::string VoteRequests::OwnName() const { return m_core.State().UserName(); }

bool VoteRequests::Fits(const std::string& text) {
  return sizeof(ControlPacket) + text.size() + 1 <= votes::kMaxRequestBytes;
}

bool VoteRequests::SendText(uint8_t sub, const std::string& text) {
  if (!Fits(text)) return false;
  ControlPacket head(ControlType::VoteControl);
  head.p43 = sub;
  return m_core.SendRecord(ConferenceCore::Link::Control, WithText(head, text));
}

bool VoteRequests::SendList(uint8_t sub) {
  ControlPacket head(ControlType::VoteControl);
  head.room = static_cast<uint8_t>(Room());
  head.p43 = sub;
  return m_core.SendRecord(ConferenceCore::Link::Control, Bytes(head));
}
