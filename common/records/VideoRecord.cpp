#include "common/records/VideoRecord.h"

MediaHeader VideoDataHeader(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                            int captureWidth, uint8_t codecTag) {
  MediaHeader h(MediaOp::Data, MediaKind::Video);
  // The receiver picks its decoder by the codec tag.
  h.flagA = codecTag;
  h.flagB = keyFrame ? 1 : 0;
  h.value = sequence;
  SetNameUtf8(h.nameA, publisherUtf8);
  h.resolution = static_cast<uint8_t>(ResolutionCode(captureWidth));
  return h;
}

std::vector<uint8_t> MakeVideoRecord(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                                     std::span<const uint8_t> payload, int captureWidth, uint8_t codecTag) {
  return WithPayload(VideoDataHeader(publisherUtf8, sequence, keyFrame, captureWidth, codecTag), payload);
}

std::optional<VideoRecordView> ReadVideoRecord(std::span<const uint8_t> record) {
  MediaHeader h;
  if (!Parse(record.data(), record.size(), h)) return std::nullopt;
  if (h.operation != MediaOp::Data || h.kind != static_cast<uint8_t>(MediaKind::Video)) return std::nullopt;
  VideoRecordView v;
  v.publisher = GetName(h.nameA);
  v.codecFlag = h.flagA;
  v.keyFrame = static_cast<char>(h.flagB);
  v.sequence = h.value;
  v.payload = record.subspan(sizeof(MediaHeader));
  return v;
}
