// The files' glue: the frame as the files' dialogs see it (FilesFrame), the
// link requests of the point-to-point dialog, the dialogs' makers, the
// commands 32946 and 33131 (the shared files), 33149 (send a file to chosen
// members), "P2P文件传输", the file handler's steps and the peer's answer.
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "client/core/MeetingDispatcher.h"
#include "client/files/CoreFileChannels.h"
#include "client/files/ui/CFileShareDlg.h"
#include "client/files/ui/CFileTransferDlg.h"
#include "client/files/ui/CFileTransmitDlg.h"
#include "client/files/ui/CFileUserDlg.h"
#include "client/files/ui/CP2PConnectDlg.h"
#include "client/files/ui/FilesFrame.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/records/ControlTypes.h"
#include "common/util/CLogFile.h"
#include "common/util/UtilityFunctions.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace {
constexpr int kListRequestDelayMs = 100;
}

class CVideoConferenceMainFrame::FilesPart : public FilesFrame, public LinkRequests, public PeerFilesPart {
 public:
  explicit FilesPart(CVideoConferenceMainFrame& frame)
      : m_frame(frame), m_share(*frame.m_core), m_peer(*frame.m_core) {}
  ~FilesPart() override {
    // The dialogs (and their jobs) end before the part and the core they use.
    delete m_transmit.data();
    for (FrameDialog id : {FrameDialog::FileShare, FrameDialog::PeerToPeer})
      if (QWidget* w = m_frame.m_dialogs->Find(id);
          w && (qobject_cast<CFileShareDlg*>(w) || qobject_cast<CP2PConnectDlg*>(w)))
        delete w;
  }

  // FilesFrame.
  ui::Prompter& Prompter() override { return m_frame.m_prompter; }
  FileLink& ShareChannel() override { return m_share; }
  FileLink& PeerChannel() override { return m_peer; }
  LinkRequests& Links() override { return *this; }
  std::string OwnName() override { return m_frame.m_core->State().UserName(); }
  std::string RoomName() override { return m_frame.m_core->State().RoomName(); }
  bool IsChairman() override { return m_frame.m_core->State().IsChairman(); }
  int ConferenceMode() override { return m_frame.m_core->State().ConferenceMode(); }
  std::vector<SharedFileEntry> SharedFiles() override { return m_frame.m_core->State().SharedFiles(); }
  std::vector<std::string> OnlineNames() override {
    std::vector<std::string> names;
    for (const UserListEntry& e : m_frame.m_core->State().Members()) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    for (const UserRecord& u : m_frame.m_core->State().Lists().allUsers) names.push_back(u.userName);
    return names;
  }
  int64_t FileBandwidth() override { return m_frame.m_settings.GetFileBandwidth(); }
  std::string DownloadPath() override { return m_frame.m_settings.GetDownloadPath(); }
  void SetDownloadPath(const std::string& folder) override { m_frame.m_settings.SetDownloadPath(folder); }
  bool HasFileChannel() override { return m_frame.m_core->HasLink(ConferenceCore::Link::File); }
  bool HasControlChannel() override { return m_frame.m_core->HasLink(ConferenceCore::Link::Control); }
  std::string LocalAddress() override {
    char address[32] = {};
    GetLocalIPAddress(address);
    return address;
  }
  void RequestSharedFileList() override {
    QTimer::singleShot(kListRequestDelayMs, &m_frame, [this] {
      FilePacket list(FileOp::List);
      SetNameUtf8(list.roomName, RoomName());
      m_frame.m_core->SendRecord(ConferenceCore::Link::File, Bytes(list));
    });
  }
  void SendFileRecord(std::span<const uint8_t> record) override {
    m_frame.m_core->SendRecord(ConferenceCore::Link::File, record);
  }
  void SendPeerRequest(const FilePacket& request) override {
    m_frame.m_core->SendRecord(ConferenceCore::Link::Video, Bytes(request));
  }
  void RequestUserTable() override {
    ConferenceCore::ControlFields f;
    f.p43 = 3;
    m_frame.m_core->SendControl(ControlType::AdminMessage, f);
  }
  void QueueDownload(const std::string& folder, const std::string& name) override {
    // A batch under way keeps its folder: its file is being written there.
    MeetingState& state = m_frame.m_core->State();
    if (state.Batch().current.empty()) state.SetDownloadFolder(folder);
    m_frame.m_core->Dispatcher().QueueDownload(name);
  }
  void CancelDownload() override {
    const FilePacket cancel(FileOp::CancelDownload);
    m_frame.m_core->SendRecord(ConferenceCore::Link::File, Bytes(cancel));
    // Nothing more comes for the batch's file: a later download starts afresh.
    m_frame.m_core->State().ChangeBatch([](MeetingState::DownloadBatch& b) {
      b.current.clear();
      b.names.clear();
    });
  }
  // An offered file the user agreed to take: into the batch's folder, else
  // the download folder of the settings, else one the user chooses.
  void QueueOffered(const std::string& name) {
    std::string folder = m_frame.m_core->State().Batch().folder;
    if (folder.empty()) folder = DownloadPath();
    if (!folder.empty()) return QueueDownload(folder, name);
    QPointer<CVideoConferenceMainFrame> frame(&m_frame);
    Prompter().ChooseFolder("选择一个文件夹作为保存路径", [this, frame, name](std::string chosen) {
      if (!frame || chosen.empty()) return;
      SetDownloadPath(chosen);
      QueueDownload(chosen, name);
    });
  }
  // The player (1274) shows the stored file.
  void PlayRecording(const std::string& path) override {
    m_frame.m_playbackFile = path;
    m_frame.m_window.Post(wm::kCreateRecordPlayer);
  }
  void OpenFolder(const std::string& path) override {
    // Only the folder the user set, as a local path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  }
  void PostSystemMessage(const std::string& text) override { m_frame.AppendSystemMessage(text); }
  void Log(const std::string& text) override { m_frame.m_log.Write("%s", text); }

  // LinkRequests.
  void MediaSendSwitch(const std::string& name, uint8_t medium, bool on) override {
    m_frame.m_core->SendMediaSendSwitch(name, medium, on ? 1 : 0);
  }
  void AudioSubscribe(const std::string& name) override {
    m_frame.m_core->SendAudioSubscribe(name, OwnName());
  }
  void AudioStart(const std::string& name) override { m_frame.m_core->SendAudioStart(name); }
  void AudioUnsubscribe(const std::string& name) override { m_frame.m_core->SendAudioUnsubscribe(name); }
  void AudioStop(const std::string& name) override { m_frame.m_core->SendAudioStop(name); }
  void VideoUnsubscribe(const std::string& name) override { m_frame.m_core->SendVideoUnsubscribe(name); }
  void OwnVideoRequest(const std::string& first, const std::string& second, bool open) override {
    m_frame.m_core->SendOwnVideoRequest(first, second, open ? 1 : 0);
  }
  void OpenUserVideo(const std::string& name) override {
    m_frame.m_core->Dispatcher().OpenUserVideoInNextWindow(name);
  }
  void CloseUserVideo(const std::string& name) override { m_frame.m_core->Dispatcher().CloseUserVideo(name); }
  void SetPointToPoint(bool on) override { m_pointToPoint = on; }

  // PeerFilesPart.
  void PeerOfferAnswered(bool accepted) override {
    if (m_transmit) m_transmit->PeerAnswered(accepted);
  }

  // The shared files' dialog in its mode: made once, shown again.
  void ShowShare(CFileShareDlg::Mode mode) {
    m_frame.m_core->State().SetSharedFilesMoviesOnly(mode == CFileShareDlg::Recordings);
    const bool made = m_frame.m_dialogs->Find(FrameDialog::FileShare) != nullptr;
    QWidget* w = m_frame.m_dialogs->Show(FrameDialog::FileShare, &m_frame);
    if (!w) return;
    if (auto* dialog = qobject_cast<CFileShareDlg*>(w)) {
      dialog->SetMode(mode);
      if (made) RequestSharedFileList();
    }
    w->setWindowTitle(mode == CFileShareDlg::Recordings ? "录像浏览" : "文件共享");
  }
  CFileShareDlg* ShareDialog() const {
    return qobject_cast<CFileShareDlg*>(m_frame.m_dialogs->Find(FrameDialog::FileShare));
  }

  void ShowTransmit() {
    if (!m_transmit) {
      m_transmit = new CFileTransmitDlg(*this, &m_frame);
      m_transmit->setWindowFlag(Qt::Window);
    }
    m_transmit->RefreshUserCombo();
    m_transmit->show();
    m_transmit->raise();
  }
  CFileTransmitDlg* TransmitDialog() const { return m_transmit; }
  void MembersChanged() {
    if (m_transmit) m_transmit->RefreshUserCombo();
  }

  // 33149: the upload with its progress, then the receivers.
  void SendFile() {
    MeetingState& state = m_frame.m_core->State();
    if (state.ConferenceMode() == 1 && !state.IsChairman())
      return Prompter().Inform("提示", "主席控制模式下观众不能发送文件");
    QPointer<CVideoConferenceMainFrame> frame(&m_frame);
    Prompter().ChooseFile({ui::Prompter::FileChoice::Open, "打开", "所有文件 (*)", "", ""},
                          [this, frame](std::string path) {
                            if (!frame || path.empty()) return;
                            auto* upload = new CFileTransferDlg(*this, &m_frame);
                            upload->setAttribute(Qt::WA_DeleteOnClose);
                            if (!upload->SetFile(path)) {
                              delete upload;
                              return Prompter().Inform("提示", "未连接服务器或文件名超长，无法传输");
                            }
                            const std::string name = upload->Name().utf8;
                            QObject::connect(upload, &QDialog::accepted, &m_frame, [this, name] {
                              auto* users = new CFileUserDlg(*this, name, &m_frame);
                              users->setAttribute(Qt::WA_DeleteOnClose);
                              users->setWindowModality(Qt::WindowModal);
                              users->show();
                            });
                            upload->setWindowModality(Qt::WindowModal);
                            upload->show();
                            upload->Begin();
                          });
  }

  bool PointToPoint() const { return m_pointToPoint; }

 private:
  CVideoConferenceMainFrame& m_frame;
  CoreShareChannel m_share;
  CorePeerChannel m_peer;
  QPointer<CFileTransmitDlg> m_transmit;
  bool m_pointToPoint = false;
};

void CVideoConferenceMainFrame::FilesPartDeleter::operator()(FilesPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerFiles() {
  m_files.reset(new FilesPart(*this));
  m_content->SetPeerFiles(m_files.get());
  m_dialogs->SetMaker(FrameDialog::FileShare, [this](QWidget* owner) -> QWidget* {
    auto* dlg = new CFileShareDlg(*m_files, owner);
    dlg->setWindowFlag(Qt::Window);
    return dlg;
  });
  SetCommandHandler(Command::FileShare, [this] { m_files->ShowShare(CFileShareDlg::Files); });
  SetCommandHandler(Command::ServerRecordings, [this] { m_files->ShowShare(CFileShareDlg::Recordings); });
  SetCommandHandler(Command::SendFile, [this] { m_files->SendFile(); });
  SetCommandHandler(Command::PeerFileTransfer, [this] { m_files->ShowTransmit(); });
  m_dialogs->SetMaker(FrameDialog::PeerToPeer, [this](QWidget* owner) -> QWidget* {
    auto* dlg = new CP2PConnectDlg(*m_files, owner);
    dlg->setWindowFlag(Qt::Window);
    return dlg;
  });
}

void CVideoConferenceMainFrame::queueOfferedFile(const std::string& name) {
  if (m_files)
    m_files->QueueOffered(name);
  else
    m_core->Dispatcher().QueueDownload(name);
}

void CVideoConferenceMainFrame::filesMembersChanged() {
  if (m_files) m_files->MembersChanged();
}

QWidget* CVideoConferenceMainFrame::FileShareDialog() const {
  return m_files ? m_files->ShareDialog() : nullptr;
}
QWidget* CVideoConferenceMainFrame::PeerFileDialog() const {
  return m_files ? m_files->TransmitDialog() : nullptr;
}

void CVideoConferenceMainFrame::FileShareProgress(int step, const std::string& text) {
  if (step == 5) {
    // An offered file: the chat's link downloads it.
    ShowRequestInChat(chat::PromptKind::Download, text);
    return;
  }
  if (!m_dialogs->Find(FrameDialog::FileShare)) return;
  if (CFileShareDlg* dialog = m_files ? m_files->ShareDialog() : nullptr) dialog->Progress(step, text);
  // A finished download of an mp4 file (the extension exactly so) becomes
  // the recording to play back.
  if (step != 4) return;
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos || text.substr(dot + 1) != "mp4") return;
  m_playbackFile = text;
  m_window.Post(wm::kCreateRecordPlayer);
}

void CVideoConferenceMainFrame::filesListChanged() {
  if (CFileShareDlg* dialog = m_files ? m_files->ShareDialog() : nullptr) dialog->SharedFilesChanged();
}
