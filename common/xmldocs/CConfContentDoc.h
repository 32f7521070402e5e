// The room content document (root "ConfContent"): the request for a room's
// settings and agenda, the server's answer and the chairman's change.
#pragma once

#include <string>
#include <string_view>

#include "common/xmldocs/CXmlMessageDoc.h"

// The twelve texts of a ConfContentNode, in the order they are written (UTF-8).
struct ConfContentFields {
  std::string roomName, content, isPW, roomPW, type, limitVideo, limitFile, beginTime, endTime, attendNum,
      roomDeptID, roomDeptShow;
  bool operator==(const ConfContentFields&) const = default;
};

class CConfContentDoc : public CXmlMessageDoc {
 public:
  // An empty document with the root "ConfContent" already added.
  CConfContentDoc();

  // A request: roomName and content only; the root is current again after it.
  void AddContentNode(std::string_view roomName, std::string_view content);
  // An answer or a change: all twelve attributes.
  void AddRoomNode(const ConfContentFields& f);

  // Reads every ConfContentNode under the root of the code page 936 text into
  // `out` (an absent attribute gives an empty text; with several elements the
  // last one wins; with none `out` keeps its values).
  static void ParseRoomNode(std::string_view text, ConfContentFields& out);
};
