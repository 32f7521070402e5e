#include "common/xmldocs/CVoteDoc.h"

#include "common/xmldocs/XmlRecordReader.h"

void CVoteDoc::CreateRoot() { createRoot("Vote"); }

void CVoteDoc::AddVoteMessage(std::string_view id, std::string_view status, std::string_view spanTime,
                              std::string_view roomID, std::string_view MSG, std::string_view isMulti,
                              std::string_view isSinged) {
  addElement("VoteMessage", {{"id", id},
                             {"status", status},
                             {"spanTime", spanTime},
                             {"roomID", roomID},
                             {"MSG", MSG},
                             {"isMulti", isMulti},
                             {"isSinged", isSinged}});
}

void CVoteDoc::AddBallotMessage(std::string_view id, std::string_view status, std::string_view spanTime,
                                std::string_view roomID, std::string_view MSG, std::string_view isMulti,
                                std::string_view isSinged, std::string_view username) {
  addElement("VoteMessage", {{"id", id},
                             {"status", status},
                             {"spanTime", spanTime},
                             {"roomID", roomID},
                             {"MSG", MSG},
                             {"isMulti", isMulti},
                             {"isSinged", isSinged},
                             {"username", username}});
}

void CVoteDoc::AddVoteOption(std::string_view id, std::string_view voteID, std::string_view name,
                             std::string_view value) {
  addLeaf("voteNode", {{"id", id}, {"voteID", voteID}, {"name", name}, {"value", value}});
}

void CVoteDoc::AddVoteChoice(std::string_view id, std::string_view voteID, std::string_view username) {
  addLeaf("voteNode", {{"id", id}, {"voteID", voteID}, {"username", username}});
}

void CVoteDoc::AddVoteNodeWithUsers(std::string_view id, std::string_view voteID, std::string_view name,
                                    std::string_view value, const std::vector<std::string>& usernames) {
  addElement("voteNode", {{"id", id}, {"voteID", voteID}, {"name", name}, {"value", value}});
  for (const std::string& u : usernames) addLeaf("userNode", {{"username", u}});
  LeaveElement();
}

namespace {
// The seven texts of a VoteMessage, in the order the readers take them.
template <class R>
void readHead(XmlRecordReader& reader, R& r) {
  reader.read({{"id", &r.id},
               {"MSG", &r.MSG},
               {"isMulti", &r.isMulti},
               {"isSinged", &r.isSinged},
               {"status", &r.status},
               {"roomID", &r.roomID},
               {"spanTime", &r.spanTime}});
}
// The four texts of an option-form or result-form voteNode (the current child).
template <class O>
O readOption(const xml::XmlDocument& doc) {
  O o;
  o.id = doc.childAttrib("id");
  o.voteID = doc.childAttrib("voteID");
  o.name = doc.childAttrib("name");
  o.value = doc.childAttrib("value");
  return o;
}
// One record per VoteMessage under the root: its seven texts, then `nodes`
// reads the voteNode children (the VoteMessage is the current element).
template <class R, class Nodes>
void readVotes(std::string_view text, std::vector<R>& out, Nodes nodes) {
  XmlRecordReader reader(text);
  while (reader.next("VoteMessage")) {
    R r;
    readHead(reader, r);
    nodes(reader.doc(), r);
    out.push_back(std::move(r));
  }
}
}  // namespace

void CVoteDoc::ParseVoteOptions(std::string_view text, std::vector<VoteInfo>& out) {
  readVotes(text, out, [](xml::XmlDocument& doc, VoteInfo& v) {
    while (doc.findChildElem("voteNode")) v.options.push_back(readOption<VoteOption>(doc));
  });
}

void CVoteDoc::ParseVoteResults(std::string_view text, std::vector<VoteResult>& out) {
  readVotes(text, out, [](xml::XmlDocument& doc, VoteResult& v) {
    while (doc.findChildElem("voteNode")) {
      VoteOptionResult o = readOption<VoteOptionResult>(doc);
      doc.intoElem();
      while (doc.findChildElem("userNode")) o.usernames.push_back(doc.childAttrib("username"));
      doc.outOfElem();
      v.options.push_back(std::move(o));
    }
  });
}

void CVoteDoc::ParseVoteCasts(std::string_view text, std::vector<VoteBallot>& out) {
  readVotes(text, out, [](xml::XmlDocument& doc, VoteBallot& b) {
    b.username = doc.attrib("username");
    while (doc.findChildElem("voteNode"))
      b.choices.push_back({doc.childAttrib("id"), doc.childAttrib("voteID"), doc.childAttrib("username")});
  });
}
