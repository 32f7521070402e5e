// Every record reader on arbitrary bytes: nothing may read past the input,
// and whatever a reader accepts must be the bytes it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/records/ProtocolRecords.h"

namespace {

// Reports the failed condition's line before stopping.
void checkAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define check(c) checkAt((c), __LINE__)

template <class T>
void parseFixed(const uint8_t* data, size_t size) {
  T out;
  RecordError err = RecordError::None;
  bool ok = Parse(data, size, out, &err);
  check(ok == (err == RecordError::None));
  if (ok) {
    size_t n = size < sizeof(T) ? size : sizeof(T);
    check(std::memcmp(&out, data, n) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so that any read past the end is seen.
  std::vector<uint8_t> copy(data, data + size);
  const uint8_t* d = copy.empty() ? nullptr : copy.data();

  parseFixed<MediaHeader>(d, size);
  parseFixed<ControlPacket>(d, size);
  parseFixed<ControlTextPacket>(d, size);
  parseFixed<ControlPacketEx>(d, size);
  parseFixed<FilePacket>(d, size);
  parseFixed<FileDownloadPacket>(d, size);
  parseFixed<FileReceiversPacket>(d, size);
  parseFixed<MeetingParametersMessage>(d, size);
  parseFixed<ScreenTilePacket>(d, size);
  parseFixed<InputEventPacket>(d, size);
  parseFixed<ScrollRecord>(d, size);
  parseFixed<MovieStreamRecord>(d, size);

  ControlTextPacket text;
  if (Parse(d, size, text)) {
    std::string a, b;
    if (ParseControlRegister(text, a, b))
      check(a.size() + b.size() + (b.empty() ? 1 : 2) <= sizeof text.text);
    ParseRoomJoin(text, a, b);
  }
  ControlPacketEx ex;
  if (Parse(d, size, ex)) {
    RoomListEntry e = ReadRoomListEntry(ex);
    check(e.roomName.size() <= 30 && e.isPW.size() <= 30);
    ControlPacketEx again = MakeRoomListEntry(e);
    check(GetName(again.roomPassword).empty());
    GetSessionToken(ex);
  }
  FileReceiversPacket receivers;
  if (Parse(d, size, receivers)) {
    for (int i = 0; i < receivers.count; ++i) GetName(receivers.names[i]);
  }
  FilePacket file;
  if (Parse(d, size, file)) GetPeerAddress(file);

  ChatPacket chat;
  std::string s;
  if (ParseChat(d, size, chat, s)) check(136 + s.size() < size);
  AudioPacket audio;
  std::span<const uint8_t> frame;
  if (ParseAudio(d, size, audio, frame)) check(frame.size() >= 1 && frame.size() <= kMaxAudioFrame);
  InstantNoticePacket notice;
  if (ParseInstantNotice(d, size, notice, s)) check(96 + s.size() <= size);
  ControlPacket control;
  if (ParseControlText(d, size, control, s)) check(76 + s.size() <= size);
  FileDownloadPacket download;
  std::span<const uint8_t> bytes;
  if (ParseDownloadData(d, size, download, bytes)) check(bytes.size() == size - 728);
  IsFileRecord(d, size);
  if (size > 0) {
    IsKnownControlType(d[0]);
    ControlTypeName(d[size - 1]);
  }
  return 0;
}
