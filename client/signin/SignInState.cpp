#include "client/signin/SignInState.h"

#include <algorithm>

void SignInState::Start(bool automatic, const std::string& content, std::optional<int> timeLimit) {
  m_automatic = automatic ? 1 : 0;
  SendSignInStart();
  if (!content.empty()) {
    m_live.SetContent(content);
    m_contentCopy = content;
  }
  if (timeLimit) m_timeLimit = *timeLimit;
  if (m_timeLimit != kNoLimit) m_link.StartCountTimer();
  m_running = 1;
}

void SignInState::SendSignInStart() {
  m_live.Reset();
  m_live.Start();
  m_live.AddSigner(m_link.OwnName(), true);
  m_live.roomId = m_link.Room();
  m_changed = true;
  if (m_automatic == 1) {
    const std::string own = m_link.OwnName();
    for (const std::string& user : m_link.Users())
      if (user != own) m_live.AddSigner(user, false);
  } else {
    m_link.SendNotice({});
  }
}

void SignInState::Tick() {
  ++m_elapsed;
  if (m_elapsed == m_timeLimit) EndSignIn();
}

void SignInState::idleDefaults() {
  m_running = -1;
  m_timeLimit = 60;
  m_automatic = 1;
}

void SignInState::EndSignIn() {
  m_link.StopCountTimer();
  idleDefaults();
  m_live.state = 0;
  m_elapsed = 0;
  SendSignInRecord();
  m_link.SignInEnded();
}

void SignInState::EndByHand() {
  EndSignIn();
  m_changed = true;
  idleDefaults();
}

void SignInState::CountdownEnded() {
  m_link.StopCountTimer();
  idleDefaults();
  m_live.Stop();
  m_changed = true;
}

bool SignInState::SendSignInRecord() {
  const std::string text = CSignDoc::WireTextOf(m_live);
  if (77 + text.size() > kMaxRecordBytes) return false;
  m_link.SendRecord(text);
  return true;
}

void SignInState::SendSignInNotice(const std::string& name) {
  const auto now = m_link.Now();
  auto it = m_asked.find(name);
  if (it != m_asked.end() && now - it->second <= kNoticeInterval) return;
  m_asked[name] = now;
  m_link.SendNotice(name);
}

void SignInState::AddSigner(const std::string& name) {
  if (m_live.AddSigner(name, false)) m_changed = true;
}

void SignInState::MemberArrived(const std::string& name) {
  if (m_running != 1 || name.empty()) return;
  const auto& s = m_live.signers;
  if (std::find(s.begin(), s.end(), name) != s.end()) return;
  if (m_automatic == 1)
    AddSigner(name);
  else
    SendSignInNotice(name);
}

bool SignInState::TakeChanged() {
  const bool was = m_changed;
  m_changed = false;
  return was;
}

SignInState::Countdown SignInState::CountdownOf(int seconds) {
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (seconds < 0) seconds = 0;
  return {"00", two(seconds / 60), two(seconds % 60)};
}

SignInState::Countdown SignInState::Shown() const {
  if (m_timeLimit == kNoLimit) return CountdownOf(0);
  if (m_running == 1) return CountdownOf(m_timeLimit - m_elapsed);
  return CountdownOf(m_timeLimit);
}
