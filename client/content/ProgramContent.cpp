#include "client/content/ProgramContent.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "client/commands/RemoteSettingsService.h"
#include "common/xmldocs/CConfContentDoc.h"

ProgramContent::ProgramContent(RemoteSettingsService* service)
    : m_service(service), m_window(std::make_unique<QObject>()) {}

ProgramContent::~ProgramContent() = default;

template <typename F>
void ProgramContent::onWindowThread(F&& call) {
  if (QThread::currentThread() == m_window->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(m_window.get(), std::forward<F>(call), Qt::QueuedConnection);
}

void ProgramContent::WhiteboardMessage(std::span<const uint8_t> record) {
  if (WhiteboardPart* whiteboard = m_whiteboard.load()) whiteboard->Message(record);
}

std::vector<uint8_t> ProgramContent::WhiteboardContent() {
  WhiteboardPart* whiteboard = m_whiteboard.load();
  return whiteboard ? whiteboard->Content() : std::vector<uint8_t>{};
}

void ProgramContent::SetWhiteboardContent(std::span<const uint8_t> content) {
  if (WhiteboardPart* whiteboard = m_whiteboard.load()) whiteboard->SetContent(content);
}

void ProgramContent::SetWhiteboardScroll(int32_t horizontal, int32_t vertical) {
  onWindowThread([this, horizontal, vertical] {
    if (WhiteboardPart* whiteboard = m_whiteboard.load()) whiteboard->SetScroll(horizontal, vertical);
  });
}

void ProgramContent::SendScrollPosition() {
  onWindowThread([this] {
    if (WhiteboardPart* whiteboard = m_whiteboard.load()) whiteboard->SendScrollPosition();
  });
}

void ProgramContent::ShowPageImage(std::span<const uint8_t> image, bool picture) {
  if (PagePart* pages = m_pages.load()) pages->ShowPageImage(image, picture);
}

void ProgramContent::ClearPage() {
  if (PagePart* pages = m_pages.load()) pages->ClearPage();
}

void ProgramContent::ShowNote(const std::string& content) {
  if (NotePart* notes = m_notes.load()) notes->SetNoteText(content);
}

void ProgramContent::ShowRoomSettings(const ConfContentFields& fields) {
  if (!m_roomSettings.load()) return;
  onWindowThread([this, fields] {
    if (RoomSettingsPart* part = m_roomSettings.load()) part->ShowRoomSettings(fields);
  });
}

void ProgramContent::CoBrowsingMessage(std::span<const uint8_t> record) {
  if (!m_coBrowsing.load()) return;
  onWindowThread([this, copy = std::vector<uint8_t>(record.begin(), record.end())] {
    if (CoBrowsingPart* coBrowsing = m_coBrowsing.load()) coBrowsing->Message(copy);
  });
}

void ProgramContent::PeerOfferAnswered(bool accepted) {
  onWindowThread([this, accepted] {
    if (PeerFilesPart* files = m_peerFiles.load()) files->PeerOfferAnswered(accepted);
  });
}

void ProgramContent::RemoteSettingsRequested(bool video, const std::string& chairman) {
  if (!m_service) return;
  onWindowThread([this, video, chairman] { m_service->Answer(video, chairman); });
}

void ProgramContent::RemoteSettingsReply(bool video, const std::string& member, std::string_view document) {
  if (!m_service) return;
  onWindowThread(
      [this, video, member, doc = std::string(document)] { m_service->OnReply(video, member, doc); });
}

void ProgramContent::ApplyRemoteSettings(bool video, std::string_view document) {
  if (!m_service) return;
  onWindowThread([this, video, doc = std::string(document)] { m_service->Apply(video, doc); });
}

void ProgramContent::AddSigner(const std::string& name) {
  if (m_signIn) m_signIn->AddSigner(name);
}

void ProgramContent::MemberArrived(const std::string& name) {
  if (m_signIn) m_signIn->MemberArrived(name);
}
