#include "client/shell/ProgramMedia.h"

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/media/link/IpCameraRecording.h"
#include "client/media/ui/BackgroundPicture.h"
#include "client/movies/MovieSession.h"
#include "client/protocol/RemoteInputEvent.h"
#include "client/screen/CScreenCapture.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "common/records/ProtocolRecords.h"
#include "desktop/InputInjector.h"
#include "render/VideoSurface.h"
#include "ui/MessageWindow.h"

// The network camera's reports, from its receive thread: boxes and
// messages go through the window, records to the core, sound to the audio
// engine.
class ProgramMedia::IpCameraSink final : public CIpCamera::Sink {
 public:
  explicit IpCameraSink(ProgramMedia& m) : media(m) {}
  void Reset() {
    started = false;
    stopping = false;
    sys::MutexLock g(formatLock);
    format.reset();
  }
  std::optional<CIpCamera::VideoFormat> Format() {
    sys::MutexLock g(formatLock);
    return format;
  }

  void OpenFailed(bool clearSaveOnvif) override {
    media.m_host.ShowMessage("提示", CIpCamera::kOpenFailed);
    if (clearSaveOnvif) media.m_settings.SetIsSaveOnvif(0);
    media.m_window.Post(wm::kIpCameraStopped);
  }
  void SystemMessage(const std::string& text) override { media.m_host.PostSystemMessage(text); }
  void VideoStarted(const CIpCamera::VideoFormat& found) override {
    {
      sys::MutexLock g(formatLock);
      format = found;
    }
    started = true;
    media.m_core.RunOnWindow([&m = media, alive = std::weak_ptr<int>(media.m_alive)] {
      if (alive.lock() && m.m_ipCamera) m.ipVideoStarted();
    });
  }
  void VideoRecord(const CIpCamera::VideoPacket& sent) override {
    const std::span<const uint8_t> packet = sent.Payload();
    media.m_ipPreview.PushVideoPacket(packet.data(), static_cast<int>(packet.size()), nullptr, "本地视频",
                                      sent.codec, sent.sequence, sent.key ? 1 : 0);
    ipcamera::RecordPacket(media.m_camera, sent);
    media.m_core.SendVideoRecord(sent.record);
  }
  void AudioBlock(std::span<const int16_t> samples) override {
    media.m_audioLink.SetIpCameraAudioRunning(true);
    media.m_audio->PushIpCameraAudio(samples.data());
  }
  void Ended() override {
    // The stream ended by itself after it ran: back to the local camera.
    if (started && !stopping) media.m_window.Post(wm::kIpCameraStopped);
  }

  ProgramMedia& media;
  std::atomic<bool> started{false}, stopping{false};
  sys::Mutex formatLock;
  std::optional<CIpCamera::VideoFormat> format GUARDED_BY(formatLock);  // the running stream's
};

ProgramMedia::Window::Window(MediaHost* host, std::shared_ptr<render::VideoSurface> s, std::string u)
    : surface(std::move(s)), user(std::move(u)), engine(host) {
  engine.m_memberName = user;
  engine.Renderer().SetWindow(surface.get());
}

ProgramMedia::Window::~Window() { engine.Renderer().SetWindow(nullptr); }

ProgramMedia::ProgramMedia(ConferenceCore& core, ui::MessageWindow& window, CClientSettings& settings,
                           const FrameMediaSettings& media,
                           std::shared_ptr<render::VideoSurface> localSurface)
    : m_core(core),
      m_settings(settings),
      m_media(media),
      m_host(&window, &settings, &m_textPainter),
      m_localSurface(std::move(localSurface)),
      m_camera(&m_host),
      m_step(m_camera, &m_banner),
      m_audioLink(core),
      m_audio(std::make_unique<AudioEngine>(m_audioLink, &window, AudioSettings::From(settings), &settings)),
      m_window(window),
      m_ipPreview(&m_host),
      m_ipSink(std::make_unique<IpCameraSink>(*this)),
      m_pelcod([&settings] { return settings.GetPtzProtocol(); }),
      m_screen(&m_host, "software") {
  m_host.SetDecodeMode(media.hardwareAcceleration);
  m_camera.Renderer().SetWindow(m_localSurface.get());
  // The remembered background is read again by a grabber without one.
  m_camera.Grabber().SetPictureLoader(background::LoadBgrPicture);
  m_ipPreview.Renderer().SetWindow(m_localSurface.get());
  // Before any thread of the core starts: it takes frames, audio and video
  // from here.
  m_core.SetCameraSource(this);
  m_audioLink.Attach(m_audio.get());
  // The recordings' sound: the microphone's blocks into the camera's own
  // recording, every played mix into the windows' remote recordings.
  m_audioLink.SetRecordings({
      .localOpen = [this] { return m_camera.OwnRecording(); },
      .local = [this](const int16_t* frame) { m_camera.EncodeAudioFrame(nullptr, 480, frame); },
      .played = [this](const int16_t* mix) { recordPlayedAudio(mix); },
  });
  m_core.Dispatcher().SetMedia(this);
}

void ProgramMedia::recordPlayedAudio(const int16_t* mix) {
  std::array<std::shared_ptr<Window>, MeetingState::kWindowSlots> windows;
  {
    sys::MutexLock g(m_windowsLock);
    windows = m_windows;
  }
  for (const auto& w : windows)
    if (w && w->engine.RemoteRecording()) w->engine.EncodeAudioFrame(nullptr, 480, mix);
  if (m_playedSound) m_playedSound(mix);
}

bool ProgramMedia::StartLocalRecording(const std::string& path) {
  // The network camera's video is the own video: its packets as they come.
  if (m_ipCamera && m_ipSink->started) {
    const std::optional<CIpCamera::VideoFormat> format = m_ipSink->Format();
    if (!format || !m_camera.StartLocalRecordingOfStream(path, ipcamera::RecordingParameters(*format)))
      return false;
    m_camera.SetOwnRecording(true);
    return true;
  }
  // The encoder does not change while the recording takes its parameters.
  sys::MutexLock guard(m_cameraLock);
  if (!m_cameraOpen) return false;
  if (!m_camera.StartLocalRecording(path)) return false;
  m_camera.SetOwnRecording(true);
  return true;
}

bool ProgramMedia::ToggleRemoteRecording(int slot) {
  if (slot < 0 || slot >= MeetingState::kWindowSlots) return false;
  std::shared_ptr<Window> w;
  {
    sys::MutexLock g(m_windowsLock);
    w = m_windows[size_t(slot)];
  }
  if (!w) return false;
  if (w->engine.RemoteRecording()) {
    w->engine.StopRemoteRecording();
    return true;
  }
  if (!w->engine.HasDecodedPicture()) {
    m_host.ShowMessage("提示", "请打开远程视频后再进行录制");
    return false;
  }
  if (!m_chooseRemoteFile) return false;
  // The window's engine stays alive until the answer, even if the window closes.
  m_chooseRemoteFile(recording::kRemoteRecordingName, [w](const std::string& path) {
    if (!path.empty()) w->engine.StartRemoteRecording(path);
  });
  return true;
}

bool ProgramMedia::RemoteRecording(int slot) {
  if (slot < 0 || slot >= MeetingState::kWindowSlots) return false;
  sys::MutexLock g(m_windowsLock);
  return m_windows[size_t(slot)] && m_windows[size_t(slot)]->engine.RemoteRecording();
}

ProgramMedia::~ProgramMedia() {
  Stop();
  m_camera.Renderer().SetWindow(nullptr);
  m_ipPreview.Renderer().SetWindow(nullptr);
  m_screen.Renderer().SetWindow(nullptr);
}

void ProgramMedia::SetScreenSurface(std::shared_ptr<render::VideoSurface> surface) {
  m_screenSurface = std::move(surface);
  m_screen.Renderer().SetWindow(m_screenSurface.get());
}

void ProgramMedia::SetInputInjector(std::unique_ptr<desktop::InputInjector> injector) {
  if (m_injector) m_injector->ReleaseAll();
  m_injector = std::move(injector);
}

void ProgramMedia::PushScreenPacket(std::span<const uint8_t> payload, uint8_t coder, int32_t sequence,
                                    uint8_t flag) {
  // An empty packet would end the decoder's stream.
  if (payload.empty() || payload.size() >= size_t(CMediaEngine::kMaxPayload)) return;
  m_screen.PushScreenPacket(payload.data(), static_cast<int>(payload.size()), coder, sequence,
                            static_cast<char>(flag));
}

void ProgramMedia::InjectRemoteInput(const std::string& event) {
  if (!m_injector || !m_sharer) return;
  CScreenGrabber& grabber = m_sharer->Grabber();
  // The picture's pixels are the desktop's from where the shared source starts.
  const desktop::Point origin = grabber.ImageToScreen({0, 0});
  using Kind = remoteinput::Action::Kind;
  for (const remoteinput::Action& a :
       remoteinput::Replay(event, grabber.ScreenWidth(), grabber.ScreenHeight(), origin.x, origin.y)) {
    switch (a.kind) {
      case Kind::Move:
        m_injector->MoveNormalised(a.dx, a.dy);
        break;
      case Kind::Button:
        m_injector->SetButton(static_cast<desktop::InputInjector::Button>(a.button), a.down);
        break;
      case Kind::Key:
        m_injector->SetKey(a.vk, a.down);
        break;
    }
  }
}

void ProgramMedia::EndRemoteControl() {
  if (m_injector) m_injector->ReleaseAll();
}

void ProgramMedia::SetScreenSending(bool on) {
  if (m_sharer) m_sharer->SetSending(on);
}

void ProgramMedia::StopScreenCapture() {
  if (m_sharer) m_sharer->SetSending(false);
}

void ProgramMedia::StartDevices() {
  MeetingState& state = m_core.State();
  m_audio->StopAll();
  m_audio->SetMicrophoneOn(state.MicrophoneOn());
  m_audio->StartDevices(state.AudioDeviceOk());
  if (state.CameraOn()) SetCamera(true);
}

void ProgramMedia::OpenPtz() {
  m_ptzPort = m_settings.GetComPort();
  m_pelcod.Open(m_ptzPort, m_settings.GetComBit());
}

void ProgramMedia::makeNetworkCamera() {
  if (m_ipCamera) {
    m_ipSink->stopping = true;
    m_ipCamera.reset();  // joins its thread
    stopNetworkCameraRecording();
  }
  m_core.SetVideoSendPaused(true);
  m_ipSink->Reset();
  m_ipCamera = std::make_unique<CIpCamera>(*m_ipSink, m_core.State().UserName());
  ++m_ipGeneration;
}

void ProgramMedia::StartNetworkCamera(const std::string& address) {
  makeNetworkCamera();
  m_ipCamera->Start(address, m_settings.GetOnvifUser(), m_settings.GetOnvifPassword());
}

void ProgramMedia::QueryStreamUris(const std::string& deviceAddress,
                                   std::function<void(std::optional<std::vector<std::string>>)> done) {
  if (m_onvif.Busy()) return done(std::nullopt);
  if (!m_ipCamera) makeNetworkCamera();
  const uint64_t generation = m_ipGeneration;
  OnvifCredentials who{m_settings.GetOnvifUser(), m_settings.GetOnvifPassword()};
  auto answer = [this, generation, alive = std::weak_ptr<int>(m_alive),
                 done](std::optional<std::vector<std::string>> found) {
    m_core.RunOnWindow([this, generation, alive, done, found = std::move(found)] {
      if (!alive.lock()) return;
      // The camera the query was made through keeps what it found.
      if (!found || !m_ipCamera || m_ipGeneration != generation) return done(std::nullopt);
      std::vector<std::string>& list = m_ipCamera->FoundAddresses();
      list.insert(list.end(), found->begin(), found->end());
      done(list);
    });
  };
  if (!m_onvif.Start(deviceAddress, std::move(who), std::move(answer))) done(std::nullopt);
}

void ProgramMedia::stopNetworkCameraRecording() {
  if (m_camera.OwnRecordingOfStream()) m_camera.StopOwnRecording();
}

void ProgramMedia::StopNetworkCamera() {
  if (!m_ipCamera) return;
  m_ipSink->stopping = true;
  m_ipCamera.reset();
  stopNetworkCameraRecording();
  m_audioLink.SetIpCameraAudioRunning(false);
  m_core.SetVideoSendPaused(false);
  if (std::exchange(m_ipClosedCamera, false)) SetCamera(true);
}

void ProgramMedia::SetUseIpCameraAudio(bool on) { m_audio->SetUseIpCameraAudio(on); }

void ProgramMedia::ipVideoStarted() {
  // The camera's video is the own video now: the local camera closes and
  // the room hears of a camera.
  {
    sys::MutexLock guard(m_cameraLock);
    m_ipClosedCamera = m_cameraOpen;
  }
  closeCamera();
  MeetingState& state = m_core.State();
  const std::string own = state.UserName();
  state.SetVideoDeviceOk(true);
  m_core.Dispatcher().UpdateUserDeviceState(own, true, state.AudioDeviceOk());
  m_core.SendUserStateUpdate("", own, 1, state.AudioDeviceOk() ? 1 : 0);
}

void ProgramMedia::Stop() {
  StopNetworkCamera();
  m_core.SetCameraSource(nullptr);
  m_audioLink.Attach(nullptr);
  m_core.Dispatcher().SetMedia(nullptr);
  m_audio->StopAll();
  closeCamera();
  std::array<std::shared_ptr<Window>, MeetingState::kWindowSlots> windows;
  {
    sys::MutexLock guard(m_windowsLock);
    windows.swap(m_windows);
  }
  windows = {};  // each decoder joins its thread here, outside the lock
}

bool ProgramMedia::SetCamera(bool on) {
  MeetingState& state = m_core.State();
  if (!on) {
    state.SetCameraOn(false);
    state.SetVideoSendEnabled(false);
    closeCamera();
    return true;
  }
  {
    sys::MutexLock guard(m_cameraLock);
    if (!m_cameraOpen) {
      int width = m_media.imageWidth > 0 ? m_media.imageWidth : 352;
      int height = m_media.imageHeight > 0 ? m_media.imageHeight : 288;
      m_cameraOpen = m_camera.OpenCamera(
          m_media.videoDeviceId, &width, &height, m_media.videoCodec, m_media.videoBitrate, m_media.videoFps,
          m_media.minQuality, m_media.isVbr != 0, true, m_media.mjpegEncode != 0, m_media.mirrorVideo != 0);
    }
  }
  state.SetCameraOn(m_cameraOpen);
  state.SetVideoSendEnabled(m_cameraOpen);
  state.SetVideoDeviceOk(m_cameraOpen);
  return m_cameraOpen;
}

void ProgramMedia::closeCamera() {
  sys::MutexLock guard(m_cameraLock);
  if (!m_cameraOpen) return;
  // A local recording ends with its camera, its file finished.
  if (m_camera.HasOwnRecordingFile()) m_camera.StopOwnRecording();
  m_camera.CaptureGraph().Close();
  // Its next open makes a new encoder for the settings of then; the send
  // thread encodes only under this lock.
  m_camera.CloseEncoder();
  m_cameraOpen = false;
}

void ProgramMedia::SetMicrophone(bool on) {
  m_core.State().SetMicrophoneOn(on);
  m_audio->SetMicrophoneOn(on);
}

void ProgramMedia::OpenWindow(int slot, const std::string& user,
                              std::shared_ptr<render::VideoSurface> surface) {
  if (slot < 0 || slot >= MeetingState::kWindowSlots) return;
  std::shared_ptr<Window> made;
  {
    sys::MutexLock guard(m_windowsLock);
    const std::shared_ptr<Window>& now = m_windows[static_cast<size_t>(slot)];
    if (now && surface && now->user == user && now->surface == surface) return;
  }
  // A decoder of its own for each stream a window shows, so no picture of
  // the previous member's stream is taken for the new one's.
  if (surface && !user.empty()) made = std::make_shared<Window>(&m_host, std::move(surface), user);
  std::shared_ptr<Window> old;
  {
    sys::MutexLock guard(m_windowsLock);
    old = std::exchange(m_windows[static_cast<size_t>(slot)], std::move(made));
  }
  // `old` goes here; a receive thread that still pushes to it holds its own
  // reference and frees it after.
}

void ProgramMedia::SetOwnUser(int32_t id, const std::string& name) {
  m_audio->SetOwnUserId(id);
  m_audio->SetOwnUserName(name);
}

VideoPacketFate ProgramMedia::DecodeVideo(int slot, std::span<const uint8_t> payload, uint8_t codec,
                                          int32_t sequence, bool keyFrame) {
  if (slot < 0 || slot >= MeetingState::kWindowSlots || payload.empty() ||
      payload.size() >= static_cast<size_t>(CMediaEngine::kMaxPayload))
    return VideoPacketFate::Queued;
  std::shared_ptr<Window> window;
  {
    sys::MutexLock guard(m_windowsLock);
    window = m_windows[static_cast<size_t>(slot)];
  }
  if (!window) return VideoPacketFate::Queued;
  switch (window->engine.PushVideoPacket(payload.data(), static_cast<int>(payload.size()), nullptr,
                                         window->user, codec, sequence, keyFrame ? 1 : 0)) {
    case CMediaEngine::Push::Lost:
      return VideoPacketFate::LostInTransfer;
    case CMediaEngine::Push::QueueFull:
      return VideoPacketFate::LostInProcessing;
    default:
      return VideoPacketFate::Queued;
  }
}

bool ProgramMedia::NextFrame(CameraFrame& frame, uint64_t& seen, std::chrono::milliseconds wait,
                             std::stop_token stop) {
  // The wait is outside the camera lock, so that the window thread may open
  // or close the camera meanwhile.
  CameraPictureRef picture = m_camera.WaitCameraPicture(seen, wait, std::move(stop));
  if (!picture) return false;
  seen = picture->number;
  sys::MutexLock guard(m_cameraLock);
  if (!m_cameraOpen) return false;
  CMediaEngine* const previews[] = {m_localSurface ? &m_camera : nullptr};
  picture = m_step.Prepare(std::move(picture), previews);
  if (!picture) return false;
  frame.data = std::span<const uint8_t>(picture->bgr);
  frame.owner = std::move(picture);
  frame.width = m_camera.EncoderWidth();
  frame.height = m_camera.EncoderHeight();
  return true;
}

int ProgramMedia::Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) {
  sys::MutexLock guard(m_cameraLock);
  if (!m_cameraOpen) return 0;
  const int room = static_cast<int>(std::min<size_t>(capacity, CMediaEngine::kMaxPayload));
  const EncodedFrame f = m_step.Encode(frame.data, out, room, false);
  keyFrame = f.keyFrame;
  return f.size;
}

// --- Movies ------------------------------------------------------------------

void ProgramMedia::MovieAudio(const std::string& sender, std::span<const uint8_t> payload, int32_t sequence,
                              uint8_t flag) {
  if (m_movies) m_movies->Audio(sender, payload, sequence, flag);
}

void ProgramMedia::MovieVideo(const std::string& sender, std::span<const uint8_t> payload, int32_t sequence,
                              uint8_t keyFrame) {
  if (m_movies) m_movies->Video(sender, payload, sequence, keyFrame);
}

void ProgramMedia::MovieStreamInfo(const std::string& sender, const MovieStreamRecord& record,
                                   bool audioOnly) {
  if (m_movies) m_movies->StreamInfo(sender, record, audioOnly, m_settings.GetAudioOutputDeviceId());
}

void ProgramMedia::MovieNotice(const std::string& movie, bool show) {
  if (m_movies) m_movies->Notice(movie, show);
}

std::optional<std::array<uint8_t, 240>> ProgramMedia::OwnMovieDescription() {
  return m_movies ? m_movies->OwnDescription() : std::nullopt;
}

void ProgramMedia::AnnounceMovie(const std::string& newcomer) {
  if (m_movies) m_movies->AnnounceMovie(newcomer);
}
