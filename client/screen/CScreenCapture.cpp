#include "client/screen/CScreenCapture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/media/audio/CTickPacer.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/MediaHost.h"
#include "client/screen/ScreenStream.h"
#include "desktop/Convert.h"
#include "desktop/Monitors.h"

namespace {

// The encoder's only word to the program is a failure message.
class CaptureMediaHost final : public MediaHost {
 public:
  explicit CaptureMediaHost(ScreenCaptureHost& host) : m_host(host) {}
  int DecodeMode() const override { return 0; }
  void DisableHardwareDecoding() override {}
  void PostSystemMessage(const std::string& text) override { m_host.PostSystemMessage(text); }
  void SendScreenSize(int, int, std::stop_token) override {}
  bool IsWindowFullScreen() const override { return false; }
  void SetMjpegEncode() override {}
  void ShowMessage(const std::string&, const std::string& text) override { m_host.PostSystemMessage(text); }
  render::TextPainter* GetTextPainter() override { return nullptr; }

 private:
  ScreenCaptureHost& m_host;
};

}  // namespace

CScreenCapture::CScreenCapture(Form form, ScreenCaptureHost& host, ScreenShareWindowState* window,
                               std::shared_ptr<desktop::XConnection> display, int frameRate, int quality)
    : m_form(form),
      m_host(host),
      m_window(window),
      m_display(display),
      m_mediaHost(std::make_unique<CaptureMediaHost>(host)),
      m_grabber(std::move(display)),
      m_frameRate(ClampFrameRate(frameRate)),
      m_quality(quality) {}

CScreenCapture::~CScreenCapture() { Stop(); }

int CScreenCapture::ClampFrameRate(int fps) { return std::clamp(fps, kMinFrameRate, kMaxFrameRate); }

void CScreenCapture::SetBitRate(int bitsPerSecond) { m_bitRate.store(std::max(bitsPerSecond, 1)); }
void CScreenCapture::SetFrameRate(int fps) { m_frameRate.store(ClampFrameRate(fps)); }
void CScreenCapture::SetQuality(int quality) { m_quality.store(quality); }

bool CScreenCapture::IsOpen() const {
  sys::MutexLock lock(m_lock);
  return m_open;
}

int CScreenCapture::CaptureWidth() const {
  sys::MutexLock lock(m_lock);
  return m_width;
}

int CScreenCapture::CaptureHeight() const {
  sys::MutexLock lock(m_lock);
  return m_height;
}

CMediaEngine* CScreenCapture::Engine() {
  sys::MutexLock lock(m_lock);
  return m_engine.get();
}

std::vector<uint8_t> CScreenCapture::FrameBufferForTesting() {
  sys::MutexLock lock(m_lock);
  return m_frame;
}

bool CScreenCapture::splitSharing() const {
  return m_form == Form::Sharer && m_window && m_window->splitScreenSharing.load();
}

bool CScreenCapture::splitAreaSize(int& width, int& height) {
  const uint32_t id = m_window ? m_window->splitAreaWindow.load() : 0;
  if (!id || !m_display) return false;
  const auto place = desktop::QueryWindow(*m_display, id);
  if (!place) return false;
  width = place->rect.width + 8;
  height = place->rect.height;
  return true;
}

bool CScreenCapture::openLocked() {
  if (m_open) return true;
  int sourceWidth = 0, sourceHeight = 0;
  if (splitSharing()) {
    const uint32_t id = m_window->splitAreaWindow.load();
    if (m_grabber.GetTargetWindow() != id) m_grabber.SetTargetWindow(id);
    if (!splitAreaSize(sourceWidth, sourceHeight)) return false;
  } else {
    if (!m_grabber.GetTargetWindow() && m_grabber.SelectedMonitor().empty()) m_grabber.SetTargetWindow(0);
    sourceWidth = m_grabber.Width();
    sourceHeight = m_grabber.Height();
  }
  const int w = screen::CaptureWidth(sourceWidth), h = screen::CaptureHeight(sourceHeight);
  if (w <= 0 || h <= 0) {
    // No display (or none of any size): a line in the log, once.
    if (!m_codecFailed.exchange(true)) std::fprintf(stderr, "screen: nothing to capture (%d x %d)\n", w, h);
    return false;
  }
  m_grabber.SetSize(w, h);
  // Sized for this capture size every time: a re-open for a larger source
  // must not leave the encoder reading past a smaller buffer.
  const size_t bytes = size_t(desktop::Stride24(w)) * h;
  m_frame.assign(bytes, 0);
  m_encoded.assign(bytes, 0);
  auto engine = std::make_unique<CMediaEngine>(m_mediaHost.get(), "software");
  if (!engine->OpenScreenEncoder(w, h, "H264", m_bitRate.load(), m_frameRate.load(), m_quality.load())) {
    // The engine has said so in a system message; the capture stays shut
    // and the program runs on.
    m_codecFailed.store(true);
    return false;
  }
  m_engine = std::move(engine);
  m_width = w;
  m_height = h;
  m_open = true;
  m_codecFailed.store(false);
  return true;
}

void CScreenCapture::closeLocked() {
  m_engine.reset();
  m_open = false;
}

bool CScreenCapture::Running() const { return m_captureThread.Running(); }

bool CScreenCapture::Start() {
  if (Running()) return true;
  {
    sys::MutexLock lock(m_lock);
    if (!openLocked()) return false;
  }
  auto loop = [this](bool capture) {
    return [this, capture](sys::WorkerThread& self) {
      CTickPacer pacer;
      while (!self.StopRequested()) {
        if (pacer.Wait(1000 / m_frameRate.load())) continue;
        if (self.StopRequested()) break;
        if (capture)
          CaptureFrame();
        else
          SendStep();
      }
    };
  };
  m_captureThread.Start(loop(true));
  if (m_form == Form::Sharer) m_sendThread.Start(loop(false));
  return true;
}

void CScreenCapture::Stop() {
  m_recordingSound.store(false);
  m_captureThread.RequestStop();
  m_sendThread.RequestStop();
  m_captureThread.Join();
  m_sendThread.Join();
  sys::MutexLock lock(m_lock);
  closeLocked();
  m_frame.clear();
  m_encoded.clear();
  m_frame.shrink_to_fit();
  m_encoded.shrink_to_fit();
}

bool CScreenCapture::Reopen() {
  sys::MutexLock lock(m_lock);
  closeLocked();
  const bool ok = openLocked();
  m_resizePending.store(false);
  return ok;
}

bool CScreenCapture::StartRecording(const std::string& path) {
  sys::MutexLock lock(m_lock);
  if (m_form != Form::Recorder || !m_engine || !m_engine->StartScreenRecording(path)) return false;
  m_engine->SetOwnRecording(true);
  m_recordingSound.store(true);
  return true;
}

void CScreenCapture::WriteAudio(std::span<const int16_t> samples960) {
  if (samples960.size() < 960 || m_form != Form::Recorder || !m_recordingSound.load()) return;
  SoundBlock block;
  std::copy_n(samples960.begin(), 960, block.samples.begin());
  block.arrivalUs = av_gettime();
  sys::MutexLock lock(m_soundLock);
  if (m_sound.size() >= kMaxSoundBlocks) m_sound.pop_front();
  m_sound.push_back(block);
}

void CScreenCapture::encodeSoundLocked() {
  std::deque<SoundBlock> blocks;
  {
    sys::MutexLock lock(m_soundLock);
    blocks.swap(m_sound);
  }
  if (!m_engine || !m_engine->OwnRecording()) return;
  for (const SoundBlock& b : blocks) m_engine->EncodeAudioFrameAt(b.samples.data(), b.arrivalUs);
}

void CScreenCapture::CaptureFrame() {
  if (m_form == Form::Recorder) {
    sys::MutexLock lock(m_lock);
    if (!m_open) return;
    if (screen::CaptureWidth(m_grabber.Width()) != m_width) {
      closeLocked();
      if (!openLocked()) return;
    }
    if (!m_grabber.Grab(m_grabbed, true)) return;
    std::memcpy(m_frame.data(), m_grabbed.pixels.data(), std::min(m_grabbed.size, m_frame.size()));
    m_engine->FlipImage(m_frame.data());
    int key = 0;
    m_engine->EncodeScreenFrame(m_encoded.data(), int(m_encoded.size()), m_frame.data(), &key);
    encodeSoundLocked();
    return;
  }

  int width = 0, height = 0;
  {
    sys::MutexLock lock(m_lock);
    if (!m_open || !m_sending.load()) return;
    width = m_width;
    height = m_height;
  }
  int sourceWidth = 0, sourceHeight = 0;
  const bool split = splitSharing();
  if (split) {
    const int layout = m_window->activeLayout.load();
    if (!m_window->mainWindowVisible.load() || layout == 0 || layout == 1 || layout == 9) {
      sys::MutexLock lock(m_lock);
      std::fill(m_frame.begin(), m_frame.end(), uint8_t(255));
      return;
    }
    if (!splitAreaSize(sourceWidth, sourceHeight)) return;
  } else {
    sourceWidth = m_grabber.Width();
    sourceHeight = m_grabber.Height();
  }
  if (screen::CaptureWidth(sourceWidth) != width || screen::CaptureHeight(sourceHeight) != height) {
    // One re-open request per change: the window thread clears the flag.
    if (!m_resizePending.exchange(true)) m_host.PostReopen();
  }
  if (m_resizePending.load()) return;
  if (!m_grabber.Grab(m_grabbed, !split)) return;
  sys::MutexLock lock(m_lock);
  if (!m_open || m_resizePending.load()) return;
  std::memcpy(m_frame.data(), m_grabbed.pixels.data(), std::min(m_grabbed.size, m_frame.size()));
}

void CScreenCapture::SendStep() {
  if (m_form != Form::Sharer || m_resizePending.load() || !m_sending.load()) return;
  std::vector<uint8_t> record;
  {
    sys::MutexLock lock(m_lock);
    if (!m_open || !m_engine) return;
    int key = 0;
    const int n = m_engine->EncodeScreenFrame(m_encoded.data(), int(m_encoded.size()), m_frame.data(), &key);
    // An empty payload would end the viewers' decoders (it reads as a
    // drain); a step without a picture sends nothing.
    if (n <= 0) return;
    m_lastSequence = screen::NextSequence(m_lastSequence);
    record = screen::MakeScreenStreamRecord(m_lastSequence, key != 0, m_host.OwnName(),
                                            std::span<const uint8_t>(m_encoded.data(), size_t(n)));
  }
  m_host.SendScreenRecord(record);
}
