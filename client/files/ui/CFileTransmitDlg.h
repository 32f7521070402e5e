// The peer-to-peer file ("P2P文件传输"): a file and an online member; the
// request goes to the DIZ, which introduces the two clients; once the
// receiver agreed the file goes over the direct connection. Kept by the
// frame while the meeting runs, so a transfer always has its dialog.
#pragma once

#include <QDialog>
#include <string>

#include "client/files/FileRules.h"
#include "client/files/PeerFileSend.h"

class FilesFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CFileTransmitDlg : public QDialog, private PeerFileSend::Events {
  Q_OBJECT
 public:
  explicit CFileTransmitDlg(FilesFrame& frame, QWidget* parent = nullptr);
  ~CFileTransmitDlg() override;

  // The online members (arrivals and departures).
  void RefreshUserCombo();
  // The file chosen (as "浏览文件" keeps it).
  void SetPath(const std::string& path);
  void SetReceiver(const std::string& name);
  void OnBrowse();
  void OnTransmit();
  void OnCancelSend();
  // The receiver agreed (its answer came on the peer connection).
  void PeerAnswered(bool accepted);
  std::string Progress() const;
  bool Sending() const { return m_send.Running(); }
  QComboBox* Users() const { return m_users; }
  // Stops a send under way (the frame closes).
  void Stop() { m_send.Stop(); }

 private:
  void PeerSendProgress(uint64_t sent, uint64_t total) override;
  void PeerSendEnded(PeerFileSend::Result result) override;

  FilesFrame& m_frame;
  std::string m_path;
  files::WireName m_name;
  bool m_requested = false;  // a request waits for the receiver's answer
  QLineEdit* m_pathEdit;
  QComboBox* m_users;
  QLabel* m_progress;
  QPushButton* m_cancel;
  PeerFileSend m_send;
};
