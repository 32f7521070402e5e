// One sign-in of a meeting (CSignRecord) and the sign-in document (root
// "SignData") that carries sign-ins behind the administration records: the
// chairman's client writes the finished sign-in, the server writes the
// room's list in the same form, and both read it with ParseSignMessages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"

// Texts are UTF-8. The running sign-in keeps its signers; a record read from
// a document keeps the joined names instead.
class CSignRecord {
 public:
  static constexpr const char* kChairmanSuffix = "(主席)";

  // Running, its sign time the current local time.
  void Start();
  // No signers, idle, nothing counted, no content; the sign time and the
  // room stay.
  void Reset();
  // Appends the name (with the chairman's suffix when `chairman`) unless an
  // equal text signed already; true when the signers changed.
  bool AddSigner(const std::string& name, bool chairman);
  void SetContent(std::string text) { content = std::move(text); }
  // Ended.
  void Stop() { state = 0; }

  // The signers in signing order, joined by ",".
  std::string JoinedSigners() const;

  std::string signTime;  // "%Y-%m-%d %H:%M:%S", local time
  int32_t state = -1;    // -1 idle, 1 running, 0 ended
  int32_t count = 0;
  int32_t roomId = 0;
  std::string content;
  std::string userNames;
  std::vector<std::string> signers;

  bool operator==(const CSignRecord&) const = default;
};

class CSignDoc : public CXmlMessageDoc {
 public:
  // The root; called once, first.
  void AddSignData();
  // Adds a SignMessage as the last child of the current element and enters it.
  void AddSignMessage(std::string_view roomID, std::string_view signTime, std::string_view number,
                      std::string_view content, std::string_view userNames);
  // Returns to the root.
  void OutOfElem() { LeaveElement(); }

  // The text of one running or ended sign-in, code page 936 as it travels.
  static std::string WireTextOf(const CSignRecord& record);

  // One record per SignMessage under the root (whatever its name) of a code
  // page 936 text, appended to the list: missing texts read as empty, a
  // missing or non-numeric number or room as 0 (leading digits count);
  // signID is not read. The records stay idle and hold no signers.
  static void ParseSignMessages(std::string_view text, std::vector<CSignRecord>& out);
};
