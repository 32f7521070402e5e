#include "client/screen/ScreenRecorder.h"

#include "client/media/video/CMediaEngine.h"
#include "client/screen/CScreenCapture.h"
#include "desktop/XConnection.h"

ScreenRecorder::ScreenRecorder(ScreenCaptureHost& host, std::shared_ptr<desktop::XConnection> display)
    : m_host(host), m_display(std::move(display)) {}

ScreenRecorder::~ScreenRecorder() { StopRecording(); }

bool ScreenRecorder::Start(const std::string& path, int frameRate, int bitRate) {
  StopRecording();
  if (!m_display) m_display = desktop::XConnection::Open();
  auto capture =
      std::make_unique<CScreenCapture>(CScreenCapture::Form::Recorder, m_host, nullptr, m_display, frameRate);
  capture->SetBitRate(bitRate);
  if (!capture->Start()) return false;
  if (!capture->StartRecording(path)) {
    capture->Stop();
    return false;
  }
  sys::MutexLock g(m_lock);
  m_capture = std::move(capture);
  return true;
}

bool ScreenRecorder::Recording() const {
  sys::MutexLock g(m_lock);
  if (!m_capture) return false;
  CMediaEngine* engine = m_capture->Engine();
  return engine && engine->OwnRecording();
}

void ScreenRecorder::StopRecording() {
  std::unique_ptr<CScreenCapture> capture;
  {
    sys::MutexLock g(m_lock);
    capture = std::move(m_capture);
  }
  if (!capture) return;
  if (CMediaEngine* engine = capture->Engine()) engine->StopOwnRecording();
  capture->Stop();
}

void ScreenRecorder::WriteAudio(std::span<const int16_t> samples960) {
  sys::MutexLock g(m_lock);
  if (m_capture) m_capture->WriteAudio(samples960);
}
