// The sign-in's link to the conference core: the own name, room and user
// list from the meeting's state, the notices and the stored sign-ins as
// control records. The count-down's timer and the end's effects are the
// window's, given as calls.
#pragma once

#include <functional>

#include "client/signin/SignInState.h"

class ConferenceCore;

class CoreSignInLink : public SignInLink {
 public:
  explicit CoreSignInLink(ConferenceCore& core) : m_core(core) {}

  std::function<void()> startTimer, stopTimer, ended;

  std::string OwnName() override;
  int Room() override;
  std::vector<std::string> Users() override;
  void SendNotice(const std::string& name) override;
  void SendRecord(const std::string& wireText) override;
  void StartCountTimer() override {
    if (startTimer) startTimer();
  }
  void StopCountTimer() override {
    if (stopTimer) stopTimer();
  }
  void SignInEnded() override {
    if (ended) ended();
  }

  // The room's sign-ins asked for (72/26), and deleted (72/27).
  bool RequestHistory();
  bool ClearHistory();
  std::vector<CSignRecord> History();
  std::string RoomName();
  bool IsChairman();

 private:
  bool sendAdmin(uint8_t sub, const std::string& wireText, bool withText);
  ConferenceCore& m_core;
};
