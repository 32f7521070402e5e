// The camera head's serial settings (template 205, "设置云台"): the port
// COM1 to COM4, the baud rate and the protocol, read from Client.ini when
// the dialog is made. "确定" writes them and has the window open the port
// again with them.
#pragma once

#include <QDialog>
#include <functional>

class CClientSettings;
class QComboBox;

class CCameraSettingDlg : public QDialog {
  Q_OBJECT

 public:
  // `reopen` closes the head's port and opens it with the written settings.
  CCameraSettingDlg(CClientSettings& settings, std::function<void()> reopen, QWidget* parent = nullptr);

  QComboBox* m_port;      // 1021
  QComboBox* m_protocol;  // 1036
  QComboBox* m_baud;      // 1152

 private:
  void accept() override;

  CClientSettings& m_settings;
  std::function<void()> m_reopen;
};
