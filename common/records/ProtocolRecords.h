// The fixed-layout records that the client and the server exchange. Each
// struct is the exact little-endian byte image of its record (sizes and
// offsets are checked below); its constructor is the record's initialiser,
// which zeroes the whole image before it sets what the record starts with
// (byte 0 = 0xFF, and the type byte of records that always carry one type).
//
// Records from the network are never cast in place: they are read with the
// Parse... functions, which check the length, the terminators of the texts
// and the counts first (RecordReader.h). Name fields hold GBK bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/ControlTypes.h"
#include "common/records/RecordReader.h"
#include "kernel/CZqKernel_String.h"

static_assert(std::endian::native == std::endian::little, "the records are little-endian byte images");

// ---------------------------------------------------------------------------
// Text fields

// How many leading bytes of the GBK text fit into maxBytes without cutting a
// double-byte character in two.
inline size_t GbkFitLength(std::string_view gbk, size_t maxBytes) {
  return CZqKernel_String::AnsiFitLength(gbk, maxBytes);
}

// A fixed-width name: up to the first zero or the field width.
template <size_t N>
std::string GetName(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}
// Writes a name that may fill the whole field (then it is not terminated);
// a longer text is cut at the last whole character; the rest is zeroed.
template <size_t N>
void SetName(char (&field)[N], std::string_view gbk) {
  size_t n = GbkFitLength(gbk, N);
  std::memset(field, 0, N);
  std::memcpy(field, gbk.data(), n);
}
// Writes a text that keeps at least one terminating zero in its field.
template <size_t N>
void SetTerminatedText(char (&field)[N], std::string_view gbk) {
  size_t n = GbkFitLength(gbk, N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, gbk.data(), n);
}

// The same for UTF-8 texts, converted at this boundary. A text that has no
// GBK form (or a field that holds no valid GBK) converts to the empty text.
template <size_t N>
void SetNameUtf8(char (&field)[N], std::string_view utf8) {
  SetName(field, CZqKernel_String::UTF82Ansi(utf8));
}
template <size_t N>
std::string GetNameUtf8(const char (&field)[N]) {
  return CZqKernel_String::Ansi2UTF8(GetName(field));
}

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// MediaHeader: the head of every media record and the first 40 bytes of
// every other record.
struct MediaHeader {
  uint8_t operation;  // 0xFF from the initialiser
  uint8_t kind;       // MediaKind (media) or ControlType (control)
  uint8_t flagA;      // video: codec flag; control: a type-specific parameter
  uint8_t flagB;      // video: key frame
  int32_t value;      // video sequence number or a user number
  char nameA[30];
  uint8_t resolution;  // video data: ResolutionCode of the capture width
  uint8_t spare39;

  MediaHeader() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    operation = MediaOp::Control;
  }
  MediaHeader(uint8_t op, MediaKind k) : MediaHeader() {
    operation = op;
    kind = static_cast<uint8_t>(k);
  }
  uint16_t word() const { return static_cast<uint16_t>(operation | kind << 8); }
};

// ControlPacket: every record of the control connection and the head of the
// data records of the screen and file connections.
struct ControlPacket {
  uint8_t operation;  // 0xFF, 0 after the NewcomerState/OnlyOneChairman writers
  uint8_t type;       // ControlType
  uint8_t flagA;
  uint8_t flagB;
  int32_t value;
  char nameA[30];
  uint8_t byte38;
  uint8_t byte39;
  uint8_t p40;
  uint8_t p41;
  uint8_t room;  // low byte of the sender's room number
  uint8_t p43;
  char nameB[30];
  uint8_t spare74[2];

  ControlPacket() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    operation = MediaOp::Control;
  }
  explicit ControlPacket(ControlType t) : ControlPacket() { type = static_cast<uint8_t>(t); }
  ControlType controlType() const { return static_cast<ControlType>(type); }
};

// ControlTextPacket: ControlPacket + a 256-byte zero-terminated text
// (types 104 to 108).
struct ControlTextPacket {
  ControlPacket control;
  char text[256];

  ControlTextPacket() { std::memset(text, 0, sizeof text); }
  explicit ControlTextPacket(ControlType t) : ControlTextPacket() { control.type = static_cast<uint8_t>(t); }
};

// The CHARFORMAT block of the rich edit control that travels in a chat line.
struct CharFormat {
  uint32_t cbSize;  // 60
  uint32_t dwMask;
  uint32_t dwEffects;  // 1 bold, 2 italic, 4 underline, 8 strike-out ...
  int32_t yHeight;     // twips
  int32_t yOffset;
  uint32_t crTextColor;  // 0x00BBGGRR
  uint8_t bCharSet;
  uint8_t bPitchAndFamily;
  char szFaceName[32];  // GBK
  uint8_t pad[2];
};

// ChatPacket: the 136-byte chat head; the zero-terminated text follows it.
struct ChatPacket {
  ControlPacket control;
  CharFormat format;

  ChatPacket() {
    std::memset(static_cast<void*>(&format), 0, sizeof format);
    control.type = static_cast<uint8_t>(ControlType::ChatText);
  }
};

// ControlPacketEx: the server's records of the login phase and the slave-DIZ
// notices.
struct ControlPacketEx {
  ControlPacket control;
  char spareText[30];     // 76: our session token in the type-56 verdict
  uint8_t isP2PVideo;     // 106
  uint8_t isP2PAudio;     // 107
  int32_t roomId;         // 108
  char roomName[30];      // 112
  char postUsername[30];  // 142
  char roomPassword[30];  // 172: always zero in our room-list entries
  char isPW[30];          // 202: "0" .. "3"
  uint8_t verdict;        // 232: LoginVerdict
  uint8_t autoUpdate;     // 233
  char address[100];      // 234: update address or slave description
  uint8_t spare334[2];
  int32_t limitVideo;   // 336
  int32_t limitFile;    // 340
  int32_t networkType;  // 344: -1 from the initialiser
  uint8_t locked;       // 348
  uint8_t spare349[3];
  int32_t attendNum;  // 352: 0 or less = unlimited

  ControlPacketEx() {
    std::memset(reinterpret_cast<uint8_t*>(this) + sizeof(ControlPacket), 0,
                sizeof(*this) - sizeof(ControlPacket));
    networkType = -1;
  }
  explicit ControlPacketEx(ControlType t) : ControlPacketEx() { control.type = static_cast<uint8_t>(t); }
};

// AudioPacket: the 12-byte head of one encoded audio frame.
struct AudioPacket {
  uint8_t operation;  // 3
  uint8_t kind;       // 4
  uint8_t spare2[2];
  int32_t userId;
  int32_t codingMode;  // 1 when the sender's audio codec setting is "G726"

  AudioPacket() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    operation = MediaOp::Control;
  }
};

// FilePacket: every record of the file operations.
struct FilePacket {
  uint8_t operation;   // FileOp
  char fileName[200];  // list entries: 1-100 name, 101-200 short name
  uint8_t spare201[7];
  uint64_t fileSize;   // 208
  char text[100];      // 216: time text of list entries, or a second text
  uint8_t state;       // 316
  char roomName[100];  // 317: room name or target user
  uint8_t spare417[3];
  uint8_t peerAddress[16];  // 420: sockaddr_in (family LE, port BE, address)
  int32_t connectionId;     // 436
  char localAddress[32];    // 440

  FilePacket() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    operation = MediaOp::Control;
  }
  explicit FilePacket(FileOp op) : FilePacket() { operation = static_cast<uint8_t>(op); }
};

struct PeerAddress {
  uint32_t ipv4 = 0;  // host order: 127.0.0.1 = 0x7F000001
  uint16_t port = 0;
  bool operator==(const PeerAddress&) const = default;
};
PeerAddress GetPeerAddress(const FilePacket& p);
void SetPeerAddress(FilePacket& p, PeerAddress a);

// FileDownloadPacket: FilePacket + the folder text; download data follows.
struct FileDownloadPacket {
  FilePacket file;
  char folder[255];  // zero-terminated
  uint8_t spare727;

  FileDownloadPacket() {
    std::memset(folder, 0, sizeof folder);
    spare727 = 0;
  }
  explicit FileDownloadPacket(FileOp op) : FileDownloadPacket() { file.operation = static_cast<uint8_t>(op); }
};

// FileReceiversPacket: the users to whom an uploaded file is distributed.
struct FileReceiversPacket {
  static constexpr int kMaxNames = 30;
  FilePacket file;
  int32_t count;
  char names[kMaxNames][30];

  FileReceiversPacket() {
    count = 0;
    std::memset(names, 0, sizeof names);
  }
};

// MeetingParameters: the 20-byte block at 76 of the type-87 record.
struct MeetingParameters {
  int32_t room;
  int32_t controlMode;  // 1 chairman control, 0 free
  int32_t recordMode;   // 1 recording allowed
  int32_t soundMode;    // digits: ones sound, tens silence detection, hundreds annotation
  int32_t msgMode;      // digits: ones message boxes, tens stream confirm, hundreds audience polling

  MeetingParameters() : room(0), controlMode(-1), recordMode(-1), soundMode(-1), msgMode(-1) {}
};

// The decimal digit `place` (0 ones, 1 tens, 2 hundreds) of a packed value;
// negative values (unset) give 0.
constexpr int PackedDigit(int32_t packed, int place) {
  if (packed < 0) return 0;
  for (int i = 0; i < place; ++i) packed /= 10;
  return place >= 2 ? packed : packed % 10;
}

struct MeetingParametersMessage {
  ControlPacket control;
  MeetingParameters parameters;
  MeetingParametersMessage() { control.type = static_cast<uint8_t>(ControlType::MeetingParametersMessage); }
};

// InstantNoticePacket: the 96-byte head of type 86; the text follows without
// a terminating zero.
struct InstantNoticePacket {
  static constexpr size_t kMaxRecord = 50000;
  ControlPacket control;
  int32_t duration;     // seconds
  int32_t position;     // 0 top, 1 centre, 2 bottom
  uint32_t background;  // 0x00BBGGRR
  uint32_t textColour;
  int32_t speed;

  InstantNoticePacket() : duration(0), position(0), background(0), textColour(0), speed(0) {
    control.type = static_cast<uint8_t>(ControlType::InstantNotice);
  }
};

// ScreenTilePacket: screen-coder records on the screen connection.
struct ScreenTilePacket {
  MediaHeader head;
  int32_t room;           // 40
  uint8_t frameInfo[81];  // 44: 80 bytes of frame description + 1 coder byte
  uint8_t spare125[3];
  int32_t coderValue1;    // 128
  int32_t coderValue2;    // 132
  uint8_t coderFlags[3];  // 136
  uint8_t tileFlags[2];   // 139: last-tile flag, sweep argument
  char nameB[30];         // 141
  uint8_t spare171[5];

  ScreenTilePacket() {
    std::memset(reinterpret_cast<uint8_t*>(this) + sizeof(MediaHeader), 0,
                sizeof(*this) - sizeof(MediaHeader));
  }
  explicit ScreenTilePacket(MediaKind k) : ScreenTilePacket() { head.kind = static_cast<uint8_t>(k); }
};

// InputEventPacket: a remote-input event text; 125 bytes, sent as 128.
struct InputEventPacket {
  static constexpr size_t kSendSize = 128;
  MediaHeader head;
  uint8_t spare40[4];
  char event[81];  // 44: zero-terminated

  InputEventPacket() {
    std::memset(spare40, 0, sizeof spare40);
    std::memset(event, 0, sizeof event);
    head.kind = static_cast<uint8_t>(ControlType::RemoteInput);
  }
};

// ScrollRecord: the 48-byte whiteboard scroll position (kind 69).
struct ScrollRecord {
  MediaHeader head;
  int32_t horizontal;
  int32_t vertical;
  ScrollRecord() : horizontal(0), vertical(0) { head.kind = static_cast<uint8_t>(MediaKind::Scroll); }
};

// MovieStreamRecord: kind 75 operation 7, a ControlPacket head followed by
// the 240-byte stream description of the movie sender.
struct MovieStreamRecord {
  ControlPacket control;
  uint8_t description[240];
  MovieStreamRecord() {
    std::memset(description, 0, sizeof description);
    control.operation = MediaOp::MovieInfo;
    control.type = static_cast<uint8_t>(MediaKind::Movie);
  }
};

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Sizes and offsets

static_assert(sizeof(MediaHeader) == 40);
static_assert(offsetof(MediaHeader, value) == 4 && offsetof(MediaHeader, nameA) == 8);
static_assert(offsetof(MediaHeader, resolution) == 38);

static_assert(sizeof(ControlPacket) == 76);
static_assert(offsetof(ControlPacket, value) == 4 && offsetof(ControlPacket, nameA) == 8);
static_assert(offsetof(ControlPacket, p40) == 40 && offsetof(ControlPacket, p41) == 41);
static_assert(offsetof(ControlPacket, room) == 42 && offsetof(ControlPacket, p43) == 43);
static_assert(offsetof(ControlPacket, nameB) == 44);

static_assert(sizeof(ControlTextPacket) == 332 && offsetof(ControlTextPacket, text) == 76);

static_assert(sizeof(CharFormat) == 60 && offsetof(CharFormat, szFaceName) == 26);
static_assert(sizeof(ChatPacket) == 136 && offsetof(ChatPacket, format) == 76);

static_assert(sizeof(ControlPacketEx) == 356);
static_assert(offsetof(ControlPacketEx, spareText) == 76 && offsetof(ControlPacketEx, isP2PVideo) == 106);
static_assert(offsetof(ControlPacketEx, isP2PAudio) == 107 && offsetof(ControlPacketEx, roomId) == 108);
static_assert(offsetof(ControlPacketEx, roomName) == 112 && offsetof(ControlPacketEx, postUsername) == 142);
static_assert(offsetof(ControlPacketEx, roomPassword) == 172 && offsetof(ControlPacketEx, isPW) == 202);
static_assert(offsetof(ControlPacketEx, verdict) == 232 && offsetof(ControlPacketEx, autoUpdate) == 233);
static_assert(offsetof(ControlPacketEx, address) == 234 && offsetof(ControlPacketEx, limitVideo) == 336);
static_assert(offsetof(ControlPacketEx, limitFile) == 340 && offsetof(ControlPacketEx, networkType) == 344);
static_assert(offsetof(ControlPacketEx, locked) == 348 && offsetof(ControlPacketEx, attendNum) == 352);

static_assert(sizeof(AudioPacket) == 12 && offsetof(AudioPacket, userId) == 4);
static_assert(offsetof(AudioPacket, codingMode) == 8);

static_assert(sizeof(FilePacket) == 472);
static_assert(offsetof(FilePacket, fileName) == 1 && offsetof(FilePacket, fileSize) == 208);
static_assert(offsetof(FilePacket, text) == 216 && offsetof(FilePacket, state) == 316);
static_assert(offsetof(FilePacket, roomName) == 317 && offsetof(FilePacket, peerAddress) == 420);
static_assert(offsetof(FilePacket, connectionId) == 436 && offsetof(FilePacket, localAddress) == 440);

static_assert(sizeof(FileDownloadPacket) == 728 && offsetof(FileDownloadPacket, folder) == 472);
static_assert(sizeof(FileReceiversPacket) == 1376);
static_assert(offsetof(FileReceiversPacket, count) == 472 && offsetof(FileReceiversPacket, names) == 476);

static_assert(sizeof(MeetingParameters) == 20);
static_assert(sizeof(MeetingParametersMessage) == 96 && offsetof(MeetingParametersMessage, parameters) == 76);
static_assert(sizeof(InstantNoticePacket) == 96 && offsetof(InstantNoticePacket, duration) == 76);
static_assert(offsetof(InstantNoticePacket, speed) == 92);

static_assert(sizeof(ScreenTilePacket) == 176 && offsetof(ScreenTilePacket, room) == 40);
static_assert(offsetof(ScreenTilePacket, frameInfo) == 44 && offsetof(ScreenTilePacket, coderValue1) == 128);
static_assert(offsetof(ScreenTilePacket, coderValue2) == 132 &&
              offsetof(ScreenTilePacket, coderFlags) == 136);
static_assert(offsetof(ScreenTilePacket, tileFlags) == 139 && offsetof(ScreenTilePacket, nameB) == 141);

static_assert(sizeof(InputEventPacket) == 125 && offsetof(InputEventPacket, event) == 44);
static_assert(sizeof(ScrollRecord) == 48 && offsetof(ScrollRecord, vertical) == 44);
static_assert(sizeof(MovieStreamRecord) == 316);

// ---------------------------------------------------------------------------
// Byte images for sending

template <class T>
std::span<const uint8_t> Bytes(const T& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof(T)};
}
// The record's image followed by a payload and `zeros` zero bytes, as one
// message.
template <class T>
std::vector<uint8_t> WithPayload(const T& record, std::span<const uint8_t> payload, size_t zeros = 0) {
  std::vector<uint8_t> out(sizeof(T) + payload.size() + zeros, 0);
  std::memcpy(out.data(), &record, sizeof(T));
  if (!payload.empty()) std::memcpy(out.data() + sizeof(T), payload.data(), payload.size());
  return out;
}
// The record's image followed by a text and its terminating zero.
template <class T>
std::vector<uint8_t> WithText(const T& record, std::string_view text) {
  return WithPayload(record, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 1);
}

// An InputEventPacket goes out as 128 bytes: its 125 and three zero bytes.
std::vector<uint8_t> SendBytes(const InputEventPacket& record);

// ---------------------------------------------------------------------------
// Checked readers. Each returns false and leaves the reason in *error when the
// record is shorter than its type needs, a text lacks its terminator inside
// its field, or a count exceeds what the record holds. Byte 0 is never tested.

bool Parse(const uint8_t* data, size_t size, MediaHeader& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, ControlPacket& out, RecordError* error = nullptr);
// The 256-byte text must hold its terminator.
bool Parse(const uint8_t* data, size_t size, ControlTextPacket& out, RecordError* error = nullptr);
// 348 bytes or more; a 348-byte record reads the locked flag and attendNum as 0.
bool Parse(const uint8_t* data, size_t size, ControlPacketEx& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, FilePacket& out, RecordError* error = nullptr);
// The folder text must hold its terminator.
bool Parse(const uint8_t* data, size_t size, FileDownloadPacket& out, RecordError* error = nullptr);
// The count must lie in 0..30.
bool Parse(const uint8_t* data, size_t size, FileReceiversPacket& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, MeetingParametersMessage& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, ScreenTilePacket& out, RecordError* error = nullptr);
// The event text must hold its terminator.
bool Parse(const uint8_t* data, size_t size, InputEventPacket& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, ScrollRecord& out, RecordError* error = nullptr);
bool Parse(const uint8_t* data, size_t size, MovieStreamRecord& out, RecordError* error = nullptr);

// A chat line: the 136-byte head and the zero-terminated text after it.
bool ParseChat(const uint8_t* data, size_t size, ChatPacket& head, std::string& text,
               RecordError* error = nullptr);
// An audio record: the 12-byte head and 1 to 1000 bytes of one frame.
constexpr size_t kMaxAudioFrame = 1000;
bool ParseAudio(const uint8_t* data, size_t size, AudioPacket& head, std::span<const uint8_t>& frame,
                RecordError* error = nullptr);
// An instant notice: the 96-byte head and the text to the end of the record.
bool ParseInstantNotice(const uint8_t* data, size_t size, InstantNoticePacket& head, std::string& text,
                        RecordError* error = nullptr);
// A ControlPacket with a text or an XML document from 76: the text runs to
// its terminating zero or to the end of the record.
bool ParseControlText(const uint8_t* data, size_t size, ControlPacket& head, std::string& text,
                      RecordError* error = nullptr);
// A download data record: the 728-byte head and the file data after it.
bool ParseDownloadData(const uint8_t* data, size_t size, FileDownloadPacket& head,
                       std::span<const uint8_t>& bytes, RecordError* error = nullptr);

// On the connections that carry both, a record is a FilePacket when it holds
// at least 472 bytes and byte 0 is a file operation; media records never use
// those values in byte 0, while byte 1 of a FilePacket is only the first
// character of its file name.
bool IsFileRecord(const uint8_t* data, size_t size);

// ---------------------------------------------------------------------------
// Builders of the records our client and server add to the protocol

// Type-56 verdict: the session token in bytes 76-105 (24 hexadecimal characters).
constexpr size_t kSessionTokenLength = 24;
void SetSessionToken(ControlPacketEx& verdict, std::string_view token);
std::string GetSessionToken(const ControlPacketEx& verdict);

// Type 104 registration: the text is the user name, a zero, and the token.
ControlTextPacket MakeControlRegister(std::string_view userName, std::string_view token);
// Reads both parts; an old text without a token gives an empty token.
bool ParseControlRegister(const ControlTextPacket& packet, std::string& userName, std::string& token);
// The 76-byte refusal of a registration: type 104 with byte 41 = 0.
ControlPacket MakeRegisterRefusal();
inline bool IsRegisterRefusal(const ControlPacket& p) {
  return p.controlType() == ControlType::ControlRegister && p.p41 == 0;
}

// Type 105: the room number in decimal; on the login connection followed by a
// zero and the typed room password.
ControlTextPacket MakeRoomJoin(std::string_view roomText, std::string_view password = {});
bool ParseRoomJoin(const ControlTextPacket& packet, std::string& roomText, std::string& password);
// The 76-byte answer to an admission request on the login connection.
ControlPacket MakeAdmissionAnswer(AdmissionCode code);

// One room of the room list. The room password never travels in it: bytes
// 172-201 stay zero and isPW tells whether the room has one.
struct RoomListEntry {
  int32_t roomId = 0;
  std::string roomName;      // GBK
  std::string postUsername;  // GBK
  std::string isPW = "0";
  uint8_t onlineCount = 0;
  int32_t limitVideo = 0;
  int32_t limitFile = 0;
  int32_t networkType = -1;
  bool locked = false;
  int32_t attendNum = 0;
};
ControlPacketEx MakeRoomListEntry(const RoomListEntry& entry);
RoomListEntry ReadRoomListEntry(const ControlPacketEx& packet);

// ---------------------------------------------------------------------------
// Small rules of the media records

// Resolution code of byte 38 from the capture width; -1 for another width.
int ResolutionCode(int width);
// The next video sequence number: starts again at 1 after 2,147,483,645.
int32_t NextVideoSequence(int32_t current);
