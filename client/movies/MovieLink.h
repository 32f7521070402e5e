// What the movie parts need of the meeting: the file connection to send
// on (false while it is not there), the own name and room, the chairman
// right, and the window thread to hand work to. The conference core fills
// it (CoreMovieLink); tests fake it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace movies {

class MovieLink {
 public:
  virtual ~MovieLink() = default;
  // Any thread: one record on the file connection, waiting while its
  // queue is full. False when there is no connection (nothing is sent).
  virtual bool SendOnFile(std::span<const uint8_t> record) = 0;
  virtual bool HasFileConnection() = 0;
  virtual std::string OwnName() = 0;
  virtual int Room() = 0;
  virtual bool IsChairman() = 0;
  // Any thread: `task` runs on the window thread (never after the window
  // went).
  virtual void RunOnWindow(std::function<void()> task) = 0;
};

}  // namespace movies
