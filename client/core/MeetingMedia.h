// What the dispatchers hand to the media engine: encoded video for the
// decoder of each video window, screen data for the screen viewer, the
// movie player's records, the local pan-tilt-zoom camera, the recording of
// a window's video and the replay of remote input. The media issues fill
// it; every default does nothing. Each call names the thread it runs on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct MovieStreamRecord;

// What became of an encoded frame given to a window's decoder: queued for
// decoding (or not taken for a reason of its own), dropped after a sequence
// gap while the stream waits for its next key frame, or dropped because the
// decoder's queue was full.
enum class VideoPacketFate { Queued, LostInTransfer, LostInProcessing };

class MeetingMedia {
 public:
  virtual ~MeetingMedia() = default;

  // Video receive thread: one encoded frame for the decoder of the window
  // in `slot` (byte 2 the codec kind, the sequence number, the key-frame
  // flag). At most 499,999 bytes. The core counts what the decoder lost.
  virtual VideoPacketFate DecodeVideo(int /*slot*/, std::span<const uint8_t> /*payload*/, uint8_t /*codec*/,
                                      int32_t /*sequence*/, bool /*keyFrame*/) {
    return VideoPacketFate::Queued;
  }
  // The file handler's thread: a screen packet of the watched sharer.
  virtual void PushScreenPacket(std::span<const uint8_t> /*payload*/, uint8_t /*coder*/, int32_t /*sequence*/,
                                uint8_t /*flag*/) {}
  // The file handler's thread: the movie player's records (audio data of
  // `sender`, video data, the stream information of a member's movie) and
  // the window's movie notice (the movie window shown or hidden).
  virtual void MovieAudio(const std::string& /*sender*/, std::span<const uint8_t> /*payload*/,
                          int32_t /*sequence*/, uint8_t /*flag*/) {}
  virtual void MovieVideo(const std::string& /*sender*/, std::span<const uint8_t> /*payload*/,
                          int32_t /*sequence*/, uint8_t /*keyFrame*/) {}
  virtual void MovieStreamInfo(const std::string& /*sender*/, const MovieStreamRecord& /*record*/,
                               bool /*audioOnly*/) {}
  virtual void MovieNotice(const std::string& /*movie*/, bool /*show*/) {}
  // The 240-byte stream description of the movie this client plays; none
  // while it plays none.
  virtual std::optional<std::array<uint8_t, 240>> OwnMovieDescription() { return std::nullopt; }
  // Window thread: the movie this chairman plays is announced to a newcomer.
  virtual void AnnounceMovie(const std::string& /*newcomer*/) {}
  // Window thread: the own camera was switched on or off for the room (the
  // meeting state says so already); the device opens and its pictures are
  // sent, or it closes.
  virtual void SwitchOwnCamera(bool /*on*/) {}
  // Window thread: the local pan-tilt-zoom camera runs a command.
  virtual void ExecutePtzCommand(uint8_t /*command*/, uint8_t /*p41*/, uint8_t /*p40*/) {}
  // Window thread: the window's remote video starts or stops recording;
  // false when the window decodes nothing.
  virtual bool ToggleRemoteRecording(int /*slot*/) { return false; }
  // Window thread: a remote-input event of the user controlling this
  // desktop.
  virtual void InjectRemoteInput(const std::string& /*event*/) {}
  // Window thread: the control of this desktop ended (the controller quit
  // or left, or the sharing ended): every key and button it held is let go.
  virtual void EndRemoteControl() {}
  // Window thread: the own screen sharing's capture stops.
  virtual void StopScreenCapture() {}
  // Window thread: the own screen's pictures go out (a screen open record
  // naming this client) or stop (a screen close record naming it, or the
  // server's notice that nobody watches the own screen any more).
  virtual void SetScreenSending(bool /*on*/) {}
};
