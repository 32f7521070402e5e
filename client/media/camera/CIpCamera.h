// A network camera as the own video source: its RTSP stream (over TCP) is
// read on a receive thread of its own and every video packet goes on
// unchanged behind the 40-byte media header, as this member's video; the
// camera's sound, decoded and resampled to 16 kHz mono, comes out in the
// microphone's 1920-byte blocks.
//
// Threads: the window thread makes, starts and stops the camera; the
// receive thread calls the Sink (which posts boxes and messages on to the
// window). Stop ends a read at once (FFmpeg's interrupt callback) and joins
// the thread; a stalled source times a read out after 10 s by itself.
//
// The address a camera is started with is the one the user sees (the
// dialog's box, the history, `rtsp`): an address found over ONVIF carries
// the camera's user but not its password, which the camera puts in only
// when it opens the stream (Start's credentials), so the password stays
// in the protected settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sys/WorkerThread.h"

class CIpCamera {
 public:
  static constexpr size_t kAddressLimit = 177;
  // Receivers take records of at most 499,999 bytes of packet.
  static constexpr size_t kPacketLimit = 500000;
  static constexpr int kAudioRate = 16000;
  static constexpr size_t kAudioBlockSamples = 960;  // 1920 bytes, the microphone's block
  static constexpr const char* kOpenFailed = "rtsp地址错误或用户名和密码不正确";
  static constexpr const char* kOpened = "监控摄像机正常打开，正在获取数据流";
  static constexpr const char* kNoAudioDecoder = "不能找到网络摄像机的音频解码，无法接收音频数据";
  static constexpr const char* kTooLarge =
      "网络摄像机的数据流超过DIZ服务器传输的最大值，请调低网络摄像机的视频传输率";
  // A packet time the source did not give (FFmpeg's AV_NOPTS_VALUE).
  static constexpr int64_t kNoTime = INT64_MIN;

  // The camera's video stream as it was found.
  struct VideoFormat {
    uint8_t codec = 0;  // the header's codec flag
    int codecId = 0;    // FFmpeg's AVCodecID of the stream
    int width = 0;
    int height = 0;
    std::vector<uint8_t> extradata;          // the stream's configuration (may be empty)
    int frameRateNum = 0, frameRateDen = 1;  // 0: not known
  };
  // One video packet as it is sent: the record (header and packet) with
  // the header's fields, and the packet's times in microseconds of the
  // camera's clock (kNoTime where the stream has none).
  struct VideoPacket {
    std::span<const uint8_t> record;
    uint8_t codec = 0;
    int32_t sequence = 0;
    bool key = false;
    int64_t ptsUs = kNoTime;
    int64_t dtsUs = kNoTime;
    std::span<const uint8_t> Payload() const;
  };

  // Called on the receive thread.
  class Sink {
   public:
    virtual ~Sink() = default;
    // The stream did not open, or holds no video: the box kOpenFailed
    // ("提示") and 1330 through the window; `clearSaveOnvif` for the first.
    virtual void OpenFailed(bool clearSaveOnvif) = 0;
    virtual void SystemMessage(const std::string& text) = 0;
    // Reading starts: the camera's video replaces the local camera's.
    virtual void VideoStarted(const VideoFormat& format) = 0;
    virtual void VideoRecord(const VideoPacket& packet) = 0;
    // One block of the camera's sound, kAudioBlockSamples at 16 kHz.
    virtual void AudioBlock(std::span<const int16_t> samples) = 0;
    // The thread ends (after a failure, a read error or Stop).
    virtual void Ended() = 0;
  };

  CIpCamera(Sink& sink, std::string ownName);
  ~CIpCamera();
  CIpCamera(const CIpCamera&) = delete;
  CIpCamera& operator=(const CIpCamera&) = delete;

  // The address cut to kAddressLimit characters; false when a thread runs.
  // The stream is opened with the password put in when the address names
  // `user` without a password (see OnvifUri.h).
  bool Start(const std::string& address, const std::string& user = {}, const std::string& password = {});
  void Stop();
  const std::string& Address() const { return m_address; }
  bool AudioReady() const { return m_audioReady.load(); }
  // Addresses found over ONVIF through this camera, in order.
  std::vector<std::string>& FoundAddresses() { return m_found; }
  // Tests: the sequence the next packet's follows.
  void SetSequence(int32_t sequence) { m_sequence = sequence; }

 private:
  void receive(sys::WorkerThread& self);

  Sink& m_sink;
  const std::string m_ownName;
  std::string m_address;
  std::string m_openAddress;  // the address with the kept password; never logged
  int32_t m_sequence = 0;     // the receive thread's while it runs
  std::atomic<bool> m_audioReady{false};
  std::vector<std::string> m_found;
  sys::WorkerThread m_thread;
};

// `address` with the user information between "//" and "@" shown as "***",
// for logs and messages.
std::string MaskUserInfo(const std::string& address);
