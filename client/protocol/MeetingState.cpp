#include "client/protocol/MeetingState.h"

#include <algorithm>

std::string MeetingState::UserName() const {
  std::lock_guard guard(m_lock);
  return m_userName;
}

void MeetingState::SetUserName(std::string name) {
  std::lock_guard guard(m_lock);
  m_userName = std::move(name);
}

std::vector<std::string>& MeetingState::listOf(Subscription kind) {
  switch (kind) {
    case Subscription::Audio:
      break;
    case Subscription::Video:
      return m_videoSubscriptions;
    case Subscription::Screen:
      return m_screenSubscriptions;
    case Subscription::Share:
      return m_shareSubscriptions;
  }
  return m_audioSubscriptions;
}

void MeetingState::AddSubscription(Subscription kind, const std::string& user) {
  std::lock_guard guard(m_lock);
  std::vector<std::string>& list = listOf(kind);
  if (std::find(list.begin(), list.end(), user) != list.end()) return;
  // Audio keeps the order of the subscriptions, the others name order.
  list.insert(kind == Subscription::Audio ? list.end() : std::lower_bound(list.begin(), list.end(), user),
              user);
}

void MeetingState::RemoveSubscription(Subscription kind, const std::string& user) {
  std::lock_guard guard(m_lock);
  std::erase(listOf(kind), user);
}

std::vector<std::string> MeetingState::Subscriptions(Subscription kind) const {
  std::lock_guard guard(m_lock);
  return const_cast<MeetingState*>(this)->listOf(kind);
}

void MeetingState::SetMembers(std::vector<std::string> names) {
  std::lock_guard guard(m_lock);
  m_members = std::move(names);
}

size_t MeetingState::MemberCount() const {
  std::lock_guard guard(m_lock);
  return m_members.size();
}
