#include "diz/management/CServerMessageDocs.h"

#include <algorithm>
#include <cstdint>

#include "common/util/Base64.h"
#include "common/xmldocs/XmlRecordReader.h"

void CServerManagerDoc::AddSignMessage(std::string_view signID, std::string_view roomID,
                                       std::string_view signTime, std::string_view number,
                                       std::string_view content, std::string_view userNames) {
  addElement("SignMessage", {{"signID", signID},
                             {"roomID", roomID},
                             {"signTime", signTime},
                             {"number", number},
                             {"content", content},
                             {"userNames", userNames}});
}

void CServerManagerDoc::AddUserEnterRoomMessage(std::string_view roomID, std::string_view userName,
                                                std::string_view type) {
  addElement("UserEnterRoomMessage", {{"roomID", roomID}, {"userName", userName}, {"type", type}});
}

void CServerManagerDoc::ParseUserEnterRoomMessage(std::string_view text,
                                                  std::vector<UserEnterRoomRecord>& out) {
  XmlRecordReader reader(text);
  while (reader.next("UserEnterRoomMessage")) {
    UserEnterRoomRecord r;
    reader.read({{"roomID", &r.roomID}, {"userName", &r.userName}, {"type", &r.type}});
    out.push_back(std::move(r));
  }
}

void CServerManagerDoc::ParseFileDownloadMessage(std::string_view text,
                                                 std::vector<FileDownloadRecord>& out) {
  XmlRecordReader reader(text);
  while (reader.next("FileDownloadMessage")) {
    FileDownloadRecord r;
    reader.read({{"roomID", &r.roomID}, {"userName", &r.userName}, {"fileName", &r.fileName}});
    out.push_back(std::move(r));
  }
}

std::string NoteBase64Encode(std::string_view bytes) { return base64::Encode(bytes); }

std::string NoteBase64Decode(std::string_view text, bool* ok) {
  std::string out;
  bool good = true;
  for (size_t i = 0; i < text.size(); i += 4) {
    if (text.size() - i < 4 || (text[i] != '=' && base64::Sextet(text[i]) < 0)) {
      good = false;
      break;
    }
    int values[4];
    int pads = 0;
    bool fault = false;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        ++pads;
        values[k] = 0;
        continue;
      }
      values[k] = base64::Sextet(c);
      if (values[k] < 0 || pads > 0) fault = true;
    }
    if (fault || pads > 2) {
      good = false;
      break;
    }
    const uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    out += static_cast<char>((group >> 16) & 0xFF);
    if (pads < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (pads < 1) out += static_cast<char>(group & 0xFF);
  }
  if (ok) *ok = good;
  const size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}
