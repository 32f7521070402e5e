#include "client/media/video/VideoRecord.h"

#include <cstring>

#include "common/records/ProtocolRecords.h"

std::vector<uint8_t> MakeVideoRecord(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                                     std::span<const uint8_t> payload, int captureWidth, int codecFlag) {
  MediaHeader h(MediaOp::Data, MediaKind::Video);
  h.flagA = uint8_t(codecFlag);
  h.flagB = keyFrame ? 1 : 0;
  h.value = sequence;
  SetNameUtf8(h.nameA, publisherUtf8);
  const int code = ResolutionCode(captureWidth);
  h.resolution = code < 0 ? 0 : uint8_t(code);
  return WithPayload(h, payload);
}

std::optional<VideoRecordView> ReadVideoRecord(std::span<const uint8_t> record) {
  MediaHeader h;
  if (!Parse(record.data(), record.size(), h)) return std::nullopt;
  if (h.operation != MediaOp::Data || h.kind != uint8_t(MediaKind::Video)) return std::nullopt;
  VideoRecordView v;
  v.publisher = GetName(h.nameA);
  v.codecFlag = h.flagA;
  v.keyFrame = char(h.flagB);
  v.sequence = h.value;
  v.payload = record.subspan(sizeof(MediaHeader));
  return v;
}
