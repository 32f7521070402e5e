// The chairman's point-to-point audio and video link ("点对点音视频连线"):
// a member, "连接" and "关闭连接"; closing the dialog unlinks.
#pragma once

#include <QDialog>
#include <memory>

#include "client/files/PointToPointLink.h"

class FilesFrame;
class QComboBox;
class QPushButton;

class CP2PConnectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CP2PConnectDlg(FilesFrame& frame, QWidget* parent = nullptr);
  ~CP2PConnectDlg() override;

  void OnConnect();
  void OnDisconnect();
  QComboBox* Member() const { return m_member; }
  QPushButton* ConnectButton() const { return m_connect; }
  const std::string& Linked() const { return m_link.Linked(); }

 public slots:
  // Escape closes too: the link goes first.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FilesFrame& m_frame;
  PointToPointLink m_link;
  QComboBox* m_member;
  QPushButton* m_connect;
};
