// The local recording while a network camera is the own video source: the
// camera's stream as the camera engine's own recording takes it (its codec,
// size and configuration; its packets are written unchanged), and each of
// its packets handed on.
#pragma once

#include "client/media/camera/CIpCamera.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/RecordingFile.h"

namespace ipcamera {

// Points into `format`, which must outlive the start it is given to.
inline RecordingFile::VideoParameters RecordingParameters(const CIpCamera::VideoFormat& format) {
  RecordingFile::VideoParameters video;
  video.codec = static_cast<AVCodecID>(format.codecId);
  video.width = format.width;
  video.height = format.height;
  video.timeBase = {1, 90000};  // the RTP clock of video
  video.extradata = format.extradata.empty() ? nullptr : format.extradata.data();
  video.extradataSize = static_cast<int>(format.extradata.size());
  if (format.frameRateNum > 0 && format.frameRateDen > 0)
    video.frameRate = {format.frameRateNum, format.frameRateDen};
  return video;
}

inline void RecordPacket(CMediaEngine& engine, const CIpCamera::VideoPacket& packet) {
  if (!engine.OwnRecording()) return;
  const std::span<const uint8_t> payload = packet.Payload();
  engine.RecordOwnStreamPacket(payload.data(), static_cast<int>(payload.size()), packet.key, packet.ptsUs,
                               packet.dtsUs);
}

}  // namespace ipcamera
