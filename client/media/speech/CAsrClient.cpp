#include "client/media/speech/CAsrClient.h"

#include <opus/opus.h>

#include <algorithm>
#include <vector>

#include "speech/AsrPacket.h"

namespace {

// Why the library's last start failed (an export it may lack).
using ErrorFn = const char* (*)();

}  // namespace

void CAsrClient::EncoderDeleter::operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }

CAsrClient::CAsrClient(Logger log, TickClock& clock, Steps steps)
    : m_log(std::move(log)), m_clock(clock), m_steps(steps), m_libraryPath(kLibraryFile), m_pacer(clock) {
  int status = OPUS_OK;
  m_encoder.reset(opus_encoder_create(asr::kRateHz, 1, OPUS_APPLICATION_VOIP, &status));
  if (status != OPUS_OK) {
    m_encoder.reset();
    return;
  }
  OpusEncoder* e = m_encoder.get();
  opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(e, OPUS_SET_PACKET_LOSS_PERC(6));
  opus_encoder_ctl(e, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
}

CAsrClient::~CAsrClient() { Stop(); }

bool CAsrClient::Start(const AsrSink* sink, const char* appid, const char* secretId, const char* secretKey) {
  if (m_running) Stop();
  m_error.clear();
  if (!m_library.Loaded()) {
    // Never unloaded: it may keep threads or state of its own.
    if (!m_library.Load(m_libraryPath.string(), {"Dll_ASR_start", "Dll_ASR_data", "Dll_ASR_Close"},
                        {"Dll_ASR_error"}, sys::PluginLibrary::Unload::Never)) {
      m_error = m_library.Error();
      return false;
    }
    m_start = m_library.Get<Dll_ASR_start_fn>("Dll_ASR_start");
    m_data = m_library.Get<Dll_ASR_data_fn>("Dll_ASR_data");
    m_close = m_library.Get<Dll_ASR_Close_fn>("Dll_ASR_Close");
    m_loaded = true;
  }
  if (!m_encoder) {
    m_error = "no opus encoder";
    return false;
  }
  if (!m_start(const_cast<AsrSink*>(sink), appid, secretId, secretKey)) {
    const auto why = m_library.Get<ErrorFn>("Dll_ASR_error");
    m_error = why && why() && *why() ? why() : "the recognition library refused to start";
    return false;
  }
  m_pacer = CTickPacer(m_clock);
  m_running = true;
  if (m_steps == Steps::OwnWorker) m_worker.Start([this](sys::WorkerThread& self) { workerLoop(self); });
  return true;
}

void CAsrClient::Stop() {
  if (!m_loaded) return;
  m_running = false;
  m_worker.Stop();
  {
    sys::MutexLock lock(m_queueLock);
    m_queue.clear();
  }
  m_close();
}

bool CAsrClient::PushAudio(const int16_t* pcm, int samples) {
  if (!m_loaded || !m_running || !pcm || samples <= 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm);
  {
    sys::MutexLock lock(m_queueLock);
    if (m_queue.size() <= kQueueLimitBytes) {
      m_queue.insert(m_queue.end(), bytes, bytes + size_t(samples) * 2);
      return true;
    }
  }
  log(kQueueFull);
  return false;
}

size_t CAsrClient::QueuedBytes() {
  sys::MutexLock lock(m_queueLock);
  return m_queue.size();
}

bool CAsrClient::SendStep() {
  size_t queued;
  {
    sys::MutexLock lock(m_queueLock);
    queued = m_queue.size();
  }
  if (queued < kStartBytes) return false;
  // On time the pacer waits for the packet's slot. Behind its slots (the
  // library or the machine stalled) the worker sends at once until it has
  // caught up: skipping the slots would keep what queued meanwhile until
  // the queue's bound drops it.
  m_pacer.Wait(kPeriodMs);
  int16_t chunk[kChunkBytes / 2];
  {
    sys::MutexLock lock(m_queueLock);
    // Stop may have emptied the queue meanwhile.
    if (m_queue.size() < kChunkBytes) return false;
    auto* out = reinterpret_cast<uint8_t*>(chunk);
    std::copy_n(m_queue.begin(), kChunkBytes, out);
    m_queue.erase(m_queue.begin(), m_queue.begin() + kChunkBytes);
  }
  if (!m_loaded || !m_running) return false;
  uint8_t packet[kMaxOpusBytes];
  const int length = opus_encode(m_encoder.get(), chunk, asr::kPacketSamples, packet, kMaxOpusBytes);
  if (length <= 0) return false;
  const std::vector<uint8_t> framed = asr::BuildPacket({packet, static_cast<size_t>(length)});
  if (framed.empty()) return false;
  m_data(reinterpret_cast<const char*>(framed.data()), static_cast<int>(framed.size()));
  return true;
}

void CAsrClient::workerLoop(sys::WorkerThread& self) {
  while (!self.StopRequested())
    if (!SendStep()) self.WaitStop(std::chrono::milliseconds(1));
}

void CAsrClient::DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter) {
  if (!m_loaded || !m_running || !m_subtitle || !m_subtitleText) return;
  PaintSubtitle(picture, painter, m_subtitleText());
}

void CAsrClient::PaintSubtitle(const render::ImageView& picture, render::TextPainter& painter,
                               const std::string& text) {
  if (text.empty() || picture.width <= 0 || picture.height <= 0) return;
  render::TextStyle style;
  style.family = "黑体";
  style.pixelSize = picture.height / 25.0;
  style.argb = 0xFFFF0000;
  style.align = render::Align::Center;
  const render::RectF box{0, static_cast<double>(picture.height * 9 / 10), static_cast<double>(picture.width),
                          static_cast<double>(picture.height)};
  painter.DrawText(picture, text, style, box);
}

bool CAsrClient::ReadEncoderSettings(OpusEncoderSettings& out) {
  if (!m_encoder) return false;
  out = ReadOpusEncoderSettings(m_encoder.get());
  return true;
}
