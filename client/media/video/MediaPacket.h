// One received video or screen packet in a pooled buffer: the payload is
// always followed by 64 zero bytes, as the decoders read past the end.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/mem.h>
}

struct MediaPacket {
  static constexpr int kPadding = 64;

  uint8_t* data = nullptr;  // av_realloc'd, capacity + kPadding bytes
  int size = 0;
  int capacity = 0;
  int tag = 0;  // codec flag of the packet's media header
  char sender[30] = {};
  int64_t arrivalUs = 0;  // the clock when it was queued, for the remote recording's stamps
  bool keyFrame = false;

  MediaPacket() = default;
  ~MediaPacket() { av_free(data); }
  MediaPacket(const MediaPacket&) = delete;
  MediaPacket& operator=(const MediaPacket&) = delete;
};
