// The records of the video connection: video data for the windows'
// decoders and the camera notices. A peer-to-peer answer that arrives here is
// a file record and is left to the file connections.
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingMedia.h"
#include "common/records/ProtocolRecords.h"

namespace {

constexpr size_t kMediaHead = sizeof(MediaHeader);  // 40

}  // namespace

void MeetingDispatcher::countFate(VideoPacketFate fate) {
  if (fate == VideoPacketFate::LostInTransfer) {
    m_core.Statistics().AddVideoLost(1);
    m_core.ReceiveStats().AddVideoLostInTransfer();
  } else if (fate == VideoPacketFate::LostInProcessing) {
    m_core.ReceiveStats().AddVideoLostInProcessing();
  }
}

void MeetingDispatcher::HandleVideoMessage(const uint8_t* message, size_t size) {
  // The peer-to-peer answers are file records whatever their name starts with.
  if (IsFileRecord(message, size)) return;
  MediaHeader h;
  if (!Parse(message, size, h)) return;
  switch (static_cast<MediaKind>(h.kind)) {
    case MediaKind::Video: {
      if (h.operation == MediaOp::VideoIgnored) return;
      const std::string publisher = GetNameUtf8(h.nameA);
      if (m_state.IsChairman() && m_state.SplitScreenSharing() &&
          m_state.IsSubscribed(Subscription::Video, publisher))
        m_core.Statistics().AddChairmanSync(size);
      const std::span<const uint8_t> payload(message + kMediaHead, size - kMediaHead);
      if (payload.size() > kMaxVideoPayload) return;
      for (int slot : m_state.DecodingWindowsOf(publisher))
        countFate(media().DecodeVideo(slot, payload, h.flagA, h.value, h.flagB != 0));
      return;
    }
    case MediaKind::CameraOffNamed:
      if (GetNameUtf8(h.nameA) == ownName()) m_state.SetCameraOn(false);
      return;
    case MediaKind::CameraOff:
      m_state.SetCameraOn(false);
      return;
    default:
      return;
  }
}
