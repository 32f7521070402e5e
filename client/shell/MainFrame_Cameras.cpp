// The cameras' dialogs in the main window: "云台控制设置" (32934) makes
// the head's serial settings dialog, whose "确定" opens the head's port
// again; the head's control dialog is made once and shown with a member's
// head chosen (the own-media panel's 1073 with "本地云台", a video window's
// "远程云台控制" with the member it shows); "监控摄像机设置" (33108) makes
// the network camera's dialog over the program's media.
#include <QPointer>
#include <algorithm>

#include "client/core/ConferenceCore.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/ui/CCameraSettingDlg.h"
#include "client/media/ui/COnvifDlg.h"
#include "client/media/ui/CRemoteCameraControlDlg.h"
#include "client/settings/AddressHistory.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "ui/MessageWindow.h"

std::vector<std::string> CVideoConferenceMainFrame::ShownMembers() const {
  std::vector<std::string> members;
  for (int i = 0; i < VideoWindowCount(); ++i) {
    const std::string user = VideoWindowUser(i);
    if (user.empty() || user == m_userName) continue;
    if (std::find(members.begin(), members.end(), user) == members.end()) members.push_back(user);
  }
  return members;
}

void CVideoConferenceMainFrame::registerCameras() {
  m_dialogs->SetMaker(FrameDialog::PtzSettings, [this](QWidget* owner) -> QWidget* {
    auto* dialog = new CCameraSettingDlg(
        m_settings,
        [this] {
          if (!m_programMedia) return;
          m_programMedia->Ptz().Close();
          m_programMedia->OpenPtz();
          m_ptz->SetComPort(m_programMedia->PtzPort());
          SetPtzDevice(&m_programMedia->Ptz());
        },
        owner);
    dialog->setObjectName("ptzSettings");
    return dialog;
  });

  auto history = std::make_shared<CRtspAddressHistory>();
  m_dialogs->SetMaker(FrameDialog::Onvif, [this, history](QWidget* owner) -> QWidget* {
    if (!m_programMedia) return nullptr;
    COnvifDlg::Hooks hooks;
    hooks.cameraAddress = [this]() -> std::optional<std::string> {
      if (const CIpCamera* camera = m_programMedia->NetworkCamera()) return camera->Address();
      return std::nullopt;
    };
    hooks.open = [this](const std::string& address) { m_programMedia->StartNetworkCamera(address); };
    hooks.close = [this] {
      m_programMedia->StopNetworkCamera();
      StopNetworkCamera();
    };
    hooks.useCameraAudio = [this](bool on, bool clicked) {
      if (AudioEngine* audio = m_programMedia->Audio(); audio && on && clicked) audio->StopComputerSound();
      m_programMedia->SetUseIpCameraAudio(on);
    };
    hooks.query = [this](const std::string& deviceAddress,
                         std::function<void(std::optional<std::vector<std::string>>)> done) {
      m_programMedia->QueryStreamUris(deviceAddress, std::move(done));
    };
    hooks.queryFailed = [this] { m_window.Post(wm::kIpCameraStopped); };
    auto* dialog = new COnvifDlg(m_settings, *history, m_prompter, std::move(hooks), owner);
    dialog->setObjectName("onvif");
    return dialog;
  });

  auto control = std::make_shared<QPointer<CRemoteCameraControlDlg>>();
  SetShowPtzControl([this, control](const std::string& member) {
    if (!*control) {
      CRemoteCameraControlDlg::Hooks hooks;
      hooks.ownButton = [this](int id, bool pressed) { OnPtzButton(id, pressed); };
      hooks.ownCommand = [this](int code, int start, int value) { ExecutePtzCommand(code, start, value); };
      hooks.remote = [this](const std::string& target, int code, int start) {
        m_core->SendRemotePtzCommand(target, static_cast<uint8_t>(code), static_cast<uint8_t>(start));
      };
      hooks.remotePreset = [this](const std::string& target, int code, int start, int preset) {
        m_core->SendRemotePtzCommand4(target, static_cast<uint8_t>(code), static_cast<uint8_t>(start),
                                      static_cast<uint8_t>(preset));
      };
      *control = new CRemoteCameraControlDlg(std::move(hooks), this);
      (*control)->setObjectName("ptzControl");
    }
    CRemoteCameraControlDlg* dialog = *control;
    dialog->SetTargets(ShownMembers(), member);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  });
}

void CVideoConferenceMainFrame::connectSavedNetworkCamera() {
  if (m_settings.GetIsSaveOnvif() == 0) return;
  const std::string address = m_settings.GetRtsp();
  if (address.empty()) return;
  PostSystemMessage("按设置自动连接监控摄像机");
  m_programMedia->StartNetworkCamera(address);
}
