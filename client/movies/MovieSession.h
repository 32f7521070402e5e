// The main window's movies without a window: the three bindings of the
// sending library and the viewing library's binding, the member whose
// movie is announced to this user and the one whose stream this user
// watches, and what the file connection's movie records do:
//   - a start or an invitation (5, 9) for the own room names the announced
//     sender and asks the window whether to watch (1260);
//   - the stream reply (7) makes the viewer's decoders (audio only for
//     music) and names the watched sender, whose data (3, 4) alone is
//     decoded: data of anyone else is dropped;
//   - a join (6) is answered with the parameters of the movie that plays
//     here (none while nothing plays, or a recording);
//   - a newcomer of a chairman who plays a movie is invited.
// The values from the network are checked before the viewer sees them:
// the codec data lengths are clamped to the block's 100 bytes.
//
// Threads: the records' calls come on the file handler's thread, the
// others on the window thread; the names are under the session's lock.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "client/movies/CMoviePlayer.h"
#include "client/movies/CReelpushLib.h"
#include "sys/Mutex.h"

struct MovieStreamRecord;

namespace movies {

class MovieLink;

class MovieSession {
 public:
  // Window thread: a member's movie (or music) is offered to this user.
  using Offer = std::function<void(const std::string& sender, bool music)>;
  // Window thread: the viewer wants its window, of width x height.
  using ShowWindow = std::function<void(int width, int height)>;

  // `folder`: where the two libraries are (empty: beside the program).
  MovieSession(MovieLink& link, const std::filesystem::path& folder = {});
  ~MovieSession();
  MovieSession(const MovieSession&) = delete;
  MovieSession& operator=(const MovieSession&) = delete;

  void SetWindow(Offer offer, ShowWindow show);

  CReelpushLib& Player() { return m_player; }
  CReelpushLib& Parameters() { return m_parameters; }
  CReelpushLib& Recording() { return m_recording; }
  CMoviePlayer& Viewer() { return m_viewer; }
  MovieLink& Link() { return m_link; }

  // --- The file handler's thread.
  void Notice(const std::string& sender, bool music);
  void Audio(const std::string& sender, std::span<const uint8_t> packet, int32_t streamValue,
             uint8_t streamByte);
  void Video(const std::string& sender, std::span<const uint8_t> packet, int32_t sequence, uint8_t keyFrame);
  void StreamInfo(const std::string& sender, const MovieStreamRecord& record, bool audioOnly,
                  int outputDevice);
  std::optional<std::array<uint8_t, 240>> OwnDescription();

  // --- The window thread.
  void AnnounceMovie(const std::string& newcomer);
  // The own join of the announced sender's movie (6).
  void Join(bool music);
  // The viewer closes: decoding stops and the announced sender is told (2).
  void Leave();
  // The own movie or music ended (8).
  void SendStopped();
  // The own movie or music started (5).
  void SendStarted(bool mp3);

  std::string AnnouncedSender();
  std::string WatchedSender();

 private:
  MovieLink& m_link;
  CReelpushLib m_player, m_parameters, m_recording;
  CMoviePlayer m_viewer;
  sys::Mutex m_lock;
  std::string m_announced GUARDED_BY(m_lock), m_watched GUARDED_BY(m_lock);
  Offer m_offer;  // set before the records come
};

}  // namespace movies
