// One recording's output file: an FFmpeg muxer with an audio stream and a
// video stream, written under a temporary name beside the final one and
// renamed once its trailer is written, so that a final name always holds a
// whole file. MP4 is written as fragmented MP4 (a fragment per video key
// frame) with every packet flushed, so a cut recording leaves a temporary
// file playable up to its last fragment. Packets arrive in their codec's
// time base; each stream's time stamps are kept strictly increasing. The
// first write error is kept and every later write refused.
//
// Not thread-safe: the engine holds the recording's lock around each call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/FfmpegHandles.h"

class RecordingFile {
 public:
  struct VideoParameters {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    AVRational timeBase{1, 25};
    const uint8_t* extradata = nullptr;  // may be null (the stream carries its headers)
    int extradataSize = 0;
    AVRational frameRate{0, 1};  // 0: one picture per tick of `timeBase`
  };
  enum class Open { Ok, NoFormat, NameTooLong, CannotOpen, HeaderFailed, NoMemory };

  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // `formatName` null: the container follows the final name's extension.
  static std::unique_ptr<RecordingFile> Create(const std::string& finalPath, const char* formatName,
                                               const AVCodecContext& audio, const VideoParameters& video,
                                               Open* result);

  // False when the packet could not be written (the error is kept); a
  // packet not after the stream's last is moved behind it.
  bool WriteVideo(AVPacket* packet, AVRational from);
  bool WriteAudio(AVPacket* packet, AVRational from);
  // Trailer, close, rename: 0 on success, else the FFmpeg or errno error
  // (the temporary file stays).
  int Finish();
  // Closed without a trailer after a failure; the temporary file stays.
  void Abandon();

  bool Failed() const { return m_error != 0; }
  int Error() const { return m_error; }
  const std::string& FinalPath() const { return m_final; }
  const std::string& TemporaryPath() const { return m_temporary; }
  bool IsMp4() const { return m_mp4; }
  int64_t VideoPackets() const { return m_videoPackets; }
  int64_t AudioPackets() const { return m_audioPackets; }

 private:
  RecordingFile() = default;
  bool write(AVPacket* packet, AVRational from, AVStream* stream, int64_t& last, int64_t& count);
  void close();

  std::string m_final, m_temporary;
  AVFormatContext* m_context = nullptr;
  AVStream* m_audio = nullptr;
  AVStream* m_video = nullptr;
  bool m_mp4 = false;
  bool m_headerWritten = false;
  int m_error = 0;
  int64_t m_lastVideoDts = INT64_MIN, m_lastAudioDts = INT64_MIN;
  int64_t m_videoPackets = 0, m_audioPackets = 0;
};
