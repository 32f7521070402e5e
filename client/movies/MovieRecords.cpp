#include "client/movies/MovieRecords.h"

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"

namespace movies {

namespace {

ControlPacket Control(uint8_t op, const std::string& own) {
  ControlPacket p;
  p.operation = op;
  p.type = static_cast<uint8_t>(MediaKind::Movie);
  SetNameUtf8(p.nameA, own);
  return p;
}

std::vector<uint8_t> Image(const ControlPacket& p) {
  const auto b = Bytes(p);
  return {b.begin(), b.end()};
}

}  // namespace

std::vector<uint8_t> MovieLeave(const std::string& own, const std::string& sender) {
  ControlPacket p = Control(MediaOp::MovieUnwatch, own);
  SetNameUtf8(p.nameB, sender);
  return Image(p);
}

std::vector<uint8_t> MovieAudioData(const std::string& own, std::span<const uint8_t> packet,
                                    int32_t streamValue, uint8_t streamByte) {
  MediaHeader h(MediaOp::MovieAudioData, MediaKind::Movie);
  h.flagA = streamByte;
  h.value = streamValue;
  SetNameUtf8(h.nameA, own);
  return WithPayload(h, packet);
}

std::vector<uint8_t> MovieVideoData(const std::string& own, std::span<const uint8_t> packet, int32_t sequence,
                                    bool keyFrame) {
  MediaHeader h(MediaOp::MovieVideoData, MediaKind::Movie);
  h.flagB = keyFrame ? 1 : 0;
  h.value = sequence;
  SetNameUtf8(h.nameA, own);
  return WithPayload(h, packet);
}

std::vector<uint8_t> MovieStarted(const std::string& own, bool mp3, int room) {
  ControlPacket p = Control(MediaOp::MovieNotice, own);
  p.p41 = mp3 ? 1 : 0;
  p.room = static_cast<uint8_t>(room & 0xFF);
  return Image(p);
}

std::vector<uint8_t> MovieJoin(const std::string& own, bool mp3, const std::string& sender) {
  ControlPacket p = Control(MediaOp::MovieInfoRequest, own);
  p.p41 = mp3 ? 1 : 0;
  SetNameUtf8(p.nameB, sender);
  return Image(p);
}

std::vector<uint8_t> MovieStopped(const std::string& own) {
  MediaHeader h(MediaOp::MovieEnded, MediaKind::Movie);
  SetNameUtf8(h.nameA, own);
  const auto b = Bytes(h);
  return {b.begin(), b.end()};
}

std::vector<uint8_t> MovieInvite(const std::string& own, bool mp3, int room, const std::string& newcomer) {
  ControlPacket p = Control(MediaOp::MovieAnnounce, own);
  p.p41 = mp3 ? 1 : 0;
  p.room = static_cast<uint8_t>(room & 0xFF);
  SetNameUtf8(p.nameB, newcomer);
  return Image(p);
}

}  // namespace movies
