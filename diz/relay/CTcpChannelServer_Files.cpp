// The second channel's files: listing, upload, download, deletion and
// cancel in the share folder of the client's own room, and the offers
// waiting for a client when it enters a room. Every path is a plain file
// name inside that folder (names are GBK on the wire, UTF-8 on disk).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/xmldocs/XmlRecordReader.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CServer_Player.h"
#include "diz/relay/CTcpChannelServer.h"
#include "kernel/CZqKernel_String.h"

using namespace tcpchannel;

namespace {

constexpr size_t kHeader = sizeof(TcpFileHeader);
constexpr size_t kText = 99;  // names and folders are read up to 99 bytes

std::vector<uint8_t> fileRecord(TcpType type, const TcpFileHeader& h) {
  return MakeRecord(type, &h, sizeof h);
}

}  // namespace

std::string CTcpChannelServer::filePath(const CTcpChannelClient& client, const uint8_t* body, size_t size,
                                        std::string* fileName) {
  const std::string name = NameAt(body, size, 0, kText);
  const std::string folder = NameAt(body, size, 100, kText);
  if (fileName) *fileName = name;
  const int32_t roomId = sessionOf(client).roomId;
  if (roomId < 0 || !CMainFrame::IsPlainFileName(name) || !CMainFrame::IsPlainFileName(folder) ||
      folder != m_frame.GetRoomNameByID(std::to_string(roomId)))
    return {};
  const std::string dir = m_frame.ShareFolderPath(folder);
  ::mkdir(dir.c_str(), 0700);
  return dir + "/" + CZqKernel_String::Ansi2UTF8(name);
}

// 50: start (phase 0), an entry per file (phase 1), end (phase 2); only
// the two for a folder that is not the room's.
void CTcpChannelServer::onFileList(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  TcpFileHeader h{};
  h.phase = kPhaseStart;
  client.PushSend(fileRecord(TcpType::FileList, h));
  const std::string folder = NameAt(body, size, 100, kText);
  if (const auto files = m_frame.ListSharedFiles(folder, std::to_string(s.roomId), s.name))
    for (const CMainFrame::SharedFile& file : *files) {
      TcpFileHeader e{};
      PutName(reinterpret_cast<uint8_t*>(e.fileName), file.name, sizeof e.fileName);
      PutName(reinterpret_cast<uint8_t*>(e.shortName), file.name, sizeof e.shortName);
      PutName(reinterpret_cast<uint8_t*>(e.time), file.time, sizeof e.time);
      // The field has 32 bits: a larger file shows the largest size it holds.
      e.size = static_cast<uint32_t>(std::min<uint64_t>(file.size, 0xFFFFFFFFu));
      e.phase = kPhaseData;
      client.PushSend(fileRecord(TcpType::FileList, e));
    }
  h.phase = kPhaseEnd;
  client.PushSend(fileRecord(TcpType::FileList, h));
}

// 51: phase 1 appends the data after the header; any other phase removes
// the file (an upload starts afresh).
void CTcpChannelServer::onUpload(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (size < kHeader) return;
  const std::string path = filePath(client, body, size);
  if (path.empty()) return;
  if (GetU32(body + 404) != kPhaseData) {
    client.m_uploadingFile = NameAt(body, size, 0, kText);
    ::unlink(path.c_str());
    return;
  }
  if (!CServer_Player::AppendToFile(path, body + kHeader, size - kHeader))
    m_frame.Log().Write("写文件失败: %s", path);
}

// 52: the file in records of 100,000 bytes; a request while one runs only
// ends it. A file that cannot be sent whole (missing, not in the room's
// folder, 4 GiB or more) is answered with phase 2.
void CTcpChannelServer::onDownload(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (client.FileSending()) {
    client.CancelFileSend();
    return;
  }
  std::string name;
  const std::string path = filePath(client, body, size, &name);
  client.StartFileSend(path, name);
  if (!path.empty()) {
    const Session s = sessionOf(client);
    m_frame.DeleteFileShare(std::to_string(s.roomId), s.name, name);
  }
}

// 53: the file goes; the room's offers of it go when they are next
// looked at (an offer of a missing file is deleted then). Only the room's
// chairman deletes any file; a member only the upload this client started
// last.
void CTcpChannelServer::onDeleteFile(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  std::string name;
  const std::string path = filePath(client, body, size, &name);
  if (path.empty()) return;
  const Session s = sessionOf(client);
  if (name != client.m_uploadingFile && !s.chairman) {
    m_frame.Log().Write("拒绝TCP通道删除共享文件：%s 不是主席", CZqKernel_String::Ansi2UTF8(s.name));
    return;
  }
  if (name == client.m_uploadingFile) client.m_uploadingFile.clear();
  if (::unlink(path.c_str()) == 0)
    m_frame.Log().Write("TCP通道用户%s删除文件%s", CZqKernel_String::Ansi2UTF8(sessionOf(client).name), path);
}

void CTcpChannelServer::onCancelDownload(CTcpChannelClient& client, const uint8_t*, size_t) {
  client.CancelFileSend();
}

// After a room entry: record 69 for each offer to the client in that room
// whose file is still there.
void CTcpChannelServer::sendPendingFiles(CTcpChannelClient& client, const std::string& name, int32_t roomId) {
  for (const std::string& file : m_frame.PendingFileOffers(std::to_string(roomId), name)) {
    uint8_t body[472] = {};
    body[0] = 0xFF;
    PutName(body + 1, file, 100);
    client.PushSend(MakeRecord(TcpType::FileWaiting, body, sizeof body));
  }
}

// 71: a file of the room's folder offered to users (FileDownloadMessage
// entries: room id, user name, file name). Only the sender's own room, and
// plain names; a user not on the channel there is told as the media ports
// tell, or finds the offer waiting.
void CTcpChannelServer::onFileOffer(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  const std::string roomText = std::to_string(s.roomId);
  XmlRecordReader reader(TextOf(body, size));
  while (reader.next("FileDownloadMessage")) {
    std::string roomID, userName, fileName;
    reader.read({{"roomID", &roomID}, {"userName", &userName}, {"fileName", &fileName}});
    const std::string user = CZqKernel_String::UTF82Ansi(userName);
    const std::string file = CZqKernel_String::UTF82Ansi(fileName);
    if (roomID != roomText || user.empty() || !CMainFrame::IsPlainFileName(file)) {
      m_frame.Log().Write("拒绝TCP通道文件分发: 用户%s 会议室%s 文件%s", CZqKernel_String::Ansi2UTF8(s.name),
                          roomID, fileName);
      continue;
    }
    if (file == client.m_uploadingFile) client.m_uploadingFile.clear();
    m_frame.AddFileShare(roomText, user, file);
    if (!SendFileOffer(user, s.roomId, file)) m_frame.SendFileDownloadNotice(user, file, std::string());
  }
}
