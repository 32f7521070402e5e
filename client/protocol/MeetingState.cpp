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

void MeetingState::AddSubscription(Subscription kind, const std::string& user) {
  std::lock_guard guard(m_lock);
  switch (kind) {
    case Subscription::Audio:
      if (std::find(m_audioSubscriptions.begin(), m_audioSubscriptions.end(), user) ==
          m_audioSubscriptions.end())
        m_audioSubscriptions.push_back(user);
      return;
    case Subscription::Video:
      m_videoSubscriptions.insert(user);
      return;
    case Subscription::Screen:
      m_screenSubscriptions.insert(user);
      return;
    case Subscription::Share:
      m_shareSubscriptions.insert(user);
      return;
  }
}

void MeetingState::RemoveSubscription(Subscription kind, const std::string& user) {
  std::lock_guard guard(m_lock);
  switch (kind) {
    case Subscription::Audio:
      std::erase(m_audioSubscriptions, user);
      return;
    case Subscription::Video:
      m_videoSubscriptions.erase(user);
      return;
    case Subscription::Screen:
      m_screenSubscriptions.erase(user);
      return;
    case Subscription::Share:
      m_shareSubscriptions.erase(user);
      return;
  }
}

std::vector<std::string> MeetingState::Subscriptions(Subscription kind) const {
  std::lock_guard guard(m_lock);
  switch (kind) {
    case Subscription::Audio:
      return m_audioSubscriptions;
    case Subscription::Video:
      return {m_videoSubscriptions.begin(), m_videoSubscriptions.end()};
    case Subscription::Screen:
      return {m_screenSubscriptions.begin(), m_screenSubscriptions.end()};
    case Subscription::Share:
      return {m_shareSubscriptions.begin(), m_shareSubscriptions.end()};
  }
  return {};
}

void MeetingState::SetMembers(std::vector<std::string> names) {
  std::lock_guard guard(m_lock);
  m_members = std::move(names);
}

size_t MeetingState::MemberCount() const {
  std::lock_guard guard(m_lock);
  return m_members.size();
}
