// The program's media around its conference core: the decoder and renderer
// of each remote video window (a CMediaEngine per window that shows a
// member, drawing into that window's VideoWidget), the own camera (shown in
// the local pane and handed to the core's video sender while the camera is
// on) and the audio engine (the core's audio receiver; the microphone sent
// through the core while it is on). The main window owns it beside the core.
//
// Threads: the window thread makes it, starts and stops the devices, opens
// windows and switches the camera and microphone. The core's video receive
// thread calls DecodeVideo; its video send thread takes the camera's frames
// (CameraSource); its audio receive thread hands records to the audio
// engine. Stop runs after the core's Shutdown joined those threads. See
// docs/client-threads.md.
#pragma once

#include <functional>

#include <array>
#include <memory>
#include <string>

#include "client/core/CameraSource.h"
#include "client/core/MeetingMedia.h"
#include "client/core/MeetingState.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/camera/CIpCamera.h"
#include "client/media/camera/CPelcod.h"
#include "client/media/camera/OnvifQueryThread.h"
#include "client/media/link/CoreAudioLink.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/CameraSendStep.h"
#include "client/media/video/MediaHost.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/rules/FrameRules.h"
#include "render/QtTextPainter.h"
#include "sys/Mutex.h"

class CClientSettings;
class CScreenCapture;
class ConferenceCore;
class SubtitlePainter;
namespace desktop {
class InputInjector;
}
namespace movies {
class MovieSession;
}
namespace render {
class VideoSurface;
}
namespace ui {
class MessageWindow;
}

class ProgramMedia : public MeetingMedia, private CameraSource {
 public:
  // `localSurface` is the local pane's (may be null: the camera is not shown);
  // `media` is the window's, which outlives it.
  ProgramMedia(ConferenceCore& core, ui::MessageWindow& window, CClientSettings& settings,
               const FrameMediaSettings& media, std::shared_ptr<render::VideoSurface> localSurface);
  ~ProgramMedia() override;
  ProgramMedia(const ProgramMedia&) = delete;
  ProgramMedia& operator=(const ProgramMedia&) = delete;

  // --- Window thread.
  // The devices as the meeting state says: the audio engine on the chosen
  // sound devices (the microphone unless its right is withdrawn), the camera
  // when it is on. Calling it again restarts them.
  void StartDevices();
  // Everything stopped and freed: the audio engine, the camera, every
  // window's decoder. After the core's Shutdown (no thread of it calls in).
  void Stop();
  // The camera opened and sent (or closed); false when it does not open.
  bool SetCamera(bool on);
  bool CameraOpen() const { return m_cameraOpen; }
  void SetMicrophone(bool on);
  // The window in `slot` shows `user` on `surface` (a decoder is made for
  // it, or kept when it already decodes that user); null closes it.
  void OpenWindow(int slot, const std::string& user, std::shared_ptr<render::VideoSurface> surface);
  void CloseWindow(int slot) { OpenWindow(slot, {}, nullptr); }
  // The number the server gave this client (the own voice's key).
  void SetOwnUser(int32_t id, const std::string& name);

  // --- Recordings (window thread).
  // The own camera's local recording into `path`; false when the camera is
  // closed or the file does not open (the engine said why). While a network
  // camera's video is the own video, the recording takes its packets as
  // they come (no encoding) with the sound that goes to the meeting; it
  // ends with that camera.
  bool StartLocalRecording(const std::string& path);
  // The window menu's record item: stops the window's remote recording, or
  // asks for its file (`choose` with the proposed name) and starts it.
  bool ToggleRemoteRecording(int slot) override;
  bool RemoteRecording(int slot);
  void SetRemoteRecordingChooser(
      std::function<void(const std::string& name, std::function<void(const std::string&)> answer)> choose) {
    m_chooseRemoteFile = std::move(choose);
  }
  // Every played mix also goes here (the screen recording's sound); set
  // before the devices start.
  void SetPlayedSoundSink(std::function<void(const int16_t*)> sink) { m_playedSound = std::move(sink); }

  AudioEngine* Audio() { return m_audio.get(); }
  CMediaEngine& Camera() { return m_camera; }
  // The banner the own camera's picture carries (any thread publishes),
  // and the speech subtitle painted after it while it is shown.
  BannerSnapshot& Banner() { return m_banner; }
  void SetSubtitlePainter(SubtitlePainter* painter) { m_camera.Grabber().SetSubtitlePainter(painter); }
  WindowMediaHost& Host() { return m_host; }

  // --- MeetingMedia (the video receive thread).
  VideoPacketFate DecodeVideo(int slot, std::span<const uint8_t> payload, uint8_t codec, int32_t sequence,
                              bool keyFrame) override;
  // Window thread: the room's switch of the own camera opens or closes it.
  void SwitchOwnCamera(bool on) override { SetCamera(on); }
  // Window thread: the remote PTZ record goes to `ptz` (the window's camera).
  void SetPtz(std::function<void(uint8_t command, uint8_t flag, uint8_t value)> ptz) {
    m_ptz = std::move(ptz);
  }
  void ExecutePtzCommand(uint8_t command, uint8_t flag, uint8_t value) override {
    if (m_ptz) m_ptz(command, flag, value);
  }
  // Window thread: the camera head on the serial port of `comPort` at
  // `comBit`, opened again (closed when it does not open). Its port number
  // is the address the commands give.
  void OpenPtz();
  CPelcod& Ptz() { return m_pelcod; }
  int PtzPort() const { return m_ptzPort; }
  // The local pane's camera bar drives the head directly.
  CLocalVideoView::Ptz* PtzBar() { return &m_ptzBar; }

  // --- Movies: the main window's movie session takes the movie records
  // (set on the window thread before the core's threads start).
  void SetMovies(movies::MovieSession* movies) { m_movies = movies; }
  void MovieAudio(const std::string& sender, std::span<const uint8_t> payload, int32_t sequence,
                  uint8_t flag) override;
  void MovieVideo(const std::string& sender, std::span<const uint8_t> payload, int32_t sequence,
                  uint8_t keyFrame) override;
  void MovieStreamInfo(const std::string& sender, const MovieStreamRecord& record, bool audioOnly) override;
  void MovieNotice(const std::string& movie, bool show) override;
  std::optional<std::array<uint8_t, 240>> OwnMovieDescription() override;
  void AnnounceMovie(const std::string& newcomer) override;

  // --- The network camera in place of the own camera (window thread).
  // Made and started on `address` (a running one stopped first): the
  // core's video send thread pauses for its life, its records go on the
  // video connection and its pictures to the local pane. A failure shows
  // its box and posts 1330 (wm::kIpCameraStopped), as does the stream's end.
  // The stream opens with the ONVIF password put in when the address names
  // the ONVIF user without one.
  void StartNetworkCamera(const std::string& address);
  // "获取网络摄像RTSP": the camera's stream addresses asked over ONVIF with
  // the ONVIF account, on a thread of their own. A camera object is made
  // when there is none (the video send thread pauses, as for a start). The
  // addresses found are added to the camera's list, and `done` gets the
  // whole list on the window thread (nullopt: no profile found, or a query
  // runs already, or the camera went meanwhile).
  void QueryStreamUris(const std::string& deviceAddress,
                       std::function<void(std::optional<std::vector<std::string>>)> done);
  // Stopped and freed, the video send thread resumed, the local camera
  // opened again when the network camera had closed it.
  void StopNetworkCamera();
  const CIpCamera* NetworkCamera() const { return m_ipCamera.get(); }
  // "使用摄像机的音频": the camera's sound in place of the microphone's.
  void SetUseIpCameraAudio(bool on);

  // --- Screen sharing. Set on the window thread before the core's threads
  // start: where the watched screen is drawn, the own sharer (its grabber
  // maps the controller's points), the desktop's input.
  void SetScreenSurface(std::shared_ptr<render::VideoSurface> surface);
  void SetScreenSharer(CScreenCapture* sharer) { m_sharer = sharer; }
  void SetInputInjector(std::unique_ptr<desktop::InputInjector> injector);
  // The file handler's thread: the watched screen's pictures to its decoder
  // (an empty payload is no picture).
  void PushScreenPacket(std::span<const uint8_t> payload, uint8_t coder, int32_t sequence,
                        uint8_t flag) override;
  // Window thread: the controller's input replayed on this desktop; the
  // control's end lets go of what it held; the own pictures' switch.
  void InjectRemoteInput(const std::string& event) override;
  void EndRemoteControl() override;
  void SetScreenSending(bool on) override;
  void StopScreenCapture() override;

 private:
  struct PtzBarDriver final : CLocalVideoView::Ptz {
    explicit PtzBarDriver(ProgramMedia& m) : media(m) {}
    void Command(int command, bool start) override {
      media.m_pelcod.Command(command, media.m_ptzPort, start);
    }
    ProgramMedia& media;
  };
  std::function<void(uint8_t, uint8_t, uint8_t)> m_ptz;
  // One window's decoder; the surface outlives the engine that draws on it.
  struct Window {
    std::shared_ptr<render::VideoSurface> surface;
    std::string user;
    CMediaEngine engine;
    Window(MediaHost* host, std::shared_ptr<render::VideoSurface> s, std::string u);
    ~Window();
  };

  // --- CameraSource (the video send thread).
  bool NextFrame(CameraFrame& frame, uint64_t& seen, std::chrono::milliseconds wait,
                 std::stop_token stop) override;
  int Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) override;

  void closeCamera();
  // The audio engine's playback thread.
  void recordPlayedAudio(const int16_t* mix);
  std::function<void(const std::string&, std::function<void(const std::string&)>)> m_chooseRemoteFile;
  std::function<void(const int16_t*)> m_playedSound;

  ConferenceCore& m_core;
  CClientSettings& m_settings;
  // The window's settings, read whenever the camera opens, so that it opens
  // with those of then (the video settings change them); window thread.
  const FrameMediaSettings& m_media;
  render::QtTextPainter m_textPainter;  // the banner's and the captions' text
  WindowMediaHost m_host;

  // The own camera. m_cameraLock is held by the send thread while it copies
  // or encodes, and by the window thread while it opens or closes the
  // camera, so the encoder never changes under an encode.
  std::shared_ptr<render::VideoSurface> m_localSurface;
  BannerSnapshot m_banner;
  CMediaEngine m_camera;
  CameraSendStep m_step;
  sys::Mutex m_cameraLock;
  bool m_cameraOpen GUARDED_BY(m_cameraLock) = false;  // written on the window thread

  // The remote windows' decoders by slot, under m_windowsLock (held only to
  // copy or swap a pointer; packets are pushed outside it).
  sys::Mutex m_windowsLock;
  std::array<std::shared_ptr<Window>, MeetingState::kWindowSlots> m_windows GUARDED_BY(m_windowsLock);

  CoreAudioLink m_audioLink;
  std::unique_ptr<AudioEngine> m_audio;

  // The network camera: its preview decoder outlives its thread.
  class IpCameraSink;
  friend class IpCameraSink;
  ui::MessageWindow& m_window;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // the window tasks' guard
  CMediaEngine m_ipPreview;
  std::unique_ptr<IpCameraSink> m_ipSink;
  std::unique_ptr<CIpCamera> m_ipCamera;
  uint64_t m_ipGeneration = 0;  // counts the camera objects made (window thread)
  bool m_ipClosedCamera = false;
  void ipVideoStarted();
  void makeNetworkCamera();
  // The recording of a network camera ends with it.
  void stopNetworkCameraRecording();
  OnvifQueryThread m_onvif;  // after the fields its answers reach

  CPelcod m_pelcod;  // the port closes with it
  int m_ptzPort = 0;
  PtzBarDriver m_ptzBar{*this};
  // The watched screen's decoder draws on the viewer's surface, which
  // outlives it.
  std::shared_ptr<render::VideoSurface> m_screenSurface;
  CMediaEngine m_screen;
  CScreenCapture* m_sharer = nullptr;
  std::unique_ptr<desktop::InputInjector> m_injector;
  movies::MovieSession* m_movies = nullptr;
};
