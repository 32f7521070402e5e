// The video data record: the 40-byte media header (operation 3, kind 1,
// codec flag, key-frame flag, sequence, the publisher's name, the capture
// width's resolution code) followed by the encoded frame; and reading one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/media/video/EncoderSettings.h"

std::vector<uint8_t> MakeVideoRecord(const std::string& publisherUtf8, int32_t sequence, bool keyFrame,
                                     std::span<const uint8_t> payload, int captureWidth,
                                     int codecFlag = codec_kind::kH264);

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
