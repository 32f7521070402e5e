#include "client/movies/CoreMovieLink.h"

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingState.h"

namespace movies {

bool CoreMovieLink::SendOnFile(std::span<const uint8_t> record) {
  return m_core.SendRecord(ConferenceCore::Link::File, record, true);
}

bool CoreMovieLink::HasFileConnection() { return m_core.HasLink(ConferenceCore::Link::File); }

std::string CoreMovieLink::OwnName() { return m_core.State().UserName(); }

int CoreMovieLink::Room() { return m_core.State().Room(); }

bool CoreMovieLink::IsChairman() { return m_core.State().IsChairman(); }

void CoreMovieLink::RunOnWindow(std::function<void()> task) { m_core.RunOnWindow(std::move(task)); }

}  // namespace movies
