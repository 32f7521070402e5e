// The movie parts' link to the conference core (MovieLink).
#pragma once

#include "client/movies/MovieLink.h"

class ConferenceCore;

namespace movies {

class CoreMovieLink : public MovieLink {
 public:
  explicit CoreMovieLink(ConferenceCore& core) : m_core(core) {}
  bool SendOnFile(std::span<const uint8_t> record) override;
  bool HasFileConnection() override;
  std::string OwnName() override;
  int Room() override;
  bool IsChairman() override;
  void RunOnWindow(std::function<void()> task) override;

 private:
  ConferenceCore& m_core;
};

}  // namespace movies
