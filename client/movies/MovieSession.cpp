#include "client/movies/MovieSession.h"

#include <algorithm>
#include <cstring>

#include "client/movies/MovieLink.h"
#include "client/movies/MovieRecords.h"
#include "common/records/ProtocolRecords.h"

namespace movies {

namespace {

std::filesystem::path Library(const std::filesystem::path& folder, const char* file) {
  return folder.empty() ? std::filesystem::path() : folder / file;
}

int32_t Int(const uint8_t* block, size_t offset) {
  int32_t v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

}  // namespace

MovieSession::MovieSession(MovieLink& link, const std::filesystem::path& folder)
    : m_link(link),
      m_player(Library(folder, "libReelpush.so")),
      m_parameters(Library(folder, "libReelpush.so")),
      m_recording(Library(folder, "libReelpush.so")),
      m_viewer(Library(folder, "libReelview.so")) {}

MovieSession::~MovieSession() {
  m_player.ClearNotify();
  m_viewer.SetShowWindow(nullptr);
}

void MovieSession::SetWindow(Offer offer, ShowWindow show) {
  m_offer = std::move(offer);
  if (!show) {
    m_viewer.SetShowWindow(nullptr);
    return;
  }
  m_viewer.SetShowWindow([this, show = std::move(show)](int width, int height) {
    m_link.RunOnWindow([show, width, height] { show(width, height); });
  });
}

void MovieSession::Notice(const std::string& sender, bool music) {
  {
    sys::MutexLock guard(m_lock);
    m_announced = sender;
  }
  if (m_offer) m_link.RunOnWindow([offer = m_offer, sender, music] { offer(sender, music); });
}

void MovieSession::Audio(const std::string& sender, std::span<const uint8_t> packet, int32_t streamValue,
                         uint8_t streamByte) {
  {
    sys::MutexLock guard(m_lock);
    if (m_watched.empty() || sender != m_watched) return;
  }
  m_viewer.DecodeAudio(sender, packet, streamValue, streamByte);
}

void MovieSession::Video(const std::string& sender, std::span<const uint8_t> packet, int32_t sequence,
                         uint8_t keyFrame) {
  {
    sys::MutexLock guard(m_lock);
    if (m_watched.empty() || sender != m_watched) return;
  }
  m_viewer.DecodeVideo(packet, sequence, keyFrame);
}

void MovieSession::StreamInfo(const std::string& sender, const MovieStreamRecord& record, bool audioOnly,
                              int outputDevice) {
  const uint8_t* b = record.description;
  const MovieStreamParams* p = reinterpret_cast<const MovieStreamParams*>(b);
  static_assert(sizeof(record.description) == sizeof(MovieStreamParams));
  // The codec data lengths come from the network: clamped to the block.
  m_viewer.DecodeInitAudio(
      Int(b, offsetof(MovieStreamParams, audioD)), Int(b, offsetof(MovieStreamParams, audioA)),
      Int(b, offsetof(MovieStreamParams, audioB)), Int(b, offsetof(MovieStreamParams, audioC)), p->audioData,
      std::clamp(Int(b, offsetof(MovieStreamParams, audioDataLength)), 0, 100),
      Int(b, offsetof(MovieStreamParams, audioE)), outputDevice);
  if (!audioOnly)
    m_viewer.DecodeInitVideo(Int(b, offsetof(MovieStreamParams, videoA)),
                             Int(b, offsetof(MovieStreamParams, videoB)),
                             Int(b, offsetof(MovieStreamParams, videoC)), p->videoData,
                             std::clamp(Int(b, offsetof(MovieStreamParams, videoDataLength)), 0, 100));
  sys::MutexLock guard(m_lock);
  m_watched = sender;
}

std::optional<std::array<uint8_t, 240>> MovieSession::OwnDescription() {
  // Only a movie or music that plays and is sent has parameters to give.
  if (!m_player.Loaded() || m_player.GetIsClose() || m_player.GetIsRecordFile()) return std::nullopt;
  return m_parameters.Params();
}

void MovieSession::AnnounceMovie(const std::string& newcomer) { m_player.AnnounceMovie(newcomer, m_link); }

void MovieSession::Join(bool music) {
  m_link.SendOnFile(MovieJoin(m_link.OwnName(), music, AnnouncedSender()));
}

void MovieSession::Leave() {
  m_viewer.CloseReelview();
  m_link.SendOnFile(MovieLeave(m_link.OwnName(), AnnouncedSender()));
  sys::MutexLock guard(m_lock);
  m_watched.clear();
}

void MovieSession::SendStopped() { m_link.SendOnFile(MovieStopped(m_link.OwnName())); }

void MovieSession::SendStarted(bool mp3) {
  // Not even built without the file connection.
  if (!m_link.HasFileConnection()) return;
  m_link.SendOnFile(MovieStarted(m_link.OwnName(), mp3, m_link.Room()));
}

std::string MovieSession::AnnouncedSender() {
  sys::MutexLock guard(m_lock);
  return m_announced;
}

std::string MovieSession::WatchedSender() {
  sys::MutexLock guard(m_lock);
  return m_watched;
}

}  // namespace movies
