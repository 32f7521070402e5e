// The frame's one MeetingContent: it hands each of the dispatcher's calls to
// the part of the program that owns it (the remote settings to their
// service, the whiteboard's to its host, a note to the notes dialog), and
// moves a call that arrives off the window thread and touches widgets onto
// the window thread. Parts are
// attached on the window thread after the frame is built; a call for a part
// not (yet) attached does nothing, as MeetingContent's defaults do.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/MeetingContent.h"

class QObject;
class RemoteSettingsService;

// The whiteboard as the meeting sees it (the host implements it).
class WhiteboardPart {
 public:
  virtual ~WhiteboardPart() = default;
  // Any thread: the library copies what it is given and applies it on the
  // window thread itself, and reads its board under its own lock.
  virtual void Message(std::span<const uint8_t> record) = 0;
  virtual std::vector<uint8_t> Content() = 0;
  virtual void SetContent(std::span<const uint8_t> content) = 0;
  // Window thread (scroll bars, and the scroll position read from them).
  virtual void SetScroll(int32_t horizontal, int32_t vertical) = 0;
  virtual void SendScrollPosition() = 0;
};

// The co-browsing tab as the meeting sees it (the view implements it).
class CoBrowsingPart {
 public:
  virtual ~CoBrowsingPart() = default;
  // Window thread: a record another member's frame sent.
  virtual void Message(std::span<const uint8_t> record) = 0;
};

// The document view's page as the meeting sees it (the view implements it).
class PagePart {
 public:
  virtual ~PagePart() = default;
  // Any thread: a whole page another member sent (JPEG, else GIF), decoded
  // under the view's image lock; a page that does not decode is dropped.
  virtual void ShowPageImage(std::span<const uint8_t> image, bool jpeg) = 0;
  // The page disabled and the whiteboard cleared.
  virtual void ClearPage() = 0;
};

// The notes dialog as the meeting sees it (the dialog implements it).
class NotePart {
 public:
  virtual ~NotePart() = default;
  // Window thread: the server's answer, the note as RTF.
  virtual void SetNoteText(const std::string& rtf) = 0;
};

// The meeting's sign-in as the dispatcher reaches it (window thread).
class SignInPart {
 public:
  virtual ~SignInPart() = default;
  virtual void AddSigner(const std::string& name) = 0;
  virtual void MemberArrived(const std::string& name) = 0;
};

// The peer-to-peer file's sender as the meeting sees it (the frame's files
// part implements it). Window thread.
class PeerFilesPart {
 public:
  virtual ~PeerFilesPart() = default;
  virtual void PeerOfferAnswered(bool accepted) = 0;
};

// The room settings dialog: the server's answer to a room content request.
class RoomSettingsPart {
 public:
  virtual ~RoomSettingsPart() = default;
  // Window thread.
  virtual void ShowRoomSettings(const ConfContentFields& fields) = 0;
};

class ProgramContent : public MeetingContent {
 public:
  // Built on the window thread; `service` may be null (no remote settings).
  explicit ProgramContent(RemoteSettingsService* service);
  ~ProgramContent() override;
  ProgramContent(const ProgramContent&) = delete;
  ProgramContent& operator=(const ProgramContent&) = delete;

  // Window thread; null detaches. The part outlives its attachment.
  void SetWhiteboard(WhiteboardPart* whiteboard) { m_whiteboard.store(whiteboard); }
  void SetPages(PagePart* pages) { m_pages.store(pages); }
  // An answer while no notes dialog is attached is dropped.
  void SetNotes(NotePart* notes) { m_notes.store(notes); }
  void SetCoBrowsing(CoBrowsingPart* coBrowsing) { m_coBrowsing.store(coBrowsing); }
  void SetSignIn(SignInPart* signIn) { m_signIn = signIn; }
  void SetPeerFiles(PeerFilesPart* files) { m_peerFiles.store(files); }
  // An answer while none is attached is dropped.
  void SetRoomSettings(RoomSettingsPart* roomSettings) { m_roomSettings.store(roomSettings); }

  void WhiteboardMessage(std::span<const uint8_t> record) override;
  std::vector<uint8_t> WhiteboardContent() override;
  void SetWhiteboardContent(std::span<const uint8_t> content) override;
  void SetWhiteboardScroll(int32_t horizontal, int32_t vertical) override;
  void SendScrollPosition() override;
  void ShowPageImage(std::span<const uint8_t> image, bool picture) override;
  void ClearPage() override;
  void ShowNote(const std::string& content) override;
  void ShowRoomSettings(const ConfContentFields& fields) override;
  void CoBrowsingMessage(std::span<const uint8_t> record) override;

  void RemoteSettingsRequested(bool video, const std::string& chairman) override;
  void RemoteSettingsReply(bool video, const std::string& member, std::string_view document) override;
  void ApplyRemoteSettings(bool video, std::string_view document) override;
  void AddSigner(const std::string& name) override;
  void MemberArrived(const std::string& name) override;
  void PeerOfferAnswered(bool accepted) override;

 private:
  template <typename F>
  void onWindowThread(F&& call);

  RemoteSettingsService* m_service;
  std::atomic<WhiteboardPart*> m_whiteboard{nullptr};
  std::atomic<PagePart*> m_pages{nullptr};
  std::atomic<NotePart*> m_notes{nullptr};
  std::atomic<CoBrowsingPart*> m_coBrowsing{nullptr};
  SignInPart* m_signIn = nullptr;  // window thread
  std::atomic<PeerFilesPart*> m_peerFiles{nullptr};
  std::atomic<RoomSettingsPart*> m_roomSettings{nullptr};
  // Lives on the window thread; calls posted to it die with it.
  std::unique_ptr<QObject> m_window;
};
