// The chairman's remote settings dialogs: 276 "远程设置音频" and 275
// "远程视频设置". Choosing a member asks for its settings; the answer
// fills the choices; "确定" asks once more and sends the choice. Each
// dialog is made once and shown again (its choices cleared).
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "client/commands/RemoteSettings.h"

class QCheckBox;
class QComboBox;
class QSlider;
class RemoteSettingsService;
namespace ui {
class Prompter;
}

class CRemoteSettingDlg : public QDialog {
 public:
  // `ownDevices`: the chairman's own device names for the document sent
  // (inputs, outputs or cameras, as the dialog's medium needs).
  struct Parts {
    RemoteSettingsService& service;
    ui::Prompter& prompter;
    std::function<std::vector<std::string>()> ownInputs, ownOutputs, ownCameras;
  };
  CRemoteSettingDlg(bool video, Parts parts, QWidget* parent = nullptr);

  // Opening: the members (own name left out) in 1209, the values empty.
  void Open(const std::vector<std::string>& members, const std::string& own);
  void OnUserChanged();
  void ShowAudio(const RemoteAudioSettings& values);
  void ShowVideo(const RemoteVideoSettings& values);
  void OnConfirm();
  // The values as the choices show them.
  RemoteAudioSettings AudioChoice() const;
  RemoteVideoSettings VideoChoice() const;
  bool Video() const { return m_video; }

 private:
  void fillChoices();
  void clearValues();
  QComboBox* combo(const char* id, bool editable = false);

  bool m_video;
  Parts m_parts;
  QComboBox* m_user = nullptr;
  // Audio: 1094 input, 1036 output, 1152 buffer, 1097 codec, 1021 quality.
  // Video: 1035 device, 1036 resolution, 1021 fps, 1131 bps, 1152 mode.
  QComboBox *m_1094 = nullptr, *m_1035 = nullptr, *m_1036 = nullptr, *m_1021 = nullptr, *m_1152 = nullptr,
            *m_1097 = nullptr, *m_1131 = nullptr;
  QCheckBox *m_1098 = nullptr, *m_1099 = nullptr;
  QSlider* m_1174 = nullptr;
};
