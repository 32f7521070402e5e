// "系统热键设置": the two hot keys of the client switched on and off. A
// choice takes effect at once (the key registered or not, Client.ini's
// IsDelHotKey1/IsDelHotKey2 written); "确定" and "取消" only close.
#pragma once

#include <QDialog>

class CClientSettings;
class LocalSettingsFrame;
class QComboBox;

class CHotKeySettingDialog : public QDialog {
 public:
  static constexpr int kEscCombo = 1249, kCaptureCombo = 1036;
  CHotKeySettingDialog(LocalSettingsFrame& frame, CClientSettings& settings, QWidget* parent = nullptr);

  QComboBox* Combo(int id) const;

 private:
  void onEsc(int index);
  void onCapture(int index);

  LocalSettingsFrame& m_frame;
  CClientSettings& m_settings;
  QComboBox* m_esc = nullptr;
  QComboBox* m_capture = nullptr;
};
