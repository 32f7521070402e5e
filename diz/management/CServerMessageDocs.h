// The documents only the server writes or reads: its own elements of the
// administration document (sign-ins with their key, the users of a room,
// file requests of the second channel), and the codec of stored notes.
// Texts given to and taken from them are UTF-8; readers take the code page
// 936 text as it arrives behind byte 76. The readers of sign-ins and the
// note document are both programs' (common/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CConferenceManagerDoc.h"
#include "common/xmldocs/CNoteDoc.h"

struct UserEnterRoomRecord {
  std::string roomID, userName, type;
  bool operator==(const UserEnterRoomRecord&) const = default;
};
struct FileDownloadRecord {
  std::string roomID, userName, fileName;
  bool operator==(const FileDownloadRecord&) const = default;
};

// The server's administration document (root "ConferenceManager").
class CServerManagerDoc : public CConferenceManagerDoc {
 public:
  // Each appends one element and leaves it current.
  void AddSignMessage(std::string_view signID, std::string_view roomID, std::string_view signTime,
                      std::string_view number, std::string_view content, std::string_view userNames);
  void AddUserEnterRoomMessage(std::string_view roomID, std::string_view userName, std::string_view type);

  // Append one record per element of their name under the root (any root
  // name); absent attributes read as empty texts.
  static void ParseUserEnterRoomMessage(std::string_view text, std::vector<UserEnterRoomRecord>& out);
  static void ParseFileDownloadMessage(std::string_view text, std::vector<FileDownloadRecord>& out);
};

// The form of a note in the database: standard Base64 of its bytes, with
// '=' padding and no line breaks.
std::string NoteBase64Encode(std::string_view bytes);
// Decodes in groups of four; a group that is short, starts with a character
// outside the alphabet, has a letter after '=' or three or four '=' ends the
// decoding with *ok false. The bytes decoded before stay, read up to the
// first zero byte.
std::string NoteBase64Decode(std::string_view text, bool* ok = nullptr);
