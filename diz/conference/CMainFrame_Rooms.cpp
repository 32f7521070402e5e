// Room settings (the four modes of a room) and the shared files of rooms:
// the list of a room's share folder, the pending download offers and their
// notices, resent when the recipient registers again.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/util/UtilityFunctions.h"
#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_String.h"

namespace fs = std::filesystem;

bool CMainFrame::IsPlainFileName(const std::string& name) { return ::IsPlainFileName(name); }

// --- Room settings

void CMainFrame::saveSettings(const std::string& roomText, const RoomStore::Settings& values,
                              const StoreRoomSettings& defaults) {
  RoomStore* rooms = dbOpen() ? m_db->Rooms() : nullptr;
  if (rooms) rooms->SaveRoomSettings(TextToInt(roomText), values, defaults);
}

void CMainFrame::SaveControlMode(const std::string& roomText, int value) {
  RoomStore::Settings values;
  values.controlMode = value != 0 ? "1" : "0";
  saveSettings(roomText, values, {"0", "1", "1", "1"});
}

void CMainFrame::SaveSoundMode(const std::string& roomText, int value) {
  RoomStore::Settings values;
  values.soundMode = std::to_string(value);
  saveSettings(roomText, values, {"0", "1", "1", "1"});
}

void CMainFrame::SaveRoomSettings(const std::string& roomText, int controlMode, int recordMode, int soundMode,
                                  int msgMode) {
  RoomStore::Settings values{std::to_string(controlMode), std::to_string(recordMode),
                             std::to_string(soundMode), std::to_string(msgMode)};
  saveSettings(roomText, values, {});
}

// --- Shared files

std::string CMainFrame::ShareFolderPath(const std::string& folderGbk) const {
  return (fs::path(m_clocks.shareRoot.empty() ? "." : m_clocks.shareRoot) / utf8(folderGbk)).string();
}

void CMainFrame::AddFileShare(const std::string& roomText, const std::string& userName,
                              const std::string& fileName) {
  if (!IsPlainFileName(fileName)) return;
  RoomStore* rooms = dbOpen() ? m_db->Rooms() : nullptr;
  if (rooms) rooms->AddFileShare(TextToInt(roomText), utf8(userName), utf8(fileName));
}

void CMainFrame::DeleteFileShare(const std::string& roomText, const std::string& userName,
                                 const std::string& fileName) {
  RoomStore* rooms = dbOpen() ? m_db->Rooms() : nullptr;
  if (rooms) rooms->DeleteFileShare(TextToInt(roomText), utf8(userName), utf8(fileName));
}

void CMainFrame::SendFileDownloadNotice(const std::string& userName, const std::string& fileName,
                                        const std::string& roomText) {
  FilePacket notice(FileOp::Offer);
  SetTerminatedText(notice.fileName, fileName);
  if (m_shareSender && m_shareSender(userName, &notice, sizeof notice)) {
    m_log.Write("文件下载通知：已推送给%s(%s)", utf8(userName), utf8(fileName));
    return;
  }
  // A user of the second channel in that room (a resent notice names no room).
  if (TcpChannel* channel = m_channel.load();
      channel && m_settings.IsOpenTCP() && !roomText.empty() &&
      channel->SendFileOffer(userName, TextToInt(roomText), fileName)) {
    m_log.Write("文件下载通知：已通过TCP通道推送给%s(%s)", utf8(userName), utf8(fileName));
    return;
  }
  m_log.Write("文件下载通知：用户%s不在线，等待上线补发", utf8(userName));
}

void CMainFrame::ResendPendingFileNotices(const std::string& userName) {
  const std::string roomText = GetUserRoomID(userName);
  if (roomText.empty()) {
    m_log.Write("补发检查:%s无房间信息(控制信息未就绪),跳过", utf8(userName));
    return;
  }
  for (const std::string& name : PendingFileOffers(roomText, userName))
    SendFileDownloadNotice(userName, name, std::string());
}

std::vector<std::string> CMainFrame::PendingFileOffers(const std::string& roomText,
                                                       const std::string& userName) {
  std::optional<std::vector<std::string>> pending;
  if (RoomStore* rooms = dbOpen() ? m_db->Rooms() : nullptr)
    pending = rooms->PendingFileShares(TextToInt(roomText), utf8(userName));
  if (!pending) return {};
  m_log.Write("补发检查:%s 房间%s 待补发文件%d个", utf8(userName), roomText,
              static_cast<int>(pending->size()));
  const std::string folder = GetRoomNameByID(roomText);
  std::error_code ec;
  const bool folderExists = !folder.empty() && fs::exists(ShareFolderPath(folder), ec);
  std::vector<std::string> offers;
  for (const std::string& nameUtf8 : *pending) {
    const std::string name = gbk(nameUtf8);
    const bool gone = folderExists && (!IsPlainFileName(name) ||
                                       !fs::exists(fs::path(ShareFolderPath(folder)) / nameUtf8, ec));
    if (gone) {
      DeleteFileShare(roomText, userName, name);
      m_log.Write("文件已被删除,删除待下载记录:%s(%s)", utf8(userName), nameUtf8);
    } else {
      offers.push_back(name);
    }
  }
  return offers;
}

std::optional<std::vector<CMainFrame::SharedFile>> CMainFrame::ListSharedFiles(const std::string& folderText,
                                                                               const std::string& roomText,
                                                                               const std::string& userName) {
  // The folder is the requester's own room, named plainly; nothing else is
  // listed or made.
  const std::string roomName = roomText.empty() ? std::string() : GetRoomNameByID(roomText);
  if (!IsPlainFileName(folderText) || roomName.empty() || folderText != roomName) {
    if (!folderText.empty()) m_log.Write("拒绝共享文件列表: 用户%s 目录%s", utf8(userName), utf8(folderText));
    return std::nullopt;
  }
  std::vector<SharedFile> files;
  const fs::path folder = ShareFolderPath(folderText);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directory(folder, ec);
    return files;
  }
  for (const fs::directory_entry& item : fs::directory_iterator(folder, ec)) {
    const std::string nameUtf8 = item.path().filename().string();
    std::error_code itemError;
    if (nameUtf8.empty() || nameUtf8[0] == '.' || !item.is_regular_file(itemError)) continue;
    const uintmax_t size = item.file_size(itemError);
    if (itemError || size == 0) continue;
    struct stat st {};
    if (::stat(item.path().c_str(), &st) != 0) continue;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    char when[64];
    std::strftime(when, sizeof when, "%Y年%m月%d日%H时%M分", &local);
    files.push_back(SharedFile{gbk(nameUtf8), size, gbk(when)});
  }
  return files;
}

void CMainFrame::SendSharedFileList(const std::string& folderText, const PeerPtr& connection,
                                    const std::string& userName) {
  auto send = [&](const FilePacket& p) {
    if (connection) connection->Send(&p, sizeof p);
  };
  FilePacket start(FileOp::List);
  start.state = FileState::ListStart;
  send(start);
  FilePacket end(FileOp::List);
  end.state = FileState::ListEnd;
  const auto files = ListSharedFiles(folderText, GetUserRoomID(userName), userName);
  if (files)
    for (const SharedFile& file : *files) {
      FilePacket entry(FileOp::List);
      entry.state = FileState::ListEntry;
      std::memcpy(entry.fileName, file.name.data(), GbkFitLength(file.name, 99));
      // No short names on this file system: the short form is the name, cut.
      std::memcpy(entry.fileName + 100, file.name.data(), GbkFitLength(file.name, 99));
      entry.fileSize = file.size;
      SetTerminatedText(entry.text, file.time);
      send(entry);
    }
  send(end);
}
