#include "client/movies/CReelpushLib.h"

#include <algorithm>
#include <cstring>

#include "client/movies/MovieLink.h"
#include "client/movies/MovieRecords.h"

namespace movies {

namespace {

constexpr const char* kLibraryFile = "libReelpush.so";

}  // namespace

CReelpushLib::CReelpushLib(std::filesystem::path library) : m_library(std::move(library)) {
  if (m_library.empty()) m_library = sys::PluginLibrary::ProgramFolder() / kLibraryFile;
}

bool CReelpushLib::LoadReelpush() {
  if (m_module.Loaded()) return true;
  if (!m_module.Load(m_library.string(),
                     {"Dll_SetMovieHwnd", "Dll_play", "Dll_Close", "Dll_SetIsClose", "Dll_SetIsRecordFile",
                      "Dll_get_duration", "Dll_get_current_time", "Dll_set_timePos", "Dll_GetIsClose",
                      "Dll_GetIsRecordFile", "Dll_toggle_pause", "Dll_getIsMp3", "Dll_set_SendData"},
                     {}, sys::PluginLibrary::Unload::Never))
    return false;
  m_setMovieHwnd = m_module.Get<Reelpush_SetMovieHwnd_fn>("Dll_SetMovieHwnd");
  m_play = m_module.Get<Reelpush_play_fn>("Dll_play");
  m_close = m_module.Get<Reelpush_Close_fn>("Dll_Close");
  m_setIsClose = m_module.Get<Reelpush_SetFlag_fn>("Dll_SetIsClose");
  m_setIsRecordFile = m_module.Get<Reelpush_SetFlag_fn>("Dll_SetIsRecordFile");
  m_getDuration = m_module.Get<Reelpush_GetInt_fn>("Dll_get_duration");
  m_getCurrentTime = m_module.Get<Reelpush_GetInt_fn>("Dll_get_current_time");
  m_setTimePos = m_module.Get<Reelpush_SetInt_fn>("Dll_set_timePos");
  m_getIsClose = m_module.Get<Reelpush_GetInt_fn>("Dll_GetIsClose");
  m_getIsRecordFile = m_module.Get<Reelpush_GetInt_fn>("Dll_GetIsRecordFile");
  m_togglePause = m_module.Get<Reelpush_Void_fn>("Dll_toggle_pause");
  m_getIsMp3 = m_module.Get<Reelpush_GetInt_fn>("Dll_getIsMp3");
  m_setSendData = m_module.Get<Reelpush_SetFlag_fn>("Dll_set_SendData");
  return true;
}

void CReelpushLib::Play(const std::string& path, bool mp3, Notify notify) {
  if (!LoadReelpush()) return;
  {
    sys::MutexLock guard(m_notifyLock);
    m_notify = std::move(notify);
  }
  m_play(path.c_str(), mp3 ? 1 : 0, &m_sink);
}

void CReelpushLib::ClearNotify() {
  sys::MutexLock guard(m_notifyLock);
  m_notify = nullptr;
}

void CReelpushLib::SetMovieHwnd(std::shared_ptr<render::VideoSurface> surface) {
  if (!LoadReelpush()) return;
  m_setMovieHwnd(surface.get());
  // The library has let go of the old one.
  m_surface = std::move(surface);
}

void CReelpushLib::SetIsClose(bool flag) {
  if (LoadReelpush()) m_setIsClose(flag ? 1 : 0);
}

void CReelpushLib::SetIsRecordFile(bool flag) {
  if (LoadReelpush()) m_setIsRecordFile(flag ? 1 : 0);
}

void CReelpushLib::SetSendData(bool flag) {
  if (LoadReelpush()) m_setSendData(flag ? 1 : 0);
}

bool CReelpushLib::GetIsClose() { return !LoadReelpush() || (m_getIsClose() & 0xFF) != 0; }

bool CReelpushLib::GetIsRecordFile() { return LoadReelpush() && (m_getIsRecordFile() & 0xFF) != 0; }

bool CReelpushLib::GetIsMp3() { return LoadReelpush() && (m_getIsMp3() & 0xFF) != 0; }

void CReelpushLib::Close() {
  if (m_module.Loaded()) m_close();
}

int CReelpushLib::GetDuration() { return LoadReelpush() ? m_getDuration() : 0; }

int CReelpushLib::GetCurrentTime() { return LoadReelpush() ? m_getCurrentTime() : 0; }

void CReelpushLib::SetTimePos(int seconds) {
  if (LoadReelpush()) m_setTimePos(seconds);
}

void CReelpushLib::TogglePause() {
  if (LoadReelpush()) m_togglePause();
}

void CReelpushLib::AnnounceMovie(const std::string& newcomer, MovieLink& link) {
  if (!LoadReelpush() || GetIsClose() || GetIsRecordFile()) return;
  link.SendOnFile(MovieInvite(link.OwnName(), GetIsMp3(), link.Room(), newcomer));
}

void CReelpushLib::StoreAudioParams(const MovieStreamInfo& info) {
  const MovieStreamParams& in = info.params;
  const int n =
      in.videoDataLength >= 0 && in.videoDataLength <= MOVIE_CODEC_DATA_MAX ? in.videoDataLength : 0;
  sys::MutexLock guard(m_paramsLock);
  m_params.audioA = in.audioA;
  m_params.audioB = in.audioB;
  m_params.audioC = in.audioC;
  m_params.audioD = in.audioD;
  m_params.audioE = in.audioE;
  std::memset(m_params.audioData, 0, sizeof m_params.audioData);
  std::memcpy(m_params.audioData, in.videoData, n);
  m_params.audioDataLength = n;
}

void CReelpushLib::StoreVideoParams(const MovieStreamInfo& info) {
  const MovieStreamParams& in = info.params;
  const int n =
      in.videoDataLength >= 0 && in.videoDataLength <= MOVIE_CODEC_DATA_MAX ? in.videoDataLength : 0;
  sys::MutexLock guard(m_paramsLock);
  m_params.videoA = in.videoA;
  m_params.videoB = in.videoB;
  m_params.videoC = in.videoC;
  std::memset(m_params.videoData, 0, sizeof m_params.videoData);
  std::memcpy(m_params.videoData, in.videoData, n);
  m_params.videoDataLength = n;
}

std::array<uint8_t, sizeof(MovieStreamParams)> CReelpushLib::Params() {
  std::array<uint8_t, sizeof(MovieStreamParams)> out{};
  sys::MutexLock guard(m_paramsLock);
  std::memcpy(out.data(), &m_params, sizeof m_params);
  return out;
}

int CReelpushLib::SendVideo(std::span<const uint8_t> packet, bool keyFrame, MovieLink* link) {
  m_videoSequence = m_videoSequence > kLastSequence - 1 ? 1 : m_videoSequence + 1;
  if (link) link->SendOnFile(MovieVideoData(link->OwnName(), packet, m_videoSequence, keyFrame));
  return 1;
}

int TransmitMovieAudio(MovieLink* link, std::span<const uint8_t> packet, int32_t streamValue,
                       uint8_t streamByte) {
  if (link) link->SendOnFile(MovieAudioData(link->OwnName(), packet, streamValue, streamByte));
  return 1;
}

void CReelpushLib::deliver(Message m) {
  sys::MutexLock guard(m_notifyLock);
  if (m_notify) m_notify(std::move(m));
}

void CReelpushLib::onSend(void* self, unsigned message, intptr_t value, const void* data) {
  Message m;
  m.id = message;
  m.value = value;
  switch (message) {
    case REELPUSH_STREAMINFO:
      if (!data) return;
      std::memcpy(&m.info, data, sizeof m.info);
      break;
    case REELPUSH_VIDEOPACKET: {
      if (!data) return;
      const auto* p = static_cast<const MovieVideoPacket*>(data);
      m.length = p->length;
      if (p->length >= 0 && p->length <= MOVIE_VIDEO_PACKET_MAX) m.data.assign(p->data, p->data + p->length);
      m.keyFrame = p->keyFrame;
      break;
    }
    case REELPUSH_AUDIOPACKET: {
      if (!data) return;
      const auto* p = static_cast<const MovieAudioPacket*>(data);
      m.length = p->length;
      if (p->length >= 0 && p->length <= MOVIE_AUDIO_PACKET_MAX) m.data.assign(p->data, p->data + p->length);
      m.streamValue = p->streamValue;
      m.streamByte = p->streamByte;
      break;
    }
    default:
      break;
  }
  static_cast<CReelpushLib*>(self)->deliver(std::move(m));
}

void CReelpushLib::onNotice(void* self, const char* text) {
  Message m;
  m.notice = text ? text : "";
  static_cast<CReelpushLib*>(self)->deliver(std::move(m));
}

}  // namespace movies
