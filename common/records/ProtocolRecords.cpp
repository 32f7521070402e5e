#include "common/records/ProtocolRecords.h"

const char* DescribeRecordError(RecordError error) {
  switch (error) {
    case RecordError::None:
      return "no error";
    case RecordError::TooShort:
      return "record shorter than its type needs";
    case RecordError::TooLong:
      return "record longer than its type allows";
    case RecordError::Unterminated:
      return "text without its terminating zero inside its field";
    case RecordError::BadCount:
      return "count larger than the record holds";
  }
  return "unknown record error";
}

namespace {
bool finish(const RecordReader& r, RecordError* error) {
  if (error) *error = r.error();
  return r.ok();
}

// Reads a fixed record of at least minSize bytes into a copy, runs the
// record's own checks on it, and hands it out only when all passed.
template <class T, class Check>
bool parseRecord(const uint8_t* data, size_t size, T& out, RecordError* error, size_t minSize, Check check) {
  RecordReader r(data, size);
  T tmp;
  if (minSize < sizeof(T)) std::memset(static_cast<void*>(&tmp), 0, sizeof tmp);  // absent tail reads as 0
  if (r.image(tmp, minSize)) check(r, tmp);
  if (r.ok()) out = tmp;
  return finish(r, error);
}

template <class T>
bool parseRecord(const uint8_t* data, size_t size, T& out, RecordError* error) {
  return parseRecord(data, size, out, error, sizeof(T), [](RecordReader&, const T&) {});
}
}  // namespace

bool Parse(const uint8_t* data, size_t size, MediaHeader& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, ControlPacket& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, ControlTextPacket& out, RecordError* error) {
  return parseRecord(data, size, out, error, sizeof out, [](RecordReader& r, const ControlTextPacket& p) {
    r.text(offsetof(ControlTextPacket, text), sizeof p.text);
  });
}

bool Parse(const uint8_t* data, size_t size, ControlPacketEx& out, RecordError* error) {
  // An older 348-byte form reads the locked flag and attendNum as 0.
  return parseRecord(data, size, out, error, offsetof(ControlPacketEx, locked),
                     [](RecordReader&, const ControlPacketEx&) {});
}

bool Parse(const uint8_t* data, size_t size, FilePacket& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, FileDownloadPacket& out, RecordError* error) {
  return parseRecord(data, size, out, error, sizeof out, [](RecordReader& r, const FileDownloadPacket& p) {
    r.text(offsetof(FileDownloadPacket, folder), sizeof p.folder);
  });
}

bool Parse(const uint8_t* data, size_t size, FileReceiversPacket& out, RecordError* error) {
  return parseRecord(data, size, out, error, sizeof out, [](RecordReader& r, const FileReceiversPacket& p) {
    if (p.count < 0 || p.count > FileReceiversPacket::kMaxNames) r.fail(RecordError::BadCount);
  });
}

bool Parse(const uint8_t* data, size_t size, MeetingParametersMessage& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, ScreenTilePacket& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, InputEventPacket& out, RecordError* error) {
  return parseRecord(data, size, out, error, sizeof out, [](RecordReader& r, const InputEventPacket& p) {
    r.text(offsetof(InputEventPacket, event), sizeof p.event);
  });
}

bool Parse(const uint8_t* data, size_t size, ScrollRecord& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool Parse(const uint8_t* data, size_t size, MovieStreamRecord& out, RecordError* error) {
  return parseRecord(data, size, out, error);
}

bool ParseChat(const uint8_t* data, size_t size, ChatPacket& head, std::string& text, RecordError* error) {
  RecordReader r(data, size);
  ChatPacket tmp;
  std::string t;
  if (r.image(tmp)) t = r.text(sizeof(ChatPacket), size - sizeof(ChatPacket));
  if (r.ok()) head = tmp, text = std::move(t);
  return finish(r, error);
}

bool ParseAudio(const uint8_t* data, size_t size, AudioPacket& head, std::span<const uint8_t>& frame,
                RecordError* error) {
  RecordReader r(data, size);
  AudioPacket tmp;
  if (r.image(tmp, sizeof(AudioPacket) + 1)) r.atMost(sizeof(AudioPacket) + kMaxAudioFrame);
  if (r.ok()) head = tmp, frame = r.rest(sizeof(AudioPacket));
  return finish(r, error);
}

bool ParseInstantNotice(const uint8_t* data, size_t size, InstantNoticePacket& head, std::string& text,
                        RecordError* error) {
  RecordReader r(data, size);
  InstantNoticePacket tmp;
  if (r.image(tmp)) r.atMost(InstantNoticePacket::kMaxRecord);
  if (r.ok()) head = tmp, text = r.textToEnd(sizeof(InstantNoticePacket));
  return finish(r, error);
}

bool ParseControlText(const uint8_t* data, size_t size, ControlPacket& head, std::string& text,
                      RecordError* error) {
  RecordReader r(data, size);
  ControlPacket tmp;
  if (r.image(tmp)) head = tmp, text = r.textToEnd(sizeof(ControlPacket));
  return finish(r, error);
}

bool ParseDownloadData(const uint8_t* data, size_t size, FileDownloadPacket& head,
                       std::span<const uint8_t>& bytes, RecordError* error) {
  FileDownloadPacket tmp;
  if (!Parse(data, size, tmp, error)) return false;
  head = tmp;
  bytes = std::span<const uint8_t>(data + sizeof(FileDownloadPacket), size - sizeof(FileDownloadPacket));
  return true;
}

std::vector<uint8_t> SendBytes(const InputEventPacket& record) {
  return WithPayload(record, {}, InputEventPacket::kSendSize - sizeof record);
}

bool IsFileRecord(const uint8_t* data, size_t size) {
  return data && size >= sizeof(FilePacket) && IsFileOp(data[0]);
}

PeerAddress GetPeerAddress(const FilePacket& p) {
  const uint8_t* a = p.peerAddress;
  PeerAddress out;
  out.port = static_cast<uint16_t>(a[2] << 8 | a[3]);
  out.ipv4 = uint32_t(a[4]) << 24 | uint32_t(a[5]) << 16 | uint32_t(a[6]) << 8 | a[7];
  return out;
}

void SetPeerAddress(FilePacket& p, PeerAddress addr) {
  uint8_t* a = p.peerAddress;
  std::memset(a, 0, sizeof p.peerAddress);
  a[0] = 2;  // AF_INET, little-endian 16-bit
  a[1] = 0;
  a[2] = static_cast<uint8_t>(addr.port >> 8);
  a[3] = static_cast<uint8_t>(addr.port);
  a[4] = static_cast<uint8_t>(addr.ipv4 >> 24);
  a[5] = static_cast<uint8_t>(addr.ipv4 >> 16);
  a[6] = static_cast<uint8_t>(addr.ipv4 >> 8);
  a[7] = static_cast<uint8_t>(addr.ipv4);
}

void SetSessionToken(ControlPacketEx& verdict, std::string_view token) { SetName(verdict.spareText, token); }

std::string GetSessionToken(const ControlPacketEx& verdict) { return GetName(verdict.spareText); }

namespace {
// Writes "first\0second" into the 256-byte text, keeping a final zero.
void setTwoTexts(ControlTextPacket& p, std::string_view first, std::string_view second) {
  size_t n1 = GbkFitLength(first, sizeof p.text - 1);
  std::memset(p.text, 0, sizeof p.text);
  std::memcpy(p.text, first.data(), n1);
  // The second text needs its own byte of room and a terminator behind it.
  if (second.empty() || n1 + 2 >= sizeof p.text) return;
  size_t room = sizeof p.text - n1 - 2;
  size_t n2 = GbkFitLength(second, room);
  std::memcpy(p.text + n1 + 1, second.data(), n2);
}

// Reads "first\0second\0" from the 256-byte text; the second may be absent.
bool getTwoTexts(const ControlTextPacket& p, std::string& first, std::string& second) {
  size_t n1 = ::strnlen(p.text, sizeof p.text);
  if (n1 == sizeof p.text) return false;
  first.assign(p.text, n1);
  const char* s = p.text + n1 + 1;
  size_t avail = sizeof p.text - (n1 + 1);
  size_t n2 = ::strnlen(s, avail);
  if (n2 == avail && avail > 0) return false;
  second.assign(s, n2);
  return true;
}
}  // namespace

ControlTextPacket MakeControlRegister(std::string_view userName, std::string_view token) {
  ControlTextPacket p(ControlType::ControlRegister);
  setTwoTexts(p, userName, token);
  return p;
}

bool ParseControlRegister(const ControlTextPacket& packet, std::string& userName, std::string& token) {
  return getTwoTexts(packet, userName, token);
}

ControlPacket MakeRegisterRefusal() {
  ControlPacket p(ControlType::ControlRegister);
  p.p41 = 0;
  return p;
}

ControlTextPacket MakeRoomJoin(std::string_view roomText, std::string_view password) {
  ControlTextPacket p(ControlType::RoomJoin);
  setTwoTexts(p, roomText, password);
  return p;
}

bool ParseRoomJoin(const ControlTextPacket& packet, std::string& roomText, std::string& password) {
  return getTwoTexts(packet, roomText, password);
}

ControlPacket MakeAdmissionAnswer(AdmissionCode code) {
  ControlPacket p(ControlType::RoomJoin);
  p.p41 = static_cast<uint8_t>(code);
  return p;
}

ControlPacketEx MakeRoomListEntry(const RoomListEntry& e) {
  ControlPacketEx p(ControlType::RoomList);
  p.control.p40 = e.onlineCount;
  p.control.p41 = 0;
  p.roomId = e.roomId;
  SetName(p.roomName, e.roomName);
  SetName(p.postUsername, e.postUsername);
  SetName(p.isPW, e.isPW);
  p.limitVideo = e.limitVideo;
  p.limitFile = e.limitFile;
  p.networkType = e.networkType;
  p.locked = e.locked ? 1 : 0;
  p.attendNum = e.attendNum;
  return p;
}

RoomListEntry ReadRoomListEntry(const ControlPacketEx& p) {
  RoomListEntry e;
  e.roomId = p.roomId;
  e.roomName = GetName(p.roomName);
  e.postUsername = GetName(p.postUsername);
  e.isPW = GetName(p.isPW);
  e.onlineCount = p.control.p40;
  e.limitVideo = p.limitVideo;
  e.limitFile = p.limitFile;
  e.networkType = p.networkType;
  e.locked = p.locked != 0;
  e.attendNum = p.attendNum;
  return e;
}

int ResolutionCode(int width) {
  switch (width) {
    case 320:
      return 0;
    case 352:
      return 1;
    case 640:
      return 2;
    case 704:
      return 3;
    case 720:
      return 4;
    case 176:
      return 5;
    case 1280:
      return 6;
    case 1920:
      return 7;
    default:
      return -1;
  }
}

int32_t NextVideoSequence(int32_t current) {
  return (current >= 0x7FFFFFFD || current < 0) ? 1 : current + 1;
}
