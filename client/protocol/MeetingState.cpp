#include "client/protocol/MeetingState.h"

#include <algorithm>
#include <cstdlib>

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

namespace {

// The first two characters read as a decimal number, as atoi reads them.
int NumberPrefix(const std::string& name) { return std::atoi(name.substr(0, 2).c_str()); }

}  // namespace

bool UserNumberPrefixLess(const UserListEntry& a, const UserListEntry& b) {
  return NumberPrefix(a.name) < NumberPrefix(b.name);
}

void MeetingState::SetMembers(std::vector<std::string> names) {
  std::lock_guard guard(m_lock);
  m_members.clear();
  for (std::string& n : names) m_members.push_back({std::move(n), {}});
}

size_t MeetingState::MemberCount() const {
  std::lock_guard guard(m_lock);
  return m_members.size();
}

size_t MeetingState::InsertMember(const std::string& name) {
  std::lock_guard guard(m_lock);
  m_userNames.insert(name);
  for (size_t i = 0; i < m_members.size(); ++i)
    if (m_members[i].name == name) return i;
  UserListEntry entry{name, {}};
  auto at = std::lower_bound(m_members.begin(), m_members.end(), entry, UserNumberPrefixLess);
  return static_cast<size_t>(m_members.insert(at, std::move(entry)) - m_members.begin());
}

bool MeetingState::RemoveMember(const std::string& name) {
  std::lock_guard guard(m_lock);
  m_userNames.erase(name);
  auto it = std::find_if(m_members.begin(), m_members.end(),
                         [&](const UserListEntry& e) { return e.name == name; });
  if (it == m_members.end()) return false;
  m_members.erase(it);
  return true;
}

std::vector<UserListEntry> MeetingState::Members() const {
  std::lock_guard guard(m_lock);
  return m_members;
}

std::optional<UserListEntry> MeetingState::FindMember(const std::string& name) const {
  std::lock_guard guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.name == name) return e;
  return std::nullopt;
}

bool MeetingState::SetMemberState(const std::string& name, size_t index, uint8_t value) {
  std::lock_guard guard(m_lock);
  if (index >= 8) return false;
  for (UserListEntry& e : m_members)
    if (e.name == name) {
      e.state[index] = value;
      return true;
    }
  return false;
}

std::optional<std::string> MeetingState::ChairmanName() const {
  std::lock_guard guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.state[0] == 1) return e.name;
  return std::nullopt;
}
