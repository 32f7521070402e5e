// The network camera's dialog (template 316): the stream address, typed or
// taken from the history (histroyRtsp.xml), opened in place of the local
// camera or closed again; whether the address opens at start-up
// ("保存直接连接摄像机", kept by "确定") and whether the camera's sound
// replaces the microphone's ("使用摄像机的音频", at each click). The
// template's service-address controls are kept, hidden.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class AddressHistory;
class CClientSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class Prompter;
}

class COnvifDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kEmptyAddress = "rtsp地址不能为空";
  static constexpr const char* kSameAddress = "摄像机已经打开相同的rtsp地址";

  struct Hooks {
    // The running camera's address (none: no camera).
    std::function<std::optional<std::string>()> cameraAddress;
    // A running camera stopped and freed, a new one started on the address.
    std::function<void(const std::string& address)> open;
    // The camera stopped and freed, the local camera back.
    std::function<void()> close;
    // The camera's sound in place of the microphone's; a click that turns
    // it on also stops the capture of the computer's own sound.
    std::function<void(bool on, bool clicked)> useCameraAudio;
  };

  COnvifDlg(CClientSettings& settings, AddressHistory& history, ui::Prompter& prompter, Hooks hooks,
            QWidget* parent = nullptr);

  QComboBox* m_address;      // 1239
  QPushButton* m_open;       // 1241
  QPushButton* m_close;      // 1026
  QCheckBox* m_saveConnect;  // 1098
  QCheckBox* m_cameraAudio;  // 1099
  QLineEdit* m_service;      // 1016, hidden
  QPushButton* m_query;      // 1240, hidden

 private:
  void onOpen();
  void onClose();
  void onCameraAudio();
  void accept() override;

  CClientSettings& m_settings;
  AddressHistory& m_history;
  ui::Prompter& m_prompter;
  Hooks m_hooks;
};
