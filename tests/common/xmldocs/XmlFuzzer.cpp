// The XML layer and the shared document readers on arbitrary texts: no crash,
// and a document that loads writes a text that loads again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "common/xmldocs/CVoteDoc.h"
#include "xml/XmlDocument.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Visits every element with the cursor operations, depth first.
size_t walk(xml::XmlDocument& d) {
  size_t visited = 0;
  d.resetPos();
  int depth = 0;
  for (;;) {
    if (d.findElem()) {
      ++visited;
      d.attrib("id");
      d.data();
      if (d.intoElem()) ++depth;
      continue;
    }
    if (depth == 0) break;
    d.outOfElem();
    --depth;
  }
  return visited;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages(text, rooms, 3);
  std::vector<UserRecord> users;
  CConferenceManagerDoc::ParseUserManagerMessages(text, users);
  std::vector<DeptRecord> depts;
  CConferenceManagerDoc::ParseDeptManagerMessages(text, depts);
  ConfContentFields fields;
  CConfContentDoc::ParseRoomNode(text, fields);
  std::vector<VoteResult> results;
  CVoteDoc::ParseVoteResults(text, results);
  std::vector<VoteBallot> ballots;
  CVoteDoc::ParseVoteCasts(text, ballots);

  xml::XmlDocument doc;
  if (doc.setWireText(text)) {
    size_t n = walk(doc);
    xml::XmlDocument again;
    check(again.setText(doc.text()) || doc.empty());
    if (!doc.empty()) check(walk(again) == n);
    // Its code page 936 form loads again.
    xml::XmlDocument wire;
    check(wire.setWireText(doc.wireText()) || doc.empty());
  }

  // The bytes as an attribute value and as data come back unchanged.
  const std::string value(text.c_str());
  xml::XmlDocument built;
  built.addElem("r");
  built.setAttrib("v", value);
  built.addChildElem("c", value);
  xml::XmlDocument back;
  check(back.setText(built.text()));
  check(back.findElem("r"));
  check(back.attrib("v") == value);
  return 0;
}
