// The client's media object for one video stream: the encoder of what this
// PC sends (camera or screen, libx264), three software decoders and VA-API
// hardware decoding for what it receives, two bounded packet queues with a
// decode thread each, the packet pool, the renderer of its window, the
// camera graph with its frame grabber, and the brightening filter.
//
// Threads: the owner's thread makes, opens and destroys it; the video send
// thread (or the screen capture thread) encodes; receive threads push
// packets; the engine's decode threads decode and draw. See
// docs/client-threads.md for the locks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "capture/FfmpegHandles.h"
#include "client/media/video/CCaptureGraph.h"
#include "client/media/video/CDirectDraw.h"
#include "client/media/video/CPacketPool.h"
#include "client/media/video/CameraPicturePool.h"
#include "client/media/video/EncoderSettings.h"
#include "client/media/video/RecordingFile.h"
#include "client/media/video/RecordingNames.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

extern "C" {
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

class MediaHost;

// The owner's loss counters of a video stream (any thread may add).
struct VideoLossCounters {
  std::atomic<int> lostTotal{0};
  std::atomic<int> queueFull{0};
  std::atomic<int> lostInterval{0};
};

class CMediaEngine {
 public:
  static constexpr int kMaxPayload = 500000;  // payloads this size or larger are never decoded
  static constexpr size_t kQueueLimit = 10;   // a packet is accepted while this many or fewer wait
  static constexpr int kFailuresBeforeFallback = 5;

  // The hardware-decoding form (camera engine, remote video windows).
  explicit CMediaEngine(MediaHost* host);
  // The software-decoding form; the text is not used.
  CMediaEngine(MediaHost* host, const std::string& noHardware);
  ~CMediaEngine();
  CMediaEngine(const CMediaEngine&) = delete;
  CMediaEngine& operator=(const CMediaEngine&) = delete;

  // --- Encoding (the owner opens; the send or capture thread encodes).
  // Opens the camera graph and the camera encoder. The size may be changed
  // by probing. False when the camera or the encoder cannot be opened (a
  // message says why).
  bool OpenCamera(int deviceNumber, int* width, int* height, const std::string& codecName, int bitRate,
                  int frameRate, int quantiserOffset, bool vbr, bool probe, bool mjpeg, bool mirror);
  // The camera encoder alone, for pictures of the caller's own.
  bool OpenCameraEncoder(int width, int height, const std::string& codecName, int bitRate, int frameRate,
                         int quantiserOffset, bool vbr);
  bool OpenScreenEncoder(int width, int height, const std::string& codecName, int bitRate, int frameRate,
                         int quantiserMode);
  // The encoder closed, so that the next open makes a new one at the size
  // and rate given then (the camera made again with new settings). Not
  // while another thread encodes.
  void CloseEncoder();
  // Encodes one BGR24 picture of the encoder's size into `out`: the packet's
  // size, 0 when nothing came out or the packet did not fit `capacity`
  // (then it is dropped and counted).
  int EncodeCameraFrame(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame, bool brighten);
  int EncodeScreenFrame(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame);
  // The grabber's latest camera picture, copied; null when there is none.
  const uint8_t* GetCameraFrame(int* size);
  // The grabber's next camera picture after the one numbered `after`,
  // shared, not copied; null when none came within `wait` or `stop` was asked.
  CameraPictureRef WaitCameraPicture(uint64_t after, std::chrono::milliseconds wait, std::stop_token stop);

  // --- Receiving (receive threads).
  // What became of a pushed packet: queued; lost after a sequence gap
  // (dropped until the next key frame); dropped by a full queue; not
  // taken (nothing to push, or no packet free in the pool).
  enum class Push { Queued, Lost, QueueFull, NotTaken };
  Push PushVideoPacket(const uint8_t* data, int size, VideoLossCounters* counters, const std::string& sender,
                       int tag, int sequence, char keyFrame);
  // 1 queued (or dropped by a full queue), 0 refused by the sequence rules.
  int PushScreenPacket(const uint8_t* data, int size, int tag, int sequence, char keyFrame);

  // --- Recording (paths in: the owner asks the user or takes its folder).
  // The own recording (local: the camera engine's camera; screen: the
  // screen capture engine's screen) and the remote recording (a window
  // engine's received packets) each with the sound this engine encodes.
  //
  // The AAC encoder (64 kbit/s, 16 kHz mono); false with a system message
  // when it cannot be made (the recording does not start).
  bool OpenAacEncoder();
  // One 60 ms block (960 samples, 16 kHz mono) into the recordings that
  // run: the AAC bytes written, 0 when the sound is not being recorded.
  // `out` and `samples` are not used. One audio thread per engine.
  int EncodeAudioFrame(uint8_t* out, int samples, const int16_t* pcm);
  // The same for a block that came at `arrivalUs` (the engine's clock) and
  // is encoded later by another thread (the screen recorder's capture).
  int EncodeAudioFrameAt(const int16_t* pcm, int64_t arrivalUs);
  // Opens a new own recording at `path` (header written, flag clear: the
  // owner then calls SetOwnRecording(true)). False with the reason told.
  bool StartLocalRecording(const std::string& path);
  bool StartScreenRecording(const std::string& path);
  // The local recording of a stream that comes encoded (a network camera's
  // in place of the own camera): `video` is its codec, size and
  // configuration, and its packets are written as they come
  // (RecordOwnStreamPacket), never encoded again; no encoder is needed.
  bool StartLocalRecordingOfStream(const std::string& path, const RecordingFile::VideoParameters& video);
  // One packet of that stream (the caller's thread, any one at a time), its
  // times in microseconds of the source's clock (AV_NOPTS_VALUE where it has
  // none). The recording starts at a key frame; the source's times keep the
  // pictures' spacing, placed by the first one's arrival, and where they go
  // back or leave the arrival by more than 10 s (the source's clock jumped)
  // the arrival places them again. Nothing while no such recording runs.
  void RecordOwnStreamPacket(const uint8_t* data, int size, bool key, int64_t ptsUs, int64_t dtsUs);
  // The own recording is of a stream given from outside.
  bool OwnRecordingOfStream();
  // Opens the remote recording of the received stream (container by the
  // extension) and sets its flag. The owner checks HasDecodedPicture first.
  bool StartRemoteRecording(const std::string& path);
  // The own recording's trailer: 0 or the FFmpeg error.
  int WriteRecordingTrailer();
  // The owner's flag of the own recording: set after a start, cleared to stop.
  void SetOwnRecording(bool on);
  // The owner's stops: flag cleared, trailer written, file closed and given
  // its final name. True only when the whole file is under its final name.
  bool StopOwnRecording();
  bool StopRemoteRecording();
  bool OwnRecording() const { return m_recordingFlag.load() != 0; }
  bool RemoteRecording() const { return m_remoteRecordingFlag.load() != 0; }
  bool HasOwnRecordingFile();
  // A received picture was decoded (the remote recording knows its size).
  bool HasDecodedPicture() const { return m_decodedWidth.load() > 0; }
  // The last recording that ended by a write error: the file that holds
  // what was written (empty when none did).
  std::string LastFailedRecording();
  // Microseconds of the clock recordings are stamped by (FFmpeg's wall
  // clock unless a test sets its own).
  void SetClockForTesting(int64_t (*clock)());
  int64_t AacSamplesEncodedForTesting();
  int AacBufferedBytesForTesting();
  bool HasResamplerForTesting();
  // The recording stamp the next camera or screen frame would get: -1 when
  // the pacing would drop it, -2 when nothing is stamped (no recording);
  // nothing is encoded.
  int64_t StampFrameForTesting();

  // --- Pictures.
  // The local picture (BGR24) scaled to the window and drawn, on the
  // caller's thread (one thread at a time). The scaler is kept while the
  // picture's and the window's sizes stay.
  void DrawRgbFrame(const uint8_t* bgr, int width, int height);
  // The same on the engine's own preview thread, so that the caller (the
  // video send thread) does not wait for the scaling: the picture is shared,
  // and a picture not yet drawn when the next comes is left out.
  void ShowPreview(CameraPictureRef picture);
  // Scalers DrawRgbFrame has made (tests), and pictures it drew.
  uint64_t PreviewScalersMade() const { return m_previewScalersMade.load(); }
  uint64_t PreviewsDrawn() const { return m_previewsDrawn.load(); }
  // Turns a BGR24 picture of the encoder's size upside down.
  void FlipImage(uint8_t* bgr);
  // The last screen picture (BGRX) with its size, for the screen viewer.
  std::vector<uint8_t> CopyDisplayBuffer(int* width, int* height) const;

  CDirectDraw& Renderer() { return m_renderer; }
  CCaptureGraph& CaptureGraph() { return m_graph; }
  CFrameGrabber& Grabber() { return m_graph.Grabber(); }

  // --- Owner flags and labels (the engine reads only the caption flag).
  std::atomic<uint8_t> m_captionFlag{0};
  std::atomic<uint8_t> m_acceptingPackets{1};
  std::string m_streamName;
  std::string m_memberName;

  // --- State.
  bool IsHardwareActive() const { return m_hardwareActive.load(); }
  int CodecKind() const { return m_codecKind.load(); }
  int EncoderWidth() const { return m_encoderWidth; }
  int EncoderHeight() const { return m_encoderHeight; }
  uint64_t OversizeDrops() const { return m_oversizeDrops.load(); }
  uint64_t DecodeErrors() const { return m_decodeErrors.load(); }
  size_t VideoQueueLength();

  // --- Test seams.
  // Counts decode failures as if hardware decoding were active (the
  // decoders stay software), so the fallback can be driven without a device.
  void MarkHardwareActiveForTesting();
  // While held, the decode threads take no packets (queues fill up).
  void HoldDecodingForTesting(bool hold);
  static void ResetHardwareDrawnForTesting();

 private:
  struct Queue {
    sys::Mutex lock;  // the packets and the sequence state
    sys::CondVar cond;
    std::deque<CPacketPool::Packet> packets GUARDED_BY(lock);
    sys::WorkerThread thread;
    std::atomic<bool> stop{false};
    int last GUARDED_BY(lock) = 0;
    bool waitingForKey GUARDED_BY(lock) = false;
  };
  struct Decoder {
    const AVCodec* codec = nullptr;
    ff::CodecContext context;
  };

  void construct(bool hardwareForm);
  void decodeThread(Queue& queue, bool screen);
  void startScreenDecodeThread();
  void stopQueue(Queue& queue);
  // Sequence rules shared by both queues: true when the packet goes on.
  bool admit(Queue& queue, int sequence, char keyFrame, VideoLossCounters* counters, const char* lossText)
      REQUIRES(queue.lock);

  bool openEncoder(const AVCodec* codec, int width, int height, int bitRate, int frameRate, int gop);
  // Recording.
  struct VideoTiming {
    int64_t start = 0;       // 0: set by the first screen frame
    int64_t lastStamp = -1;  // -1: no frame stamped yet
    int64_t lastPts = -1;
  };
  int64_t now() const { return m_clock(); }
  bool openAacLocked() REQUIRES(m_aacLock);
  bool startOwn(recording::OwnKind kind, const std::string& path);
  bool startOwnWith(recording::OwnKind kind, const std::string& path,
                    const RecordingFile::VideoParameters& video, bool stream);
  // The stamp of the frame about to be encoded; -1 to drop it, -2 when the
  // own recording does not stamp.
  int64_t stampFrame(bool* forceKey);
  void writeOwnVideo(const AVPacket* packet, int64_t stamp);
  void recordRemotePacket(const MediaPacket& packet);
  void encodeAacFrames(int* written) REQUIRES(m_aacLock);
  void writeAudioPacket(AVPacket* packet) REQUIRES(m_aacLock);
  // A write failed: the recording stops at once and the user is told which
  // file holds what was written.
  void reportWriteFailure(const std::string& temporaryPath);
  void tellOpenFailure(RecordingFile::Open why);
  int encode(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame, bool brighten);
  bool buildBrighteningGraph();

  void initHardwareDecoding();
  bool openDecoders(bool hardware);
  ff::CodecContext makeDecoderContext(const AVCodec* codec, bool hardware);
  void selectDecoder(int kind);
  void fallBackToSoftwareDecoding();
  static AVPixelFormat getHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats);
  int decodeVideoPacket(const MediaPacket& packet);
  int decodeScreenPacket(const MediaPacket& packet);
  // Sends the packet and takes at most one picture: the result (<0 error),
  // *got when a picture came out.
  int decodeInto(AVCodecContext* ctx, AVPacket* pkt, const MediaPacket& packet, AVFrame* frame, bool* got);
  int decodeFailed(int result);
  // Scales (or converts) the picture to BGRX at tw x th into the display
  // buffer; false when it cannot.
  bool toDisplay(const AVFrame* frame, int tw, int th, ff::Sws& sws, int (&made)[5]);
  // The scaling filter of a picture shown at tw x th: bicubic where the size
  // stays, two-tap bilinear where it changes.
  static int displayScaleFlags(int sw, int sh, int tw, int th);
  void drawHardwarePicture(AVFrame* frame, const std::string& sender);

  MediaHost* m_host;
  CDirectDraw m_renderer;
  CCaptureGraph m_graph;
  CPacketPool m_pool;

  // Encoding (owner opens, one encoding thread uses).
  std::atomic<int> m_codecKind{0};
  int m_bitRate = 0, m_frameRate = 0;
  int m_encoderWidth = 0, m_encoderHeight = 0;
  bool m_screenEncoder = false;
  bool m_vbr = false;
  int m_quantiserOffset = 0;
  std::optional<int> m_screenQuantiser;
  ff::CodecContext m_encoder;
  ff::Frame m_encoderFrame;
  ff::Packet m_encoderPacket;
  ff::Sws m_bgrToYuv;
  std::vector<uint8_t> m_yuv;
  int64_t m_pts = 0;
  ff::FilterGraph m_brightenGraph;
  AVFilterContext* m_brightenSource = nullptr;
  AVFilterContext* m_brightenSink = nullptr;
  bool m_brightenReady = false;
  int m_brightenWidth = 0;
  ff::Frame m_filtered;
  std::atomic<uint64_t> m_oversizeDrops{0};
  // The local preview (DrawRgbFrame's thread: the preview thread, or the
  // caller's where it draws itself).
  std::vector<uint8_t> m_previewBuffer;
  ff::Sws m_previewSws;
  int m_previewSwsMade[4] = {};  // picture width, height, window width, height
  std::atomic<uint64_t> m_previewScalersMade{0}, m_previewsDrawn{0};
  void previewThread(sys::WorkerThread& self);
  void stopPreview();
  sys::Mutex m_previewLock;  // the next picture, the thread's start and end
  sys::CondVar m_previewCond;
  CameraPictureRef m_previewNext GUARDED_BY(m_previewLock);
  bool m_previewClosed GUARDED_BY(m_previewLock) = false;
  sys::WorkerThread m_previewThread;  // started by the first ShowPreview

  // Recording.
  int64_t (*m_clock)() = &av_gettime;
  std::atomic<uint8_t> m_recordingFlag{0};
  std::atomic<uint8_t> m_remoteRecordingFlag{0};
  sys::Mutex m_aacLock;  // the AAC encoder and its samples; taken before a recording's lock
  ff::CodecContext m_aac GUARDED_BY(m_aacLock);
  ff::Frame m_aacFrame GUARDED_BY(m_aacLock);
  ff::Packet m_aacPacket GUARDED_BY(m_aacLock);
  struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
  };
  std::unique_ptr<SwrContext, SwrFree> m_swr GUARDED_BY(m_aacLock);
  static constexpr int kSampleBufferBytes = 16384;
  std::vector<uint8_t> m_samples GUARDED_BY(m_aacLock);
  int m_samplesFill GUARDED_BY(m_aacLock) = 0;
  int64_t m_samplesEncoded GUARDED_BY(m_aacLock) = 0;
  int64_t m_audioStart GUARDED_BY(m_aacLock) = 0;  // 0: the sound is not recorded
  int64_t m_audioBase GUARDED_BY(m_aacLock) = -1;  // samples before the first block
  sys::Mutex m_ownLock;                            // the own recording's file and its video timing
  std::unique_ptr<RecordingFile> m_own GUARDED_BY(m_ownLock);
  bool m_ownScreen GUARDED_BY(m_ownLock) = false;
  bool m_ownWaitingForKey GUARDED_BY(m_ownLock) = true;
  bool m_ownStream GUARDED_BY(m_ownLock) = false;         // packets given, not encoded here
  bool m_streamUntimedKey GUARDED_BY(m_ownLock) = false;  // a first key frame without a decoding time passed
  int64_t m_streamOffset GUARDED_BY(m_ownLock) = INT64_MIN;  // source time -> recording time
  int64_t m_streamLast GUARDED_BY(m_ownLock) = INT64_MIN;    // the last decoding time written
  ff::Packet m_streamPacket GUARDED_BY(m_ownLock);
  VideoTiming m_cameraTiming GUARDED_BY(m_ownLock), m_screenTiming GUARDED_BY(m_ownLock);
  // Encoder pts -> recording stamp of the frames in the encoder (send thread).
  struct PendingStamp {
    int64_t encoderPts = -1;
    int64_t stamp = -1;
  };
  PendingStamp m_pendingStamps[16];
  ff::Packet m_recordPacket;  // send thread
  sys::Mutex m_remoteLock;    // the remote recording's file and its stamps
  std::unique_ptr<RecordingFile> m_remote GUARDED_BY(m_remoteLock);
  int64_t m_remoteStart GUARDED_BY(m_remoteLock) = 0;
  int64_t m_remoteFrames GUARDED_BY(m_remoteLock) = 0;
  bool m_remoteWaitingForKey GUARDED_BY(m_remoteLock) = true;
  ff::Packet m_remotePacket GUARDED_BY(m_remoteLock);
  std::atomic<int> m_decodedWidth{0}, m_decodedHeight{0}, m_decodedCodec{-1};
  sys::Mutex m_failureLock;
  std::string m_lastFailed GUARDED_BY(m_failureLock);

  // Decoding (decode threads).
  Decoder m_decoders[3];
  int m_currentDecoder = -1;
  bool m_decoderSelected = false;
  ff::Frame m_decodeFrame;
  ff::Frame m_transferFrame;
  ff::Packet m_decodePacket;
  // The screen decode thread's own H.264 decoder, so the two threads share
  // no codec state even when one engine is given both kinds of packets.
  ff::CodecContext m_screenDecoder;
  ff::Frame m_screenFrame;
  ff::Packet m_screenPacket;
  ff::Buffer m_hardwareDevice;
  std::atomic<bool> m_hardwareActive{false};
  int m_failures = 0;
  std::atomic<uint64_t> m_decodeErrors{0};
  ff::Sws m_videoSws, m_screenSws, m_hardwareSws;
  int m_videoSwsMade[5] = {}, m_screenSwsMade[5] = {}, m_hardwareSwsMade[5] = {};
  std::vector<uint8_t> m_hardwareBuffer;
  mutable sys::Mutex m_displayLock;  // the display buffer and its size
  std::vector<uint8_t> m_display GUARDED_BY(m_displayLock);
  int m_displayWidth GUARDED_BY(m_displayLock) = 0, m_displayHeight GUARDED_BY(m_displayLock) = 0;

  Queue m_video, m_screen;
  sys::Mutex m_screenStart;  // the screen queue's thread starts once, and not after the stop
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_hold{false};
  std::stop_source m_stopSource;
};
