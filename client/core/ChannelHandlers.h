// What the client's dispatchers do with the records the channels bring:
// the control dispatcher, the video-channel handler and the file-message
// handler. The core calls them on the threads that receive the records;
// the defaults do nothing, so the core runs before the dispatchers exist
// (tests and the probe observe the records through them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which connection a file message came on.
enum class FileChannel { Screen, File, Peer };

class ChannelHandlers {
 public:
  virtual ~ChannelHandlers() = default;
  // One control record (76 bytes or more), on the window thread, in
  // arrival order; the record is valid during the call.
  virtual void OnControlPacket(const uint8_t* /*record*/, size_t /*size*/) {}
  // One message of the video connection, on the video receive thread (the
  // peer-to-peer answers 39 and 40 are the core's own).
  virtual void HandleVideoMessage(const uint8_t* /*message*/, size_t /*size*/) {}
  // One message of the screen connection (window thread), of the file
  // connection (file thread) or of the peer connection (peer thread).
  virtual void HandleFileMessage(const uint8_t* /*message*/, size_t /*size*/, FileChannel /*from*/) {}
  // The video reconnect's step for one watched user, on the reconnect
  // thread: the slot of the window that shows the user (0 when none) for
  // the chairman's synchronisation, and reopening the user's video in its
  // window (which subscribes again) for a member.
  virtual int VideoWindowSlot(const std::string& /*user*/) { return 0; }
  virtual void ReopenUserVideo(const std::string& /*user*/) {}
};
