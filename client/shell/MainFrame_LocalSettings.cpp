// The local settings in the main window: the window's side of the four
// dialogs (LocalSettingsFrame over the window's state, the core and the
// devices), their makers (33142 hot keys and 33063 meeting parameters for
// one use, 33139 local permissions kept and refreshed at each use, 32911
// video settings a new modeless one each time), and the two hot keys as the
// settings switch them.
#include <QShortcut>

#include "client/commands/FrameDevices.h"
#include "client/core/MeetingDispatcher.h"
#include "client/localsettings/LocalSettingsFrame.h"
#include "client/localsettings/ui/CHotKeySettingDialog.h"
#include "client/localsettings/ui/CRoomValidSetting.h"
#include "client/localsettings/ui/CSystemSettingDlg.h"
#include "client/localsettings/ui/CVideoSettingDlg.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CLogFile.h"
#include "ui/GlobalHotKey.h"

namespace vs = videosettings;

class CVideoConferenceMainFrame::LocalSettingsPart final : public LocalSettingsFrame {
 public:
  explicit LocalSettingsPart(CVideoConferenceMainFrame& owner) : frame(owner) {}

  // --- Hot keys.
  bool EscHotKeyOff() const override { return frame.m_media.isDelHotKey1 != 0; }
  bool CaptureHotKeyOff() const override { return frame.m_media.isDelHotKey2 != 0; }
  void SetEscHotKey(bool on) override { frame.SetEscHotKey(on); }
  void SetCaptureHotKey(bool on) override { frame.SetCaptureHotKey(on); }

  // --- Meeting parameters.
  bool IsChairman() const override { return frame.m_core->State().IsChairman(); }
  int Room() const override { return frame.m_core->State().Room(); }
  meetingparameters::RoomState Parameters() const override {
    const MeetingFlags flags = frame.m_core->State().Flags();
    meetingparameters::RoomState s;
    s.conferenceMode = frame.m_core->State().ConferenceMode();
    s.recordingAllowed = frame.m_recordingAllowed != 0;
    s.messageSound = frame.m_soundPrompts;
    s.messagePopUp = frame.m_textNoticesAllowed;
    s.confirmationBox = frame.m_streamConfirm;
    s.videoPolling = frame.m_audienceMayPoll;
    s.silenceDetection = flags.silenceDetection != 0;
    s.interactiveAnnotation = flags.interactiveAnnotation != 0;
    return s;
  }
  bool SendControlRecord(std::span<const uint8_t> record) override {
    return frame.m_core->SendRecord(ConferenceCore::Link::Control, record);
  }
  void SetConferenceMode(int mode) override {
    frame.m_core->State().SetConferenceMode(mode);
    frame.m_conferenceMode = mode;
    frame.RefreshCommandStates();
  }
  void AppendText(const std::string& text) override { frame.ShowNotice(text); }
  void ShowConferenceModeText() override { frame.m_core->Dispatcher().ShowConferenceModeText(); }
  void StoreParameters(const meetingparameters::Applied& v) override {
    frame.m_recordingAllowed = v.recordingAllowed ? 1 : 0;
    frame.m_soundPrompts = v.messageSound;
    frame.m_textNoticesAllowed = v.messagePopUp != 0;
    frame.m_streamConfirm = v.confirmationBox != 0;
    frame.m_audienceMayPoll = v.videoPolling != 0;
    // The meeting's own copy, which the window's other parts read.
    MeetingState& state = frame.m_core->State();
    MeetingFlags flags = state.Flags();
    flags.recordingAllowed = v.recordingAllowed;
    flags.messageSound = v.messageSound ? 1 : 0;
    flags.messageBoxes = v.messagePopUp != 0;
    state.SetFlags(flags);
    frame.RefreshCommandStates();
  }

  // --- Local permissions.
  Forbidden Permissions() const override {
    return {!frame.m_microphoneAllowed, !frame.m_cameraAllowed, !frame.m_screenShareAllowed,
            !frame.m_documentsAllowed};
  }
  void SetMicrophoneForbidden(bool forbidden) override {
    frame.m_microphoneAllowed = !forbidden;
    showPermissions();
  }
  void RestartAudioDevices() override { frame.RestartAudioDevices(); }
  void OpenMixerControls() override {
    if (frame.m_userControlView && frame.m_userControlView->Dialog())
      frame.m_userControlView->Dialog()->OpenMixerControls();
  }
  void StopOwnAudioDevice() override {
    if (frame.m_devices) frame.m_devices->StopMicrophone();
    frame.m_audioDeviceOk = false;
    announceDevices();
  }
  void ResetMicrophoneButton() override {
    if (frame.m_userControlView && frame.m_userControlView->Dialog())
      frame.m_userControlView->Dialog()->ResetMicrophoneButton(true);
  }
  void SetCameraForbidden(bool forbidden) override {
    frame.m_cameraAllowed = !forbidden;
    showPermissions();
    if (forbidden || !videoStopped) return;
    // The right back: the device counts as it did before, and a camera the
    // user had on opens again.
    videoStopped = false;
    frame.m_videoDeviceOk = videoOkBefore;
    if (cameraWasOpen && frame.m_programMedia) frame.m_programMedia->SetCamera(true);
  }
  void StopNetworkCamera() override { frame.StopNetworkCamera(); }
  void StopOwnVideoDevice() override {
    if (!videoStopped) {
      videoStopped = true;
      videoOkBefore = frame.m_videoDeviceOk;
      cameraWasOpen = frame.m_programMedia && frame.m_programMedia->CameraOpen();
    }
    if (frame.m_programMedia) frame.m_programMedia->SetCamera(false);
    frame.m_videoDeviceOk = false;
    announceDevices();
  }
  void SetScreenSharingForbidden(bool forbidden) override { frame.m_screenShareAllowed = !forbidden; }
  bool SharingScreenNow() const override { return frame.m_core->State().OwnScreenShared(); }
  void SetDocumentsForbidden(bool forbidden) override { frame.m_documentsAllowed = !forbidden; }
  void SetSharedContentEnabled(bool on) override { frame.m_core->State().SetDocumentSharingAllowed(on); }
  void SendOwnMediaSync(int kind, int value) override {
    frame.m_core->SendChairmanVideoSync(frame.m_userName, static_cast<uint8_t>(kind),
                                        static_cast<uint8_t>(value));
  }
  void PostSystemMessage(const std::string& text) override { frame.PostSystemMessage(text); }

  // --- Video settings.
  vs::FrameVideo Video() const override {
    const FrameMediaSettings& m = frame.m_media;
    vs::FrameVideo v;
    v.width = m.imageWidth;
    v.height = m.imageHeight;
    v.codec = m.videoCodec;
    v.fps = m.videoFps;
    v.deviceNumber = m.videoDeviceId;
    v.deviceName = m.videoDeviceName;
    v.bitRate = m.videoBitrate;
    v.priority = m.isVbr;
    v.transport = m.videoReliability;
    v.limitBandwidth = m.limitVideoBandwidth;
    v.mirror = m.mirrorVideo;
    v.deinterlace = m.deinterlace;
    v.minQuality = m.minQuality;
    v.maxQuality = m.maxQuality;
    v.mjpeg = m.mjpegEncode;
    v.decodingMode = m.hardwareAcceleration;
    v.is4K = m.is4K != 0;
    return v;
  }
  void StoreVideo(const vs::FrameVideo& v) override {
    FrameMediaSettings& m = frame.m_media;
    m.imageWidth = v.width;
    m.imageHeight = v.height;
    m.videoCodec = v.codec;
    m.videoFps = v.fps;
    m.videoDeviceId = v.deviceNumber;
    m.videoDeviceName = v.deviceName;
    // No limit is what the window makes of 0 at every start.
    m.videoBitrate = v.bitRate > 0 ? v.bitRate : 200'000;
    m.isVbr = v.priority;
    m.videoReliability = v.transport;
    m.limitVideoBandwidth = v.limitBandwidth;
    m.mirrorVideo = v.mirror;
    m.deinterlace = v.deinterlace;
    m.minQuality = v.minQuality;
    m.maxQuality = v.maxQuality;
    m.mjpegEncode = v.mjpeg;
    if (m.hardwareAcceleration != v.decodingMode && frame.m_programMedia)
      frame.m_programMedia->Host().SetDecodeMode(v.decodingMode);  // the streams opened from now on
    m.hardwareAcceleration = v.decodingMode;
  }
  std::vector<std::string> Cameras() override {
    return frame.m_devices ? frame.m_devices->Cameras() : std::vector<std::string>{};
  }
  int CameraCount() override { return static_cast<int>(Cameras().size()); }

  CVideoConferenceMainFrame& frame;
  // While the camera's right is withdrawn: what the device was before.
  bool videoStopped = false, videoOkBefore = true, cameraWasOpen = false;

 private:
  // The kept permissions dialog follows a right given back elsewhere (the
  // audio and video settings' questions).
  void showPermissions() {
    if (auto* dialog = dynamic_cast<CSystemSettingDlg*>(frame.m_dialogs->Find(FrameDialog::LocalPermissions)))
      dialog->ShowPermissions();
  }
  // The own devices as the room sees them: the state, the member list and
  // the record to the room.
  void announceDevices() {
    MeetingState& state = frame.m_core->State();
    const std::string& own = frame.m_userName;
    state.SetVideoDeviceOk(frame.m_videoDeviceOk);
    state.SetAudioDeviceOk(frame.m_audioDeviceOk);
    frame.m_core->Dispatcher().UpdateUserDeviceState(own, frame.m_videoDeviceOk, frame.m_audioDeviceOk);
    frame.m_core->SendUserStateUpdate("", own, frame.m_videoDeviceOk ? 1 : 0, frame.m_audioDeviceOk ? 1 : 0);
  }
};

void CVideoConferenceMainFrame::LocalSettingsPartDeleter::operator()(LocalSettingsPart* part) const {
  delete part;
}

void CVideoConferenceMainFrame::SetEscHotKey(bool on) {
  if (m_escape) m_escape->setEnabled(on);
  m_media.isDelHotKey1 = on ? 0 : 1;
}

void CVideoConferenceMainFrame::SetCaptureHotKey(bool on) {
  m_media.isDelHotKey2 = on ? 0 : 1;
  if (!m_screenCaptureKey) return;
  if (!on) return m_screenCaptureKey->Unregister();
  if (m_screenCaptureKey->Registered()) return;
  // Another program may hold the key: the setting stands all the same.
  if (!m_screenCaptureKey->Register(0x77 /* w */, ui::GlobalHotKey::kControl | ui::GlobalHotKey::kAlt,
                                    [this] { RunCommand(kHotKeyScreenCapture); }))
    m_log.Write("热键 CTRL+ALT+W 未能注册");
}

bool CVideoConferenceMainFrame::EscHotKeyOn() const { return m_escape && m_escape->isEnabled(); }

bool CVideoConferenceMainFrame::CaptureHotKeyOn() const { return m_media.isDelHotKey2 == 0; }

LocalSettingsFrame& CVideoConferenceMainFrame::LocalSettings() { return *m_localSettings; }

void CVideoConferenceMainFrame::registerLocalSettings() {
  m_localSettings.reset(new LocalSettingsPart(*this));
  LocalSettingsPart& part = *m_localSettings;
  m_dialogs->SetMaker(FrameDialog::HotKeySettings, [this, &part](QWidget* owner) -> QWidget* {
    return new CHotKeySettingDialog(part, m_settings, owner);
  });
  m_dialogs->SetMaker(FrameDialog::MeetingParameters, [this, &part](QWidget* owner) -> QWidget* {
    return new CRoomValidSetting(part, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::LocalPermissions, [this, &part](QWidget* owner) -> QWidget* {
    return new CSystemSettingDlg(part, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::VideoSettings, [this, &part](QWidget* owner) -> QWidget* {
    return new CVideoSettingDlg(part, m_settings, owner);
  });
  // Kept, and its positions read again at every use.
  SetCommandHandler(Command::LocalPermissions, [this] {
    if (auto* dialog = static_cast<CSystemSettingDlg*>(m_dialogs->Show(FrameDialog::LocalPermissions, this)))
      dialog->ShowPermissions();
  });
}
