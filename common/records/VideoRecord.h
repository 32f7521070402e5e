// The video data record: the 40-byte media header (operation 3, kind 1, the
// codec tag, the key-frame flag, the sequence, the publisher's name, the
// capture width's resolution code) followed by the encoded frame; and
// reading one. The client's video sender builds its records here, and so do
// the tests that play a publisher.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"

// The header of a video data record. A width without a resolution code
// gives the byte 0xFF.
MediaHeader VideoDataHeader(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                            int captureWidth, uint8_t codecTag);

// The whole record: the header and `payload`.
std::vector<uint8_t> MakeVideoRecord(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                                     std::span<const uint8_t> payload, int captureWidth,
                                     uint8_t codecTag = VideoCodecTag::H264);

struct VideoRecordView {
  std::string publisher;  // as on the wire (GBK)
  int codecFlag = 0;
  char keyFrame = 0;
  int32_t sequence = 0;
  std::span<const uint8_t> payload;
};
// A video data record (operation 3, kind 1) of at least the header; nullopt
// for anything else.
std::optional<VideoRecordView> ReadVideoRecord(std::span<const uint8_t> record);
