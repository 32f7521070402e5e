// What the files' dialogs ask of the main window: its prompter, the
// meeting's facts, the file records' connections and the few requests they
// send. The frame implements it (its glue is MainFrame_Files.cpp); tests
// fill it with a fake. Window thread, unless a call says otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/core/MeetingState.h"

class FileLink;
class LinkRequests;
struct FilePacket;

namespace ui {
class Prompter;
}

class FilesFrame {
 public:
  virtual ~FilesFrame() = default;

  virtual ui::Prompter& Prompter() = 0;
  // The uploads' and the peer file's connections; used on the jobs' threads.
  virtual FileLink& ShareChannel() = 0;
  virtual FileLink& PeerChannel() = 0;
  // The link requests of the point-to-point dialog.
  virtual LinkRequests& Links() = 0;

  // --- Facts of the meeting.
  virtual std::string OwnName() = 0;
  virtual std::string RoomName() = 0;  // UTF-8
  virtual bool IsChairman() = 0;
  // 0 free, 1 chairman control.
  virtual int ConferenceMode() = 0;
  virtual std::vector<SharedFileEntry> SharedFiles() = 0;
  // The online members, in the frame's order (sorted).
  virtual std::vector<std::string> OnlineNames() = 0;
  // The user table of the last user-list answer (72/3).
  virtual std::vector<std::string> TableNames() = 0;
  virtual int64_t FileBandwidth() = 0;  // kbit/s
  virtual std::string DownloadPath() = 0;
  virtual void SetDownloadPath(const std::string& folder) = 0;
  virtual bool HasFileChannel() = 0;
  virtual bool HasControlChannel() = 0;
  // The dotted text of this computer's address (for the peer request).
  virtual std::string LocalAddress() = 0;

  // --- Requests.
  // The room's file list (26), 100 ms from now.
  virtual void RequestSharedFileList() = 0;
  // A file record on the file connection (29, 43, 200), waiting send.
  virtual void SendFileRecord(std::span<const uint8_t> record) = 0;
  // The peer request (38) on the video connection.
  virtual void SendPeerRequest(const FilePacket& request) = 0;
  // The user list of the administration (72/3) on the control connection.
  virtual void RequestUserTable() = 0;
  // Downloads `name` through the batch queue into `folder`.
  virtual void QueueDownload(const std::string& folder, const std::string& name) = 0;
  // Ends the running download (43): the batch ends with it, its file stays
  // as its ".part".
  virtual void CancelDownload() = 0;
  // Opens the recording player on a local file.
  virtual void PlayRecording(const std::string& path) = 0;
  // Shows a local folder in the desktop's file manager.
  virtual void OpenFolder(const std::string& path) = 0;
  virtual void PostSystemMessage(const std::string& text) = 0;
  virtual void Log(const std::string& text) = 0;
};
