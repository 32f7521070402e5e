#include "common/xmldocs/CConfContentDoc.h"

#include "common/xmldocs/XmlRecordReader.h"

CConfContentDoc::CConfContentDoc() { createRoot("ConfContent"); }

void CConfContentDoc::AddContentNode(std::string_view roomName, std::string_view content) {
  addLeaf("ConfContentNode", {{"roomName", roomName}, {"content", content}});
}

void CConfContentDoc::AddRoomNode(const ConfContentFields& f) {
  addLeaf("ConfContentNode", {{"roomName", f.roomName},
                              {"content", f.content},
                              {"isPW", f.isPW},
                              {"roomPW", f.roomPW},
                              {"type", f.type},
                              {"limitVideo", f.limitVideo},
                              {"limitFile", f.limitFile},
                              {"beginTime", f.beginTime},
                              {"endTime", f.endTime},
                              {"attendNum", f.attendNum},
                              {"roomDeptID", f.roomDeptID},
                              {"roomDeptShow", f.roomDeptShow}});
}

void CConfContentDoc::ParseRoomNode(std::string_view text, ConfContentFields& out) {
  XmlRecordReader reader(text);
  while (reader.next("ConfContentNode")) {
    reader.read({{"roomName", &out.roomName},
                 {"content", &out.content},
                 {"isPW", &out.isPW},
                 {"roomPW", &out.roomPW},
                 {"type", &out.type},
                 {"limitVideo", &out.limitVideo},
                 {"limitFile", &out.limitFile},
                 {"beginTime", &out.beginTime},
                 {"endTime", &out.endTime},
                 {"attendNum", &out.attendNum},
                 {"roomDeptID", &out.roomDeptID},
                 {"roomDeptShow", &out.roomDeptShow}});
  }
}
