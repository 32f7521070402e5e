// The network camera's dialog (template 316): the stream address, typed or
// taken from the history (histroyRtsp.xml), opened in place of the local
// camera or closed again; whether the address opens at start-up
// ("保存直接连接摄像机", kept by "确定") and whether the camera's sound
// replaces the microphone's ("使用摄像机的音频", at each click). The
// camera's device service address with its ONVIF account (user, password
// with its echo off) is asked for its stream addresses ("获取网络摄像RTSP");
// the found addresses fill the address box. The account is kept at each
// query, the password protected (CClientSettings); an address shown, kept
// in the history or in `rtsp` never carries that password.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  static constexpr const char* kEmptyService = "网络摄像机服务地址不能为空";
  static constexpr const char* kQueryFailed = "网络摄像机服务地址打开失败";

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
    // The camera's stream addresses asked over ONVIF at the device service
    // address with the account kept in the settings (a camera object made
    // when there is none); `done` on the window thread with every address
    // the camera found so far, in order (nullopt: no profile found).
    std::function<void(const std::string& deviceAddress,
                       std::function<void(std::optional<std::vector<std::string>> found)> done)>
        query;
    // A query that found nothing: 1330 to the main window.
    std::function<void()> queryFailed;
  };

  COnvifDlg(CClientSettings& settings, AddressHistory& history, ui::Prompter& prompter, Hooks hooks,
            QWidget* parent = nullptr);

  QComboBox* m_address;      // 1239
  QPushButton* m_open;       // 1241
  QPushButton* m_close;      // 1026
  QCheckBox* m_saveConnect;  // 1098
  QCheckBox* m_cameraAudio;  // 1099
  QLineEdit* m_service;      // 1016
  QLineEdit* m_user;         // the ONVIF user
  QLineEdit* m_password;     // the ONVIF password, its echo off
  QPushButton* m_query;      // 1240

 private:
  void onQuery();
  void queryDone(const std::optional<std::vector<std::string>>& found);
  // The address as it is kept: without the ONVIF password it carries.
  std::string kept(const std::string& address) const;
  void onOpen();
  void onClose();
  void onCameraAudio();
  void accept() override;

  CClientSettings& m_settings;
  AddressHistory& m_history;
  ui::Prompter& m_prompter;
  Hooks m_hooks;
};
