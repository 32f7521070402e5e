// The records of the second channel. On each of its connections the two
// sides exchange a byte stream of records, independent of the transport's
// message boundaries: a 9-byte head (uint32 marker 0xFFF9, uint32 total
// length including the head, byte type; little-endian) and a body. The
// peers of the channel are programs of their own, so every record keeps
// exactly this form. Texts are GBK; a name field is 30 bytes, NUL-padded,
// at most 29 bytes meaningful.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tcpchannel {

constexpr uint32_t kMarker = 0xFFF9;
constexpr size_t kHeadSize = 9;
// A reader takes lengths from kMinLength to kMaxLength; one below the head
// size is consumed without being handled.
constexpr uint32_t kMinLength = 4;
constexpr uint32_t kMaxLength = 500'000;
constexpr size_t kNameSize = 30;

// The record types (C = sent by the peer, S = sent by the server).
enum class TcpType : uint8_t {
  Video = 12,                // C, S: a video media record
  Audio = 13,                // C, S: an audio media record
  Subscribe = 14,            // C: room, publisher, medium
  Login = 15,                // C: name, password, optional '1' chairman
  RoomEntry = 17,            // S: room list entry / end
  EnterRoom = 18,            // C: int32 room id
  Member = 19,               // S: member of the room / end
  StartVideo = 20,           // S
  StopVideo = 21,            // S
  StartAudio = 22,           // S
  StopAudio = 23,            // S
  Presence = 24,             // S: a user entered or left the room
  Text = 25,                 // C, S: text message
  Unsubscribe = 26,          // C
  NameInUse = 27,            // S: login refused, the name is in use
  WrongPassword = 28,        // S: login refused
  ViewSyncRoom = 29,         // C, S
  ViewSyncUser = 30,         // C, S
  SharePicture = 31,         // S: picture or document page (kinds 11, 12)
  Screen = 32,               // C, S: a screen media record
  TooManyConnections = 33,   // S: login refused
  StartShare = 34,           // S
  StopShare = 35,            // S
  StartScreen = 36,          // S
  StopScreen = 37,           // S
  ShareData = 38,            // C, S
  UnsubscribeVideo = 39,     // C: unsubscribe, second form
  VideoSync = 40,            // C, S
  PeerRelay41 = 41,          // C, S: relayed between channel clients
  Modes = 42,                // S: the room's modes
  ModeChange = 43,           // C
  RaiseHand = 44,            // C, S
  RaiseHandReply = 45,       // C, S
  PeerRelay46 = 46,          // C, S
  AssignedRoom = 47,         // S
  Exit = 48,                 // C: end of session
  Ignored = 49,              // C
  FileList = 50,             // C, S
  Upload = 51,               // C
  Download = 52,             // C, S
  DeleteFile = 53,           // C
  CancelDownload = 54,       // C
  ChangePassword = 55,       // C, S
  Departments = 56,          // C, S
  RoomContent = 57,          // C, S
  RoomContentUpdate = 58,    // C
  OwnMediaRequest = 59,      // C
  OwnMediaNotice = 60,       // S
  PeerRelay61 = 61,          // C, S
  RoomNotice = 62,           // C, S
  MovieAnnounce = 63,        // C, S
  MovieWatch = 64,           // C, S
  MovieControl = 65,         // C, S
  MovieVideo = 66,           // C, S
  MovieAudio = 67,           // C, S
  MovieStop = 68,            // C
  FileWaiting = 69,          // S
  Users = 70,                // C, S
  FileOffer = 71,            // C, S
  Alive = 72,                // C, S: liveness check and answer
  SignAdd = 73,              // C
  SignList = 74,             // C, S
  SignDelete = 75,           // C
  DeptAdd = 76,              // C
  DeptDelete = 77,           // C
  DeptUpdate = 78,           // C
  UserAdd = 80,              // C
  UserDelete = 81,           // C
  UserUpdate = 82,           // C
  Rooms = 83,                // C, S
  RoomAdd = 84,              // C
  RoomDelete = 85,           // C
  RoomUpdate = 86,           // C
  AdminPasswordChange = 87,  // C, S
  Membership = 88,           // C, S
  AdminCheck = 89,           // C, S
  NoteLoad = 90,             // C, S
  NoteSave = 91,             // C
  Votes = 92,                // C, S
  VoteDelete = 93,           // C
  VoteSave = 94,             // C, S
  VoteSaveAgain = 95,        // C, S
  Ballot = 96,               // C
  BallotStored = 97,         // S
  BallotAlreadyCast = 98,    // S
  BallotFailed = 100,        // S
  VoteResult = 101,          // C, S
  OpenVotes = 102,           // C, S
};

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

// A whole record: the head and a copy of `size` body bytes.
inline std::vector<uint8_t> MakeRecord(TcpType type, const void* body, size_t size) {
  std::vector<uint8_t> r(kHeadSize + size);
  PutU32(r.data(), kMarker);
  PutU32(r.data() + 4, static_cast<uint32_t>(r.size()));
  r[8] = static_cast<uint8_t>(type);
  if (size) std::memcpy(r.data() + kHeadSize, body, size);
  return r;
}
inline std::vector<uint8_t> MakeRecord(TcpType type, const std::vector<uint8_t>& body) {
  return MakeRecord(type, body.data(), body.size());
}
// The 10-byte records whose 1-byte body means nothing (start and stop
// requests, refusals, liveness checks).
inline std::vector<uint8_t> MakeSignal(TcpType type) {
  const uint8_t zero = 0;
  return MakeRecord(type, &zero, 1);
}

// A name field of `body` at `offset` (up to its first NUL within 30 bytes);
// empty when the body is too short.
inline std::string NameAt(const uint8_t* body, size_t size, size_t offset, size_t width = kNameSize) {
  if (size < offset + 1) return {};
  const size_t n = std::min(width, size - offset);
  const char* p = reinterpret_cast<const char*>(body + offset);
  return std::string(p, ::strnlen(p, n));
}
// Writes `name` into a 30-byte field, at most 29 bytes and a NUL, never
// cutting a GBK character in two.
void PutName(uint8_t* field, const std::string& name, size_t width = kNameSize);
// A received text body up to its first NUL.
inline std::string TextOf(const uint8_t* body, size_t size) {
  const char* p = reinterpret_cast<const char*>(body);
  return std::string(p, ::strnlen(p, size));
}

// The 39-byte body of the view syncs the server sends (records 29, 30, 40):
// int32 view kind at 0, the name at 4 (28 bytes), two zero bytes, the flag
// at 34, int32 window index at 35. With its head: 48 bytes.
constexpr size_t kViewSyncBody = 39;
std::vector<uint8_t> MakeViewSync(TcpType type, int32_t kind, const std::string& name, bool flag,
                                  int32_t windowIndex);

// The media of the channel, as the medium byte of records 14, 26 and 39
// names them.
enum TcpMedium : uint8_t { kVideo = 0, kAudio = 1, kShare = 2, kScreen = 3 };
constexpr size_t kMediaCount = 4;

// TcpFileHeader, the 408-byte head of records 50 to 53.
struct TcpFileHeader {
  char fileName[100];
  char directory[100];  // requests only
  char shortName[100];  // list entries
  char time[100];       // list entries: "%Y年%m月%d日%H时%M分", local time
  uint32_t size;        // little-endian: list entries, download
  uint32_t phase;       // 0 start, 1 entry or data, 2 end / not readable
};
static_assert(sizeof(TcpFileHeader) == 408);
enum FilePhase : uint32_t { kPhaseStart = 0, kPhaseData = 1, kPhaseEnd = 2 };

}  // namespace tcpchannel
