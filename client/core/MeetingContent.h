// What the dispatchers hand to the meeting's content: the whiteboard and
// co-browsing libraries, the office view's page images and scroll position,
// the room settings and note dialogs, the remote audio and video settings,
// the sign-in record and the peer-to-peer file sender. The content and
// administration issues fill it; every default does nothing. Calls that
// come from file records run on the file handler's thread (the window
// thread for the screen connection), the others on the window thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ConfContentFields;

class MeetingContent {
 public:
  virtual ~MeetingContent() = default;

  // Records of the whiteboard (kind 9) and co-browsing (kind 10) libraries.
  virtual void WhiteboardMessage(std::span<const uint8_t> /*record*/) {}
  virtual void CoBrowsingMessage(std::span<const uint8_t> /*record*/) {}
  // The whole whiteboard: taken for a newcomer, replaced by a member's.
  virtual std::vector<uint8_t> WhiteboardContent() { return {}; }
  virtual void SetWhiteboardContent(std::span<const uint8_t> /*content*/) {}
  virtual void SetWhiteboardScroll(int32_t /*horizontal*/, int32_t /*vertical*/) {}
  // The office view sends its scroll position (kind 69) to a newcomer.
  virtual void SendScrollPosition() {}
  // A whole page image (a picture or a document page) to decode and show;
  // the page is cleared.
  virtual void ShowPageImage(std::span<const uint8_t> /*image*/, bool /*picture*/) {}
  virtual void ClearPage() {}

  // Window thread.
  virtual void ShowRoomSettings(const ConfContentFields& /*fields*/) {}
  virtual void ShowNote(const std::string& /*content*/) {}
  // The chairman asks for this client's audio or video settings (the
  // answer is a 78 or 81), shows a member's (`member`: the sender the DIZ
  // stamped at byte 44), or applies its choice here; the documents as they
  // arrived (code page 936).
  virtual void RemoteSettingsRequested(bool /*video*/, const std::string& /*chairman*/) {}
  virtual void RemoteSettingsReply(bool /*video*/, const std::string& /*member*/,
                                   std::string_view /*document*/) {}
  virtual void ApplyRemoteSettings(bool /*video*/, std::string_view /*document*/) {}
  // The running sign-in: a member signed in; a member arrived (asked when
  // the sign-in asks newcomers).
  virtual void AddSigner(const std::string& /*name*/) {}
  virtual void MemberArrived(const std::string& /*name*/) {}
  // The peer answered this client's peer-to-peer offer (the send starts
  // when accepted).
  virtual void PeerOfferAnswered(bool /*accepted*/) {}
};
