// The records of the screen, file and peer connections: whiteboard,
// co-browsing, page images, screen and movie records, and the file
// operations (the shared list, offers, downloads and peer-to-peer data). Every kind has its minimum length; a
// file record is told by its operation byte before any media kind is looked at.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingMedia.h"
#include "client/core/TransferFiles.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "common/util/UtilityFunctions.h"

namespace {

constexpr size_t kHead = sizeof(ControlPacket);     // 76
constexpr size_t kMediaHead = sizeof(MediaHeader);  // 40

std::span<const uint8_t> After(const uint8_t* message, size_t size, size_t offset) {
  return {message + offset, size - offset};
}

// The first `width` bytes of a name field as UTF-8.
std::string NameOf(const char* field, size_t width) {
  return CZqKernel_String::Ansi2UTF8(std::string(field, ::strnlen(field, width)));
}

std::string SizeText(uint64_t size) {
  char text[48];
  if (size < 1'000'000)
    std::snprintf(text, sizeof text, "%.2fKB", static_cast<double>(size) / 1000.0);
  else
    std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(size) / 1'000'000.0);
  return text;
}

bool EndsWithMp4(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "mp4";
}

}  // namespace

// --- Screen, file and peer connections -----------------------------------------

void MeetingDispatcher::HandleFileMessage(const uint8_t* message, size_t size, FileChannel /*from*/) {
  if (IsFileRecord(message, size)) return handleFileOperation(message, size);
  MediaHeader h;
  if (!Parse(message, size, h)) return;
  const bool controlHead = size >= kHead;
  switch (static_cast<MediaKind>(h.kind)) {
    case MediaKind::Whiteboard:
      if (controlHead) content().WhiteboardMessage(After(message, size, kHead));
      return;
    case MediaKind::CoBrowsing:
      if (controlHead) content().CoBrowsingMessage(After(message, size, kHead));
      return;
    case MediaKind::DocumentsNotAllowedNamed:
      if (GetNameUtf8(h.nameA) == ownName()) m_state.SetDocumentSharingAllowed(false);
      return;
    case MediaKind::DocumentsNotAllowed:
      m_state.SetDocumentSharingAllowed(false);
      return;
    case MediaKind::WholeWhiteboardRequest: {
      const std::vector<uint8_t> whole = content().WhiteboardContent();
      if (!whole.empty()) {
        ControlPacket head;
        head.type = static_cast<uint8_t>(MediaKind::WholeWhiteboard);
        SetNameUtf8(head.nameA, ownName());
        m_core.SendRecord(ConferenceCore::Link::Screen, WithPayload(head, whole));
      }
      m_core.ResendSharedImage();
      content().SendScrollPosition();
      return;
    }
    case MediaKind::WholeWhiteboard:
      if (controlHead) content().SetWhiteboardContent(After(message, size, kHead));
      return;
    case MediaKind::Scroll: {
      ScrollRecord scroll;
      if (Parse(message, size, scroll)) content().SetWhiteboardScroll(scroll.horizontal, scroll.vertical);
      return;
    }
    case MediaKind::Picture:
    case MediaKind::DocumentPage:
      if (controlHead) handlePageImage(message, size);
      return;
    case MediaKind::Screen:
      if (h.operation == MediaOp::Data) {
        m_core.Statistics().AddScreenReceived(size);
        media().PushScreenPacket(After(message, size, kMediaHead), h.flagA, h.value, h.flagB);
      } else if (h.operation == MediaOp::Unsubscribe) {
        // The sharing this client watched ended.
        onWindow(guarded([this] {
          m_effects.RestoreFullScreenVideo();
          m_state.SetWatchedScreenUser({});
          m_effects.ScreenViewerReset();
        }));
      }
      return;
    case MediaKind::ScreenReleased: {
      m_state.SetOwnScreenShared(false);
      // Nothing more is replayed from here on; what the controller held is
      // let go on the window thread, where the replay runs.
      const bool controlled = !m_state.DesktopController().empty();
      m_state.SetDesktopController({});
      onWindow(guarded([this, controlled] {
        if (controlled) media().EndRemoteControl();
        media().SetScreenSending(false);
        m_effects.ScreenShareStopped();
        m_effects.MeetingChanged(WindowEffects::Change::Sharing);
      }));
      return;
    }
    case MediaKind::Movie:
      return handleMovie(message, size);
    default:
      return;
  }
}

void MeetingDispatcher::handlePageImage(const uint8_t* message, size_t size) {
  MediaHeader h;
  std::memcpy(&h, message, sizeof h);
  // The server writes the sender's name; a buffer only for a member of the
  // room, looked at under the lock that a departure drops it under.
  const std::string sender = GetName(h.nameA);
  const bool picture = h.kind == static_cast<uint8_t>(MediaKind::Picture);
  std::vector<uint8_t> image;
  bool clear = false, complete = false;
  {
    sys::MutexLock guard(m_pageLock);
    if (!m_state.FindMember(CZqKernel_String::Ansi2UTF8(sender))) return;
    if (size == kHead) {
      // An empty image clears the page.
      if (auto it = m_pages.find(sender); it != m_pages.end()) erasePageLocked(it);
      clear = true;
    } else {
      auto it = m_pages.try_emplace(sender).first;
      PageBuffer& b = it->second;
      const size_t payload = size - kHead;
      b.touched = ++m_pageClock;
      // Larger than any sender may send: dropped whole at its last chunk.
      if (!b.overflow && b.bytes.size() + payload > kPageImageLimit) {
        m_log.Write("丢弃超过%d字节的页面图像", static_cast<int>(kPageImageLimit));
        dropPageBytesLocked(b);
      }
      // More than all senders' images may hold together: the others that
      // have waited longest for a chunk make room, so a stalled or slow
      // image never keeps a live one out.
      while (!b.overflow && m_pageBytes + payload > kPageImagesTotal) {
        auto stalest = m_pages.end();
        for (auto o = m_pages.begin(); o != m_pages.end(); ++o)
          if (o != it && !o->second.overflow && !o->second.bytes.empty() &&
              (stalest == m_pages.end() || o->second.touched < stalest->second.touched))
            stalest = o;
        if (stalest == m_pages.end()) {
          dropPageBytesLocked(b);
          break;
        }
        m_log.Write("丢弃未完成的页面图像：%s", CZqKernel_String::Ansi2UTF8(stalest->first));
        dropPageBytesLocked(stalest->second);
      }
      if (!b.overflow) {
        b.bytes.insert(b.bytes.end(), message + kHead, message + size);
        m_pageBytes += payload;
      }
      if (h.operation == 1) {
        complete = !b.overflow;
        if (complete) {
          m_pageBytes -= b.bytes.size();
          image = std::move(b.bytes);
          b.bytes.clear();
        }
        erasePageLocked(it);
      }
    }
  }
  if (clear) content().ClearPage();
  if (complete) content().ShowPageImage(image, picture);
}

void MeetingDispatcher::dropPageBytesLocked(PageBuffer& b) {
  b.overflow = true;
  m_pageBytes -= b.bytes.size();
  b.bytes.clear();
  b.bytes.shrink_to_fit();
}

void MeetingDispatcher::erasePageLocked(std::map<std::string, PageBuffer>::iterator it) {
  m_pageBytes -= it->second.bytes.size();
  m_pages.erase(it);
}

size_t MeetingDispatcher::PageImageBytes() {
  sys::MutexLock guard(m_pageLock);
  return m_pageBytes;
}

void MeetingDispatcher::handleMovie(const uint8_t* message, size_t size) {
  MediaHeader h;
  std::memcpy(&h, message, sizeof h);
  switch (h.operation) {
    case MediaOp::MovieNotice:
    case MediaOp::MovieAnnounce: {
      ControlPacket p;
      if (!Parse(message, size, p)) return;
      if (p.room == static_cast<uint8_t>(m_state.Room() & 0xFF))
        media().MovieNotice(GetNameUtf8(p.nameA), p.p41 != 0);
      return;
    }
    case MediaOp::Data:
      media().MovieAudio(GetNameUtf8(h.nameA), After(message, size, kMediaHead), h.value, h.flagA);
      return;
    case MediaOp::MovieVideoData:
      media().MovieVideo(GetNameUtf8(h.nameA), After(message, size, kMediaHead), h.value, h.flagB);
      return;
    case MediaOp::MovieInfo: {
      MovieStreamRecord r;
      if (Parse(message, size, r))
        media().MovieStreamInfo(GetNameUtf8(r.control.nameA), r, r.control.p41 == 1);
      return;
    }
    case MediaOp::MovieInfoRequest: {
      ControlPacket ask;
      if (!Parse(message, size, ask)) return;
      const auto description = media().OwnMovieDescription();
      if (!description) return;
      MovieStreamRecord reply;
      SetNameUtf8(reply.control.nameA, ownName());
      std::memcpy(reply.control.nameB, ask.nameA, sizeof ask.nameA);
      reply.control.p41 = ask.p41;
      std::memcpy(reply.description, description->data(), sizeof reply.description);
      m_core.SendRecord(ConferenceCore::Link::File, Bytes(reply));
      return;
    }
    default:
      return;
  }
}

// --- File operations ----------------------------------------------------------

void MeetingDispatcher::handleFileOperation(const uint8_t* message, size_t size) {
  FilePacket f;
  if (!Parse(message, size, f)) return;
  const std::string name = NameOf(f.fileName, 100);
  switch (static_cast<FileOp>(f.operation)) {
    case FileOp::List:
      if (f.state == FileState::ListStart) {
        m_state.ClearSharedFiles();
        changed(WindowEffects::Change::SharedFiles);
      } else if (f.state == FileState::ListEntry) {
        if (m_state.SharedFilesMoviesOnly() && !EndsWithMp4(name)) return;
        m_state.AddSharedFile(
            {name, SizeText(f.fileSize), NameOf(f.fileName + 100, 100), NameOf(f.text, 100), f.fileSize});
        changed(WindowEffects::Change::SharedFiles);
      } else if (f.state == FileState::ListEnd) {
        onWindow(guarded([this] { m_effects.FileShareProgress(1, {}); }));
      }
      return;
    case FileOp::UploadChunk:
      onWindow(guarded([this] { m_effects.FileShareProgress(2, {}); }));
      return;
    case FileOp::Offer:
      if (!name.empty()) onWindow(guarded([this, name] { m_effects.FileShareProgress(5, name); }));
      return;
    case FileOp::Download: {
      FileDownloadPacket head;
      std::span<const uint8_t> data;
      if (ParseDownloadData(message, size, head, data)) handleDownload(head, name, data);
      return;
    }
    case FileOp::P2pAnswer:
      onWindow(guarded([this, accepted = f.state != FileState::P2pRefused] {
        m_effects.ShowMessage(accepted ? "对方同意接收" : "对方不同意接收", "提示");
        content().PeerOfferAnswered(accepted);
      }));
      return;
    case FileOp::P2pData:
      // The file of an accepted offer is written by the peer thread itself
      // (PeerReceipt); such a record anywhere else is nobody's.
      return;
    default:
      return;
  }
}

// --- Downloads ----------------------------------------------------------------

void MeetingDispatcher::QueueDownload(const std::string& name) {
  m_state.QueueDownload(name);
  if (m_state.Batch().current.empty()) StartFileDownload();
}

void MeetingDispatcher::StartFileDownload() {
  const auto name = m_state.TakeNextDownload();
  if (!name) return;
  const std::string folder = m_state.Batch().folder;
  FileDownloadPacket request(FileOp::Download);
  SetNameUtf8(request.file.fileName, *name);
  SetNameUtf8(request.file.roomName, m_state.RoomName());
  SetTerminatedText(request.folder, CZqKernel_String::UTF82Ansi(folder));
  m_core.SendRecord(ConferenceCore::Link::File, Bytes(request));
  onWindow(guarded([this, n = *name] { m_effects.AppendSystemMessage("正在下载文件：" + n); }));
}

void MeetingDispatcher::batchMovesOn(const std::string& name) {
  if (m_state.Batch().current == name) StartFileDownload();
}

void MeetingDispatcher::handleDownload(const FileDownloadPacket& head, const std::string& name,
                                       std::span<const uint8_t> data) {
  const MeetingState::DownloadBatch batch = m_state.Batch();
  if (head.file.state == FileState::DownloadNotFound) {
    // The server names no file: it is the one the batch asked for.
    if (batch.current.empty()) return;
    const std::string missing = batch.current;
    onWindow(guarded([this, missing] {
      m_effects.AppendSystemMessage("文件下载失败：" + missing + "  服务器上没有该文件");
    }));
    batchMovesOn(missing);
    return;
  }
  // Only a file this client asked for, into the folder its user chose.
  {
    sys::UniqueLock guard(m_failureLock);
    if (!name.empty() && name == m_failure.name) {
      if (head.file.state != FileState::DownloadData) return;
      m_failure.total = head.file.fileSize;
      m_failure.sized = true;
      m_failure.counted += data.size();
      if (auto again = takeRetryLocked()) {
        guard.Unlock();
        m_core.SendRecord(ConferenceCore::Link::File, Bytes(*again));
      }
      return;
    }
  }
  if (name.empty() || name != batch.current) return;
  if (!IsPlainFileName(CZqKernel_String::UTF82Ansi(name))) {
    // A name that would leave the folder is never written.
    m_log.Write("拒绝下载的文件名");
    onWindow(
        guarded([this, name] { m_effects.AppendSystemMessage("文件下载失败：" + name + "  文件名无效"); }));
    batchMovesOn(name);
    return;
  }
  const std::string path = TransferFiles::PathIn(batch.folder, name);
  if (head.file.state == FileState::DownloadStart) {
    // The start names no size: the data records tell it.
    if (path.empty() || !m_files->Start(path)) downloadFailed(name, batch.folder, 0, 0, false);
    return;
  }
  if (head.file.state != FileState::DownloadData) return;
  const auto length = path.empty() ? std::nullopt : m_files->Append(path, data);
  if (!length) {
    downloadFailed(name, batch.folder, head.file.fileSize, data.size(), true);
    return;
  }
  if (*length >= head.file.fileSize) {
    if (!m_files->Finish(path)) {
      onWindow(guarded(
          [this, name] { m_effects.AppendSystemMessage("文件下载失败：" + name + "  无法保存文件"); }));
      batchMovesOn(name);
      return;
    }
    onWindow(guarded([this, name, path, folder = batch.folder] {
      m_effects.AppendSystemMessage("文件已下载：" + name + "  保存到：" + folder);
      m_effects.FileShareProgress(4, path);
    }));
    batchMovesOn(name);
    return;
  }
  char progress[32];
  std::snprintf(progress, sizeof progress, "%.0f%%",
                head.file.fileSize
                    ? static_cast<double>(*length) * 100.0 / static_cast<double>(head.file.fileSize)
                    : 0.0);
  onWindow(guarded([this, text = std::string(progress)] { m_effects.FileShareProgress(3, text); }));
}

void MeetingDispatcher::downloadFailed(const std::string& name, const std::string& folder, uint64_t total,
                                       uint64_t counted, bool sized) {
  {
    sys::MutexLock guard(m_failureLock);
    m_failure = {name, {}, total, counted, sized};
  }
  const std::string path = TransferFiles::PathIn(folder, name);
  onWindow(guarded([this, name, folder, path] {
    m_effects.AskOtherFolder(
        path.empty() ? folder + "/" + name : path, guarded([this, name, folder](std::string chosen) {
          sys::UniqueLock guard(m_failureLock);
          if (m_failure.name != name) return;
          if (chosen.empty()) {
            m_failure = {};
            guard.Unlock();
            m_effects.AppendSystemMessage("文件下载失败：" + name + "  无法写入 " + folder);
            batchMovesOn(name);
            return;
          }
          m_failure.folder = chosen;
          m_state.SetDownloadFolder(chosen);
          if (auto again = takeRetryLocked()) {
            guard.Unlock();
            m_core.SendRecord(ConferenceCore::Link::File, Bytes(*again));
          }
        }));
  }));
}

std::optional<FileDownloadPacket> MeetingDispatcher::takeRetryLocked() {
  // Once every record of the failed file has come and another folder was
  // chosen, the file is asked for again.
  if (!m_failure.sized || m_failure.counted < m_failure.total || m_failure.folder.empty())
    return std::nullopt;
  FileDownloadPacket request(FileOp::Download);
  SetNameUtf8(request.file.fileName, m_failure.name);
  SetNameUtf8(request.file.roomName, m_state.RoomName());
  SetTerminatedText(request.folder, CZqKernel_String::UTF82Ansi(m_failure.folder));
  m_failure = {};
  return request;
}
