// The senders of control and media requests: each fills one record and
// sends it once on its connection (control records 76 bytes, media heads
// 40 bytes, both waiting while the connection holds a full window); a
// missing connection sends nothing. They run on their callers' threads.
#include <algorithm>
#include <cstring>
#include <thread>

#include "client/core/ConferenceCore.h"
#include "client/core/WindowEffects.h"
#include "common/records/ProtocolRecords.h"
#include "transport/CZqNetwork_U_Socket.h"

namespace {

constexpr char kOnlyChairmanPtz[] = "只有主席才能控制远程云台";
constexpr char kAudioTooLarge[] = "音频大小超过1000B";
constexpr char kImageTooLarge[] = "为了保证传输的带宽，协同浏览的文件不能超过2M，如超过请缩小或者进行裁剪";
constexpr char kCloseVideo[] = "关闭视频";
constexpr uint8_t kViewSyncToMarker = 123;

uint8_t Byte(int v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

ControlPacket ConferenceCore::controlRecord(uint8_t type, bool room) const {
  ControlPacket p;
  p.type = type;
  if (room) p.room = Byte(m_state.Room());
  return p;
}

uint8_t ConferenceCore::panesByte() const { return m_state.SmallVideoOpen() ? 1 : 3; }

uint8_t ConferenceCore::viewSyncPanes(int code) const {
  // Tens: the video panes, ones: the text pane; the all-panes code only
  // carries the video panes.
  const bool small = m_state.SmallVideoOpen(), text = m_state.TextPaneOpen();
  if (code == kAllPanesCode) return small ? 1 : 0;
  return videolayout::PaneStateByte(small, text);
}

bool ConferenceCore::sendControl(const ControlPacket& packet) {
  SocketRef s = m_controlLink.Get();
  return s && s.Send(&packet, sizeof packet, true);
}

bool ConferenceCore::sendControl(ControlType type, const ControlFields& f) {
  ControlPacket p = controlRecord(static_cast<uint8_t>(type), f.room);
  if (f.zeroed) p.operation = 0;  // these writers zero the whole record
  p.flagA = f.flagA;
  p.value = f.value;
  p.p40 = f.p40;
  p.p41 = f.p41;
  p.p43 = f.p43;
  SetNameUtf8(p.nameA, f.nameA);
  SetNameUtf8(p.nameB, f.nameB);
  return sendControl(p);
}

bool ConferenceCore::sendMediaHeader(const ChannelLink& link, const MediaHeader& header) {
  SocketRef s = link.Get();
  return s && s.Send(&header, sizeof header, true);
}

bool ConferenceCore::sendNamedHeader(const ChannelLink& link, uint8_t op, uint8_t kind,
                                     const std::string& name, uint8_t flagA) {
  MediaHeader h(op, static_cast<MediaKind>(kind));
  h.flagA = flagA;
  SetNameUtf8(h.nameA, name);
  return sendMediaHeader(link, h);
}

bool ConferenceCore::chairmanOnlyPtz() {
  if (m_state.IsChairman()) return true;
  postTask([this] { m_effects.ShowMessage(kOnlyChairmanPtz, "警告"); });
  return false;
}

// --- Control connection -----------------------------------------------------

bool ConferenceCore::SendViewSync(int code) {
  return sendControl(ControlType::ViewSync,
                     {.flagA = viewSyncPanes(code), .p40 = Byte(code), .nameB = ownName()});
}

bool ConferenceCore::SendViewSyncTo(int code, const std::string& target) {
  return sendControl(ControlType::ViewSync, {.flagA = viewSyncPanes(code),
                                             .nameA = target,
                                             .p40 = Byte(code),
                                             .p43 = kViewSyncToMarker,
                                             .nameB = ownName()});
}

bool ConferenceCore::SendUserStateUpdate(const std::string& nameB, const std::string& nameA, uint8_t p41,
                                         uint8_t p40) {
  return sendControl(
      ControlType::UserStateUpdate,
      {.room = true, .value = m_state.OwnUserId(), .nameA = nameA, .p40 = p40, .p41 = p41, .nameB = nameB});
}

bool ConferenceCore::SendResetRemoteVideos() {
  return sendControl(ControlType::ResetRemoteVideos, {.room = true, .nameB = ownName()});
}

bool ConferenceCore::SendMediaSendSwitch(const std::string& name, uint8_t medium, uint8_t on) {
  return sendControl(ControlType::MediaSendSwitch, {.room = true, .p40 = medium, .p41 = on, .nameB = name});
}

bool ConferenceCore::SendRemoveUser(const std::string& name) {
  return sendControl(ControlType::RemoveUser, {.nameB = name});
}

bool ConferenceCore::SendNewcomerVideoState(const std::string& addressee, const std::string& subject,
                                            uint8_t medium, uint8_t on) {
  return sendControl(ControlType::NewcomerState, {.room = true,
                                                  .zeroed = true,
                                                  .nameA = subject,
                                                  .p40 = medium,
                                                  .p41 = on,
                                                  .p43 = Byte(m_state.VideoWindowCursor() - 1),
                                                  .nameB = addressee});
}

bool ConferenceCore::SendNewcomerMediaState(const std::string& addressee, const std::string& subject,
                                            uint8_t medium, uint8_t on, uint8_t slot) {
  return sendControl(ControlType::NewcomerState, {.room = true,
                                                  .zeroed = true,
                                                  .flagA = panesByte(),
                                                  .nameA = subject,
                                                  .p40 = medium,
                                                  .p41 = on,
                                                  .p43 = slot,
                                                  .nameB = addressee});
}

bool ConferenceCore::SendRemotePtzCommand(const std::string& target, uint8_t p43, uint8_t p41) {
  return chairmanOnlyPtz() &&
         sendControl(ControlType::RemotePtzControl, {.room = true, .p41 = p41, .p43 = p43, .nameB = target});
}

bool ConferenceCore::SendRemotePtzCommand4(const std::string& target, uint8_t p43, uint8_t p41, uint8_t p40) {
  return chairmanOnlyPtz() &&
         sendControl(ControlType::RemotePtzControl,
                     {.room = true, .p40 = p40, .p41 = p41, .p43 = p43, .nameB = target});
}

bool ConferenceCore::SendVideoSlotSync(const std::string& name) {
  return sendControl(ControlType::VideoSlotSync, {.room = true,
                                                  .flagA = panesByte(),
                                                  .nameA = ownName(),
                                                  .p40 = Medium::Video,
                                                  .p41 = static_cast<uint8_t>(name == kCloseVideo ? 0 : 1),
                                                  .p43 = Byte(m_state.NextVideoWindowSlot()),
                                                  .nameB = name});
}

bool ConferenceCore::SendSubtitleControl(uint8_t windowSlot, const std::string& name, uint8_t flag) {
  if (!m_state.IsChairman()) return false;
  return sendControl(ControlType::SubtitleControl,
                     {.room = true, .nameA = ownName(), .p41 = flag, .p43 = windowSlot, .nameB = name});
}

bool ConferenceCore::SendChairmanReply(const std::string& name, uint8_t answer) {
  return sendControl(ControlType::ChairmanReply, {.room = true, .p41 = answer, .nameB = name});
}

bool ConferenceCore::SendSpeakReply(const std::string& name) {
  return sendControl(ControlType::SpeakReply, {.room = true, .nameB = name});
}

bool ConferenceCore::SendChairmanVideoSync(const std::string& name, uint8_t medium, uint8_t on) {
  return sendControl(ControlType::ChairmanVideoSync, {.room = true,
                                                      .flagA = panesByte(),
                                                      .p40 = medium,
                                                      .p41 = on,
                                                      .p43 = Byte(m_state.VideoWindowCursor()),
                                                      .nameB = name});
}

bool ConferenceCore::SendOwnVideoRequest(const std::string& target, const std::string& nameB, uint8_t open) {
  return sendControl(ControlType::OwnVideoRequest,
                     {.room = true, .nameA = target, .p41 = open, .nameB = nameB});
}

bool ConferenceCore::SendSlaveDiz() {
  return sendControl(ControlType::SlaveDiz, {.nameA = ownName(), .nameB = m_settings.connectAddress});
}

// --- Audio connection -------------------------------------------------------

bool ConferenceCore::SendAudioData(const uint8_t* data, size_t size, int32_t mode) {
  if (!data || size == 0 || !m_state.MicrophoneOn()) return false;
  if (size > kMaxAudioFrame) {
    postTask([this] { m_effects.ShowMessage(kAudioTooLarge, "提示"); });
    return false;
  }
  m_stats.AddAudioSent(size + sizeof(AudioPacket));
  AudioPacket head;
  head.operation = MediaOp::Data;
  head.kind = static_cast<uint8_t>(MediaKind::Audio);
  head.userId = m_state.OwnUserId();
  head.codingMode = mode;
  const auto record = WithPayload(head, {data, size});
  SocketRef s = m_audioLink.Get();
  return s && s.Send(record.data(), record.size(), false);
}

bool ConferenceCore::SendAudioUnsubscribe(const std::string& name) {
  return sendNamedHeader(m_audioLink, MediaOp::Unsubscribe, static_cast<uint8_t>(MediaKind::Audio), name);
}

bool ConferenceCore::SendAudioStop(const std::string& name) {
  return sendNamedHeader(m_audioLink, MediaOp::AudioStop, static_cast<uint8_t>(MediaKind::Audio), name);
}

bool ConferenceCore::SendAudioSubscribe(const std::string& name, const std::string& ownName) {
  if (name == ownName) return false;
  return sendNamedHeader(m_audioLink, MediaOp::Subscribe, static_cast<uint8_t>(MediaKind::Audio), name);
}

bool ConferenceCore::SendAudioStart(const std::string& name) {
  return sendNamedHeader(m_audioLink, MediaOp::AudioStart, static_cast<uint8_t>(MediaKind::Audio), name);
}

uint32_t ConferenceCore::AudioQueuedDatagrams() const { return m_audioLink.Get().QueuedDatagrams(); }

// --- Video connection -------------------------------------------------------

bool ConferenceCore::SendVideoUnsubscribe(const std::string& name) {
  return sendNamedHeader(m_videoLink, MediaOp::Unsubscribe, static_cast<uint8_t>(MediaKind::Video), name,
                         VideoHelloCodecFlag(m_settings.videoCodec));
}

bool ConferenceCore::SendVideoSubscribe(const std::string& name) {
  return sendNamedHeader(m_videoLink, MediaOp::Subscribe, static_cast<uint8_t>(MediaKind::Video), name,
                         VideoHelloCodecFlag(m_settings.videoCodec));
}

uint32_t ConferenceCore::VideoQueuedDatagrams() const { return m_videoLink.Get().QueuedDatagrams(); }

// --- Screen connection ------------------------------------------------------

bool ConferenceCore::SendShareUnsubscribe(const std::string& name) {
  return sendNamedHeader(m_screenLink, MediaOp::Unsubscribe, static_cast<uint8_t>(MediaKind::Share), name);
}

bool ConferenceCore::SendShareSubscribe(const std::string& name) {
  return sendNamedHeader(m_screenLink, MediaOp::Subscribe, static_cast<uint8_t>(MediaKind::Share), name);
}

bool ConferenceCore::StopWatchingScreen(const std::string& name) {
  const bool sent =
      sendNamedHeader(m_screenLink, MediaOp::Unsubscribe, static_cast<uint8_t>(MediaKind::Screen), name);
  postTask([this] { m_effects.ScreenShareCaption("", false, true); });
  return sent;
}

bool ConferenceCore::WatchUserScreen(const std::string& name, const std::string& ownName) {
  const bool sent =
      sendNamedHeader(m_screenLink, MediaOp::Subscribe, static_cast<uint8_t>(MediaKind::Screen), name);
  const bool own = name == ownName;
  const std::string text = own ? "状态：正在共享本机的屏幕" : "状态：正在观看" + name + "的屏幕";
  postTask([this, text, own] {
    m_effects.ScreenShareCaption(text, own, false);
    // Watching the own screen is how a sharing the user started (a
    // granted request, or free mode) begins: its bar comes with it, or the
    // user could not stop it.
    if (own) m_effects.ScreenShareStarted(text);
  });
  return sent;
}

bool ConferenceCore::SendScreenTileInfo(const std::string& nameA, const std::string& nameB, int32_t value1,
                                        int32_t value2, uint8_t f1, uint8_t f2, uint8_t f3) {
  ScreenTilePacket p(MediaKind::ScreenCoderValues);
  SetNameUtf8(p.head.nameA, nameA);
  SetNameUtf8(p.nameB, nameB);
  p.room = m_state.Room();
  p.coderValue1 = value1;
  p.coderValue2 = value2;
  p.coderFlags[0] = f1;
  p.coderFlags[1] = f2;
  p.coderFlags[2] = f3;
  SocketRef s = m_screenLink.Get();
  return s && s.Send(&p, sizeof p, true);
}

bool ConferenceCore::SendScreenTileData(const std::string& nameA, const std::string& nameB, uint8_t f1,
                                        uint8_t f2, std::span<const uint8_t, 81> info,
                                        std::span<const uint8_t> data) {
  ScreenTilePacket p(MediaKind::ScreenTile);
  SetNameUtf8(p.head.nameA, nameA);
  SetNameUtf8(p.nameB, nameB);
  p.room = m_state.Room();
  std::memcpy(p.frameInfo, info.data(), info.size());
  p.tileFlags[0] = f1;
  p.tileFlags[1] = f2;
  const auto record = WithPayload(p, data);
  SocketRef s = m_screenLink.Get();
  return s && s.Send(record.data(), record.size(), true);
}

bool ConferenceCore::SendDataRelay(std::span<const uint8_t> data) {
  if (!m_state.DocumentSharingAllowed()) return false;
  if (data.size() + sizeof(ControlPacket) > kDataRelayLimit) return false;
  SocketRef s = m_screenLink.Get();
  if (!s) return false;
  ControlPacket head;
  head.type = static_cast<uint8_t>(MediaKind::CoBrowsing);
  const auto record = WithPayload(head, data);
  return s.Send(record.data(), record.size(), true);
}

bool ConferenceCore::SendSharedImage(std::span<const uint8_t> image, bool isPicture) {
  if (image.size() + sizeof(ControlPacket) >= kSharedImageLimit) {
    postTask([this] { m_effects.ShowNotice(kImageTooLarge); });
    return false;
  }
  SendChunkedBlob(image, isPicture);
  // The last page image, for members who come later.
  sys::MutexLock guard(m_dataLock);
  m_sharedImage.assign(image.begin(), image.end());
  m_sharedImagePicture = isPicture;
  return true;
}

bool ConferenceCore::SendChunkedBlob(std::span<const uint8_t> data, bool isPicture) {
  if (!m_state.DocumentSharingAllowed()) return false;
  const auto kind = static_cast<uint8_t>(isPicture ? MediaKind::Picture : MediaKind::DocumentPage);
  ControlPacket head;
  head.type = kind;
  SetNameUtf8(head.nameA, ownName());
  SocketRef s = m_screenLink.Get();
  if (data.empty()) return s && s.Send(&head, sizeof head, true);
  const size_t chunks = (data.size() + kChunkBytes - 1) / kChunkBytes;
  for (size_t i = 0; i < chunks; ++i) {
    if (!m_state.DocumentSharingAllowed()) return false;
    // One chunk at a time, each once the connection has sent everything
    // before it, so that pages do not crowd out the screen's other data.
    while (s.QueuedDatagrams() > 0) {
      if (m_stopping.load() || s.State() == CZqNetwork_U_Socket::STATE_CLOSED) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const size_t offset = i * kChunkBytes;
    const size_t length = std::min(kChunkBytes, data.size() - offset);
    head.operation = i + 1 == chunks ? 1 : 0;
    const auto record = WithPayload(head, data.subspan(offset, length));
    if (!s.Send(record.data(), record.size(), true)) return false;
  }
  return true;
}

std::vector<uint8_t> ConferenceCore::SharedImage() const {
  sys::MutexLock guard(m_dataLock);
  return m_sharedImage;
}

void ConferenceCore::ClearSharedImage() {
  sys::MutexLock guard(m_dataLock);
  m_sharedImage.clear();
}

bool ConferenceCore::ResendSharedImage() {
  bool picture = true;
  std::shared_ptr<std::vector<uint8_t>> image;
  {
    sys::MutexLock guard(m_dataLock);
    image = std::make_shared<std::vector<uint8_t>>(m_sharedImage);
    picture = m_sharedImagePicture;
  }
  if (image->empty() || !m_screenLink.Get() || m_stopping.load()) return false;
  // A resend under way sends the same image: the window thread never waits
  // for it. It keeps the kind the image was first sent with: a GIF page
  // resent as kind 11 would reach the newcomer as a JPEG that does not
  // decode.
  m_imageResend.StartIfIdle([this, image, picture](std::stop_token) { SendChunkedBlob(*image, picture); });
  return true;
}

// --- File connection --------------------------------------------------------

bool ConferenceCore::SendStreamingControl(const std::string& name, uint8_t flag) {
  ControlPacket p;
  p.operation = MediaOp::MovieAnnounce;
  p.type = static_cast<uint8_t>(MediaKind::Movie);
  p.room = Byte(m_state.Room());
  p.p41 = flag;
  SetNameUtf8(p.nameA, ownName());
  SetNameUtf8(p.nameB, name);
  SocketRef s = fileSocket();
  return s && s.Send(&p, sizeof p, true);
}

bool ConferenceCore::SendPeerMessage(std::span<const uint8_t> message) {
  return SendRecord(Link::Peer, message, true);
}

void ConferenceCore::ClosePeerConnection() {
  SocketRef s = socketOf(Link::Peer);
  if (s) m_videoLink.Close(ChannelLink::kSecond, s.get());
}

bool ConferenceCore::HasLink(Link link) const { return static_cast<bool>(socketOf(link)); }

bool ConferenceCore::SendRecord(Link link, std::span<const uint8_t> record, bool wait) {
  if (link == Link::Video) notePeerRequest(record);
  SocketRef s = socketOf(link);
  return s && s.Send(record.data(), record.size(), wait);
}
