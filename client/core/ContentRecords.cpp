#include "client/core/ContentRecords.h"

#include <string>

#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/CNoteDoc.h"
#include "kernel/CZqKernel_String.h"

namespace contentrecords {

std::vector<uint8_t> InstantNoticeRecord(const InstantNotice& n, std::string_view target) {
  InstantNoticePacket p;
  SetNameUtf8(p.control.nameA, target);
  p.duration = n.duration;
  p.position = n.position;
  p.background = n.background;
  p.textColour = n.textColour;
  p.speed = n.speed;
  std::string gbk = CZqKernel_String::UTF82Ansi(n.text);
  if (gbk.size() > kNoticeTextBytes) gbk.resize(GbkFitLength(gbk, kNoticeTextBytes));
  return WithPayload(p, {reinterpret_cast<const uint8_t*>(gbk.data()), gbk.size()});
}

std::vector<uint8_t> NoteRecord(ControlType type, int room, std::string_view user, std::string_view content) {
  CNoteDoc doc;
  doc.AddNoteNode(std::to_string(room), user, content);
  doc.LeaveElement();
  const std::string xml = doc.wireText();
  if (sizeof(ControlPacket) + xml.size() + 1 > kMaxNoteRecord) return {};
  ControlPacket head(type);
  SetTerminatedText(head.nameA, CZqKernel_String::UTF82Ansi(user));
  return WithText(head, xml);
}

}  // namespace contentrecords
