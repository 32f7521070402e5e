// The dialogs of the room and server choice: the slave DIZ (278), the room
// (200) with its password (218) and the waiting room, the network class
// (229) and the find-user prompt (344). None blocks the window thread: the
// slave probe runs on a thread of its own, the room's admission is the
// server's answer on the login connection, and each dialog ends through
// QDialog's accepted/rejected (open(), never exec()).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/protocol/LoginPhase.h"
#include "client/shell/CSmallDialogs.h"
#include "sys/WorkerThread.h"

class CClientSettings;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class Prompter;
}

// What the room and slave dialogs need of the application.
class RoomHost {
 public:
  virtual ~RoomHost() = default;
  virtual CClientSettings& Settings() = 0;
  virtual ui::Prompter& Prompter() = 0;
  virtual std::vector<RoomEntry> Rooms() = 0;
  virtual std::vector<SlaveDizEntry> Slaves() = 0;
  // The records on the login connection; false when none is open.
  virtual bool RequestAdmission(int roomId, const std::string& password) = 0;
  virtual bool SendWaitingRoomRequest(int roomId) = 0;
  virtual bool CancelWaitingRoomRequest(int roomId) = 0;
  virtual bool SendSlaveChoice(const std::string& address) = 0;
  // Ends the login connection (nothing when none runs).
  virtual void StopLogin() = 0;
  // The room entered, with the room password typed.
  virtual void ChooseRoom(const RoomEntry& room, const std::string& typedPassword) = 0;
  // The slave DIZ chosen: the session's connect address.
  virtual void ChooseSlave(const std::string& address) = 0;
  // Connects to the slave's port and closes again; true when established.
  // Runs on the probe's thread, never on the window thread.
  virtual bool ProbeSlave(const std::string& address) = 0;
  // A room this host will not ask for, with the reason (the room a meeting
  // is in already).
  virtual std::optional<std::string> RefuseRoom(const RoomEntry& /*room*/) { return std::nullopt; }
  // Why no waiting-room request could be sent.
  virtual std::string NoWaitingRoomText() { return "与DIZ服务器的连接已断开，无法进入会议室"; }
};

// A report list whose columns take fixed shares of its width.
class CShareList : public QTableWidget {
 public:
  CShareList(const QStringList& headers, std::vector<double> shares, QWidget* parent = nullptr);
  void SetRows(const std::vector<std::array<std::string, 3>>& rows);
  // The selected row, -1 for none.
  int Selected() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<double> m_shares;
};

// 278: the DIZ to work with, among the slave DIZs the login listed.
class CSlaveDIZDlg : public QDialog {
 public:
  static constexpr uint16_t kProbePort = 7204;

  explicit CSlaveDIZDlg(RoomHost& host, QWidget* parent = nullptr);
  ~CSlaveDIZDlg() override;  // waits for a running probe

  // "选择服务器": the probe, then the 85 record and OK.
  void OnChoose();
  // Enter: OK with a row selected, without the probe.
  void OnEnter();
  bool Probing() const { return m_probe.Running() && !m_probeDone; }
  CShareList* List() const { return m_list; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void onProbed(const std::string& address, bool established);
  void enableButtons(bool on);

  RoomHost& m_host;
  CShareList* m_list = nullptr;
  QPushButton* m_choose = nullptr;
  QPushButton* m_cancel = nullptr;
  sys::WorkerThread m_probe;
  std::atomic<bool> m_probeDone{false};
  bool m_cancelAfterProbe = false;
};

// 218: the room password.
class CRoomPassWordDlg : public QDialog {
 public:
  explicit CRoomPassWordDlg(QWidget* parent = nullptr);
  std::string Password() const { return m_typed; }
  QLineEdit* Edit() const { return m_edit; }

 private:
  QLineEdit* m_edit = nullptr;
  std::string m_typed;
};

// 200: the room. Its checks, the password, the server's admission and the
// waiting room; OK once the room is entered (its id in `group`, its
// profile set, the login connection stopped). The application forwards the
// login connection's answers to it while it is open.
class CRoomNameDlg : public QDialog, public LoginEvents {
 public:
  static constexpr int kRefreshMs = 500;

  explicit CRoomNameDlg(RoomHost& host, QWidget* parent = nullptr);
  ~CRoomNameDlg() override;

  // "进入会议室" and Enter.
  void OnEnter();
  // Timer 1: rows rebuilt when the number of rooms changed.
  void Refresh();

  void OnAdmissionAnswer(AdmissionCode code) override;
  void OnWaitingRoomAnswer(bool admitted) override;

  CShareList* List() const { return m_list; }
  QPushButton* EnterButton() const { return m_enter; }
  CRoomPassWordDlg* PasswordDialog() const { return m_passwordDlg; }
  CWaitingDlg* WaitingDialog() const { return m_waitingDlg; }
  bool AwaitingAdmission() const { return m_awaiting; }

 protected:
  void reject() override;

 private:
  void onPassword(const RoomEntry& room);
  void requestAdmission(const RoomEntry& room);
  void waitForApproval();
  void enter();
  void refuse(const std::string& text);

  RoomHost& m_host;
  CShareList* m_list = nullptr;
  QPushButton* m_enter = nullptr;
  QPushButton* m_cancel = nullptr;
  QTimer m_timer;
  std::vector<RoomEntry> m_shown;
  // The room being entered, the password typed for it.
  RoomEntry m_room;
  std::string m_typed;
  bool m_awaiting = false;
  QPointer<CRoomPassWordDlg> m_passwordDlg;
  QPointer<CWaitingDlg> m_waitingDlg;
};

// 229: the network class and the bandwidth limits. `applied` tells the
// main window (class, bit rate in Kb/s, file bandwidth).
class CSelectNetWorkDlg : public QDialog {
 public:
  using Applied = std::function<void(int networkClass, int videoBps, int fileBandwidth)>;
  CSelectNetWorkDlg(CClientSettings& settings, Applied applied = {}, QWidget* parent = nullptr);
  void OnOk();
  QComboBox* Network() const { return m_network; }
  QComboBox* VideoBandwidth() const { return m_video; }
  QComboBox* FileBandwidth() const { return m_file; }

 private:
  CClientSettings& m_settings;
  Applied m_applied;
  QComboBox* m_network = nullptr;
  QComboBox* m_video = nullptr;
  QComboBox* m_file = nullptr;
};

// 344: the name to find in the member list.
class CInputUserNameDlg : public QDialog {
 public:
  explicit CInputUserNameDlg(QWidget* parent = nullptr);
  std::string Text() const { return m_text; }
  QLineEdit* Edit() const { return m_edit; }

 private:
  QLineEdit* m_edit = nullptr;
  std::string m_text;
};
