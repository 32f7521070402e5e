// Where the audio channel puts what it receives: one encoded audio frame
// of another member, on the audio receive thread, only while the speaker is
// on. The media engine decodes it into that member's playback buffer; it
// must not block (the thread receives every 10 ms).
#pragma once

#include <cstddef>
#include <cstdint>

class AudioReceiver {
 public:
  virtual ~AudioReceiver() = default;
  // `frame` (1 to 1000 bytes) as the sender encoded it; `codingMode` 1 for
  // the old ADPCM codec setting, else 0. Valid only during the call.
  virtual void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) = 0;
};
