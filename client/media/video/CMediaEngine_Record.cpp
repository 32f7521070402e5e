// CMediaEngine: the recordings. The AAC encoder turns 60 ms blocks of the
// microphone (camera engine), the screen capture's sound (screen engine) or
// the played mix (window engines) into 1024-sample frames stamped by the
// count of samples encoded; the encoders stamp and pace their frames while
// the own recording's flag is set; the decode thread copies received
// packets into the remote recording, stamped by their arrival; a network
// camera's packets go into the local recording as they come.
//
// Locks: m_aacLock (the encoder and its samples) is taken before
// m_ownLock or m_remoteLock (a recording's file and stamps); every write,
// start and stop holds the lock of the recording it touches.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/media/video/CMediaEngine.h"
#include "client/media/video/MediaHost.h"
#include "client/media/video/MediaLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/time.h>
}

namespace {

constexpr int kSampleRate = 16000;
constexpr int kBlockSamples = 960;
constexpr int kMinSamples = 100;
constexpr const char* kCannotOpenText = "不能打开文件,可能由于文件正被打开";
constexpr const char* kAacFailureText = "编码初始化出错";

}  // namespace

void CMediaEngine::SetClockForTesting(int64_t (*clock)()) { m_clock = clock ? clock : &av_gettime; }

bool CMediaEngine::OpenAacEncoder() {
  sys::MutexLock g(m_aacLock);
  return openAacLocked();
}

bool CMediaEngine::openAacLocked() {
  m_aac.reset();
  m_aacFrame.reset();
  m_swr.reset();
  m_samples.assign(kSampleBufferBytes, 0);
  m_samplesFill = 0;
  m_samplesEncoded = 0;
  m_audioBase = -1;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) {
    media_log::Debug("AAC codec not found\n");
    if (m_host) m_host->PostSystemMessage(kAacFailureText);
    return false;
  }
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx) {
    if (m_host) m_host->PostSystemMessage(kAacFailureText);
    return false;
  }
  ctx->codec_type = AVMEDIA_TYPE_AUDIO;
  ctx->bit_rate = 64000;
  ctx->sample_rate = kSampleRate;
  ctx->time_base = {1, kSampleRate};
  av_channel_layout_default(&ctx->ch_layout, 1);
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // The MP4 muxer wants the decoder configuration in its header.
  ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    media_log::Debug("could not open codec\n");
    if (m_host) m_host->PostSystemMessage(kAacFailureText);
    return false;
  }
  ff::Frame frame = ff::MakeFrame();
  m_aacPacket = ff::MakePacket();
  if (!frame || !m_aacPacket) return false;
  frame->nb_samples = ctx->frame_size;
  frame->format = ctx->sample_fmt;
  av_channel_layout_default(&frame->ch_layout, 1);
  frame->sample_rate = kSampleRate;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    media_log::Debug("Error allocating audio frame buffer\n");
    return false;
  }
  m_aacFrame = std::move(frame);
  m_aac = std::move(ctx);
  return true;
}

int CMediaEngine::EncodeAudioFrame(uint8_t* /*out*/, int /*samples*/, const int16_t* pcm) {
  return EncodeAudioFrameAt(pcm, now());
}

int CMediaEngine::EncodeAudioFrameAt(const int16_t* pcm, int64_t arrivalUs) {
  if (!pcm) return 0;
  sys::MutexLock g(m_aacLock);
  if (!m_aac || m_audioStart == 0) return 0;
  if (!m_swr) {
    SwrContext* s = nullptr;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLTP, kSampleRate, &mono, AV_SAMPLE_FMT_S16, kSampleRate,
                            0, nullptr) < 0 ||
        !s || swr_init(s) < 0) {
      swr_free(&s);
      return 0;
    }
    m_swr.reset(s);
  }
  if (m_audioBase < 0) {
    // The first block's samples were taken during the 60 ms before it
    // came: the sound starts there on the recording's clock.
    const int64_t elapsed = av_rescale(arrivalUs - m_audioStart, kSampleRate, 1000000);
    m_audioBase = std::max<int64_t>(0, elapsed - kBlockSamples);
  }
  constexpr int kBytes = 4;  // one float channel
  int64_t n = av_rescale_rnd(swr_get_delay(m_swr.get(), kSampleRate) + kBlockSamples, kSampleRate,
                             kSampleRate, AV_ROUND_UP);
  const int space = kSampleBufferBytes - m_samplesFill;
  if (n * kBytes > space) {
    n = space / kBytes;
    if (n < kMinSamples) return 0;  // the block is lost
  }
  uint8_t* outPlanes[1] = {m_samples.data() + m_samplesFill};
  const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(pcm)};
  const int converted = swr_convert(m_swr.get(), outPlanes, int(n), inPlanes, kBlockSamples);
  if (converted <= 0) return 0;
  m_samplesFill += converted * kBytes;
  int written = 0;
  encodeAacFrames(&written);
  return written;
}

void CMediaEngine::encodeAacFrames(int* written) {
  const int frameSamples = m_aac->frame_size > 0 ? m_aac->frame_size : 1024;
  const int frameBytes = frameSamples * 4;
  while (m_samplesFill >= frameBytes) {
    if (av_frame_make_writable(m_aacFrame.get()) < 0) return;
    std::memcpy(m_aacFrame->data[0], m_samples.data(), size_t(frameBytes));
    m_aacFrame->nb_samples = frameSamples;
    // Stamped by the samples encoded: consecutive frames never share a pts.
    m_aacFrame->pts = av_rescale_q(m_audioBase + m_samplesEncoded, {1, kSampleRate}, m_aac->time_base);
    m_samplesEncoded += frameSamples;
    std::memmove(m_samples.data(), m_samples.data() + frameBytes, size_t(m_samplesFill - frameBytes));
    m_samplesFill -= frameBytes;
    if (avcodec_send_frame(m_aac.get(), m_aacFrame.get()) < 0) continue;
    AVPacket* pkt = m_aacPacket.get();
    while (avcodec_receive_packet(m_aac.get(), pkt) >= 0) {
      *written += pkt->size;
      writeAudioPacket(pkt);
      av_packet_unref(pkt);
    }
  }
}

void CMediaEngine::writeAudioPacket(AVPacket* pkt) {
  const AVRational tb = m_aac->time_base;
  std::string failed;
  if (m_recordingFlag.load()) {
    ff::Packet copy(av_packet_clone(pkt));
    sys::MutexLock g(m_ownLock);
    if (copy && m_own && m_recordingFlag.load() && !m_own->WriteAudio(copy.get(), tb)) {
      failed = m_own->TemporaryPath();
      m_recordingFlag.store(0);
      m_own->Abandon();
      m_own.reset();
    }
  }
  if (m_remoteRecordingFlag.load()) {
    ff::Packet copy(av_packet_clone(pkt));
    sys::MutexLock g(m_remoteLock);
    if (copy && m_remote && m_remoteRecordingFlag.load() && !m_remote->WriteAudio(copy.get(), tb)) {
      if (failed.empty()) failed = m_remote->TemporaryPath();
      m_remoteRecordingFlag.store(0);
      m_remote->Abandon();
      m_remote.reset();
    }
  }
  if (!failed.empty()) reportWriteFailure(failed);
}

void CMediaEngine::reportWriteFailure(const std::string& temporaryPath) {
  {
    sys::MutexLock g(m_failureLock);
    m_lastFailed = temporaryPath;
  }
  const std::string text = "录像写入失败(磁盘可能已满)，已停止录制；已录下的内容保存在 " + temporaryPath;
  if (m_host) {
    m_host->PostSystemMessage(text);
    m_host->ShowMessage("提示", text);
  }
}

std::string CMediaEngine::LastFailedRecording() {
  sys::MutexLock g(m_failureLock);
  return m_lastFailed;
}

void CMediaEngine::tellOpenFailure(RecordingFile::Open why) {
  if (why == RecordingFile::Open::CannotOpen && m_host) m_host->ShowMessage("提示", kCannotOpenText);
  if (why == RecordingFile::Open::NameTooLong) media_log::Debug("the recording's file name is too long\n");
}

bool CMediaEngine::StartLocalRecording(const std::string& path) {
  return startOwn(recording::OwnKind::Local, path);
}

bool CMediaEngine::StartScreenRecording(const std::string& path) {
  return startOwn(recording::OwnKind::Screen, path);
}

bool CMediaEngine::startOwn(recording::OwnKind kind, const std::string& path) {
  if (!m_encoder) {
    media_log::Debug("no encoder to record\n");
    return false;
  }
  RecordingFile::VideoParameters video;
  video.codec = m_encoder->codec_id;
  video.width = m_encoderWidth;
  video.height = m_encoderHeight;
  video.timeBase = m_encoder->time_base;
  video.extradata = m_encoder->extradata;
  video.extradataSize = m_encoder->extradata_size;
  return startOwnWith(kind, path, video, false);
}

bool CMediaEngine::StartLocalRecordingOfStream(const std::string& path,
                                               const RecordingFile::VideoParameters& video) {
  if (video.codec == AV_CODEC_ID_NONE || video.width <= 0 || video.height <= 0) {
    media_log::Debug("no stream to record\n");
    return false;
  }
  return startOwnWith(recording::OwnKind::Local, path, video, true);
}

bool CMediaEngine::startOwnWith(recording::OwnKind kind, const std::string& path,
                                const RecordingFile::VideoParameters& video, bool stream) {
  // A recording still present is finished first.
  StopOwnRecording();
  sys::MutexLock a(m_aacLock);
  if (!openAacLocked()) return false;
  RecordingFile::Open why = RecordingFile::Open::Ok;
  auto file = RecordingFile::Create(path, "mp4", *m_aac, video, &why);
  if (!file) {
    tellOpenFailure(why);
    return false;
  }
  sys::MutexLock g(m_ownLock);
  const int64_t t = now();
  m_own = std::move(file);
  m_ownScreen = kind == recording::OwnKind::Screen;
  m_ownWaitingForKey = true;
  m_ownStream = stream;
  m_streamUntimedKey = false;
  m_streamOffset = INT64_MIN;
  m_streamLast = INT64_MIN;
  if (m_ownScreen)
    m_screenTiming = VideoTiming{.start = t};
  else
    m_cameraTiming = VideoTiming{.start = t};
  for (auto& p : m_pendingStamps) p = PendingStamp{};
  m_audioStart = t;
  m_audioBase = -1;
  m_samplesFill = 0;
  m_samplesEncoded = 0;
  return true;
}

void CMediaEngine::SetOwnRecording(bool on) { m_recordingFlag.store(on ? 1 : 0); }

bool CMediaEngine::HasOwnRecordingFile() {
  sys::MutexLock g(m_ownLock);
  return m_own != nullptr;
}

int CMediaEngine::WriteRecordingTrailer() {
  std::unique_ptr<RecordingFile> file;
  {
    sys::MutexLock g(m_ownLock);
    file = std::move(m_own);
  }
  return file ? file->Finish() : AVERROR(EINVAL);
}

bool CMediaEngine::StopOwnRecording() {
  {
    sys::MutexLock a(m_aacLock);
    m_audioStart = 0;
  }
  sys::MutexLock g(m_ownLock);
  m_recordingFlag.store(0);
  if (!m_own) return false;
  const int r = m_own->Finish();
  m_own.reset();
  return r == 0;
}

bool CMediaEngine::StartRemoteRecording(const std::string& path) {
  const int width = m_decodedWidth.load(), height = m_decodedHeight.load(), kind = m_decodedCodec.load();
  if (width <= 0 || kind < 0) return false;
  StopRemoteRecording();
  sys::MutexLock a(m_aacLock);
  if (!openAacLocked()) return false;
  RecordingFile::VideoParameters video;
  video.codec = kind == codec_kind::kMpeg4  ? AV_CODEC_ID_MPEG4
                : kind == codec_kind::kHevc ? AV_CODEC_ID_HEVC
                                            : AV_CODEC_ID_H264;
  video.width = width;
  video.height = height;
  video.timeBase = {1, 1000};
  RecordingFile::Open why = RecordingFile::Open::Ok;
  auto file = RecordingFile::Create(path, nullptr, *m_aac, video, &why);
  if (!file) {
    tellOpenFailure(why);
    return false;
  }
  sys::MutexLock g(m_remoteLock);
  const int64_t t = now();
  m_remote = std::move(file);
  m_remoteStart = t;
  m_remoteFrames = 0;
  m_remoteWaitingForKey = true;
  if (!m_remotePacket) m_remotePacket = ff::MakePacket();
  m_audioStart = t;
  m_audioBase = -1;
  m_remoteRecordingFlag.store(1);
  return true;
}

bool CMediaEngine::StopRemoteRecording() {
  {
    sys::MutexLock a(m_aacLock);
    if (!m_recordingFlag.load()) m_audioStart = 0;
  }
  sys::MutexLock g(m_remoteLock);
  m_remoteRecordingFlag.store(0);
  if (!m_remote) return false;
  const int r = m_remote->Finish();
  m_remote.reset();
  return r == 0;
}

bool CMediaEngine::OwnRecordingOfStream() {
  sys::MutexLock g(m_ownLock);
  return m_own && m_ownStream;
}

void CMediaEngine::RecordOwnStreamPacket(const uint8_t* data, int size, bool key, int64_t ptsUs,
                                         int64_t dtsUs) {
  if (!m_recordingFlag.load() || !data || size <= 0) return;
  // Bursts after a stall put the source's times up to a read's time-out
  // (10 s) off the arrival; only a jump beyond that, or backwards, is the
  // source's clock itself.
  constexpr int64_t kResyncUs = 10000000;
  std::string failed;
  {
    sys::MutexLock g(m_ownLock);
    if (!m_own || !m_ownStream || !m_recordingFlag.load()) return;
    if (m_ownWaitingForKey && !key) return;
    // At a stream's very start a demuxer that has not yet learnt how far
    // the source reorders its pictures gives the first packets without a
    // decoding time; begun there, the reordered ones would pile up one
    // microsecond apart. The next key frame has its times, unless the
    // source gives none at all: then the arrival places every packet.
    if (m_ownWaitingForKey && dtsUs == AV_NOPTS_VALUE && !m_streamUntimedKey) {
      m_streamUntimedKey = true;
      return;
    }
    m_ownWaitingForKey = false;
    if (!m_streamPacket) m_streamPacket = ff::MakePacket();
    AVPacket* pkt = m_streamPacket.get();
    if (!pkt || av_new_packet(pkt, size) < 0) return;
    std::memcpy(pkt->data, data, size_t(size));
    if (key) pkt->flags |= AV_PKT_FLAG_KEY;
    const int64_t arrival = std::max<int64_t>(0, now() - m_cameraTiming.start);
    int64_t dts = dtsUs != AV_NOPTS_VALUE ? dtsUs : ptsUs;
    int64_t pts = ptsUs != AV_NOPTS_VALUE ? ptsUs : dts;
    if (dts == AV_NOPTS_VALUE) {
      pts = dts = arrival;
    } else {
      // Decoding comes before showing: the arrival places the decoding time.
      const bool placed = m_streamOffset != INT64_MIN;
      if (!placed || std::llabs(dts + m_streamOffset - arrival) > kResyncUs ||
          dts + m_streamOffset <= m_streamLast)
        m_streamOffset = (placed ? std::max(arrival, m_streamLast + 1) : arrival) - dts;
      dts += m_streamOffset;
      pts += m_streamOffset;
    }
    pkt->pts = pts;
    pkt->dts = dts;
    m_streamLast = dts;
    if (!m_own->WriteVideo(pkt, {1, 1000000})) {
      failed = m_own->TemporaryPath();
      m_recordingFlag.store(0);
      m_own->Abandon();
      m_own.reset();
    }
    av_packet_unref(pkt);
  }
  if (!failed.empty()) reportWriteFailure(failed);
}

int64_t CMediaEngine::stampFrame(bool* forceKey) {
  if (!m_recordingFlag.load()) return -2;
  sys::MutexLock g(m_ownLock);
  if (!m_own || m_ownStream) return -2;
  VideoTiming& timing = m_ownScreen ? m_screenTiming : m_cameraTiming;
  const int64_t t = now();
  if (m_ownScreen && timing.start == 0) timing.start = t;
  const int rate = m_frameRate > 0 ? m_frameRate : 25;
  if (RecordingPacingSkips(timing.lastStamp, t, rate, m_ownScreen ? 7 : 8, 10)) return -1;
  timing.lastStamp = t;
  // The frame keeps its own time since the start, so that picture and
  // sound stay together; ties move on by one.
  int64_t pts = av_rescale_q(t - timing.start, {1, 1000000}, {1, rate});
  if (pts < 0) pts = 0;
  if (timing.lastPts >= 0 && pts <= timing.lastPts) pts = timing.lastPts + 1;
  timing.lastPts = pts;
  if (forceKey) *forceKey = m_ownWaitingForKey;
  return pts;
}

int64_t CMediaEngine::StampFrameForTesting() { return stampFrame(nullptr); }

void CMediaEngine::writeOwnVideo(const AVPacket* packet, int64_t stamp) {
  if (!packet || packet->size <= 0 || stamp < 0) return;
  if (!m_recordPacket) m_recordPacket = ff::MakePacket();
  if (!m_recordPacket || av_packet_ref(m_recordPacket.get(), packet) < 0) return;
  AVPacket* pkt = m_recordPacket.get();
  pkt->pts = pkt->dts = stamp;
  std::string failed;
  {
    sys::MutexLock g(m_ownLock);
    if (m_own && !m_ownStream && m_recordingFlag.load()) {
      const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      if (key) m_ownWaitingForKey = false;
      if (!m_ownWaitingForKey && !m_own->WriteVideo(pkt, {1, m_frameRate > 0 ? m_frameRate : 25})) {
        failed = m_own->TemporaryPath();
        m_recordingFlag.store(0);
        m_own->Abandon();
        m_own.reset();
      }
    }
  }
  av_packet_unref(pkt);
  if (!failed.empty()) reportWriteFailure(failed);
}

void CMediaEngine::recordRemotePacket(const MediaPacket& packet) {
  if (!m_remoteRecordingFlag.load() || !packet.data || packet.size <= 0) return;
  std::string failed;
  {
    sys::MutexLock g(m_remoteLock);
    if (!m_remote || !m_remotePacket) return;
    if (m_remoteWaitingForKey && !packet.keyFrame) return;
    m_remoteWaitingForKey = false;
    AVPacket* pkt = m_remotePacket.get();
    if (av_new_packet(pkt, packet.size) < 0) return;
    std::memcpy(pkt->data, packet.data, size_t(packet.size));
    if (packet.keyFrame) pkt->flags |= AV_PKT_FLAG_KEY;
    const int64_t arrival = packet.arrivalUs > 0 ? packet.arrivalUs : now();
    pkt->pts = pkt->dts = std::max<int64_t>(0, arrival - m_remoteStart);
    if (!m_remote->WriteVideo(pkt, {1, 1000000})) {
      failed = m_remote->TemporaryPath();
      m_remoteRecordingFlag.store(0);
      m_remote->Abandon();
      m_remote.reset();
    } else {
      ++m_remoteFrames;
    }
    av_packet_unref(pkt);
  }
  if (!failed.empty()) reportWriteFailure(failed);
}

int64_t CMediaEngine::AacSamplesEncodedForTesting() {
  sys::MutexLock g(m_aacLock);
  return m_samplesEncoded;
}

int CMediaEngine::AacBufferedBytesForTesting() {
  sys::MutexLock g(m_aacLock);
  return m_samplesFill;
}

bool CMediaEngine::HasResamplerForTesting() {
  sys::MutexLock g(m_aacLock);
  return m_swr != nullptr;
}
