// The notice sound (msg.wav beside the program), played without waiting:
// the window asks, the player decides how. Without a sound server nothing
// is heard and nothing fails.
#pragma once

#include <string>

class NoticeSound {
 public:
  virtual ~NoticeSound() = default;
  // Starts playing the wave file at `path` and returns at once.
  virtual void PlayAsync(const std::string& path) = 0;
};
