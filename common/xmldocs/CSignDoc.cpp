#include "common/xmldocs/CSignDoc.h"

#include <algorithm>
#include <ctime>

#include "common/xmldocs/XmlRecordReader.h"

void CSignRecord::Start() {
  state = 1;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  signTime = text;
}

void CSignRecord::Reset() {
  signers.clear();
  state = -1;
  count = 0;
  content.clear();
}

bool CSignRecord::AddSigner(const std::string& name, bool chairman) {
  const std::string signer = chairman ? name + kChairmanSuffix : name;
  if (std::find(signers.begin(), signers.end(), signer) != signers.end()) return false;
  signers.push_back(signer);
  count = static_cast<int32_t>(signers.size());
  return true;
}

std::string CSignRecord::JoinedSigners() const {
  std::string joined;
  for (size_t i = 0; i < signers.size(); ++i) {
    if (i) joined += ',';
    joined += signers[i];
  }
  return joined;
}

void CSignDoc::AddSignData() { createRoot("SignData"); }

void CSignDoc::AddSignMessage(std::string_view roomID, std::string_view signTime, std::string_view number,
                              std::string_view content, std::string_view userNames) {
  addElement("SignMessage", {{"roomID", roomID},
                             {"signTime", signTime},
                             {"number", number},
                             {"content", content},
                             {"userNames", userNames}});
}

std::string CSignDoc::WireTextOf(const CSignRecord& record) {
  CSignDoc doc;
  doc.AddSignData();
  doc.AddSignMessage(std::to_string(record.roomId), record.signTime, std::to_string(record.signers.size()),
                     record.content, record.JoinedSigners());
  doc.OutOfElem();
  return doc.wireText();
}

void CSignDoc::ParseSignMessages(std::string_view text, std::vector<CSignRecord>& out) {
  XmlRecordReader reader(text);
  while (reader.next("SignMessage")) {
    CSignRecord r;
    std::string room, number;
    reader.read({{"roomID", &room},
                 {"signTime", &r.signTime},
                 {"content", &r.content},
                 {"userNames", &r.userNames},
                 {"number", &number}});
    r.roomId = LeadingInteger(room);
    r.count = LeadingInteger(number);
    out.push_back(std::move(r));
  }
}
