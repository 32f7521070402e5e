#include "common/xmldocs/CNoteDoc.h"

#include "common/xmldocs/XmlRecordReader.h"

CNoteDoc::CNoteDoc() { createRoot("Note"); }

void CNoteDoc::AddNoteNode(std::string_view roomID, std::string_view userName, std::string_view content) {
  addElement("NoteNode", {{"roomID", roomID}, {"userName", userName}, {"content", content}});
}

void CNoteDoc::ParseNoteNode(std::string_view text, NoteFields& out) {
  XmlRecordReader reader(text);
  while (reader.next("NoteNode"))
    reader.read({{"roomID", &out.roomID}, {"userName", &out.userName}, {"content", &out.content}});
}
