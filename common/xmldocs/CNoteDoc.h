// The note document (root "Note" with one NoteNode): a member's note of a
// room, which the client asks for and saves and the server stores. Texts
// given to and taken from it are UTF-8; the reader takes the code page 936
// text as it arrives behind byte 76.
#pragma once

#include <string>
#include <string_view>

#include "common/xmldocs/CXmlMessageDoc.h"

struct NoteFields {
  std::string roomID, userName, content;
  bool operator==(const NoteFields&) const = default;
};

class CNoteDoc : public CXmlMessageDoc {
 public:
  CNoteDoc();
  // Appends a NoteNode and leaves it current.
  void AddNoteNode(std::string_view roomID, std::string_view userName, std::string_view content);
  // Reads every NoteNode under the root; the last one wins, and with none
  // `out` keeps its values.
  static void ParseNoteNode(std::string_view text, NoteFields& out);
};
