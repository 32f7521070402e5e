// One running instance per user: the first start holds a local socket named
// after the program; a later start connects to it and asks the first to
// come forward. The first runs the request as a message on its window
// thread (a Send that its shut-down can cancel) and answers whether its main
// window is visible now. The name lives in the abstract socket namespace,
// so it goes with the process: no stale file is ever left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "ui/MessageWindow.h"

namespace ui {

class SingleInstance {
 public:
  enum class Result {
    First,             // this process holds the name now
    FirstCameForward,  // another instance showed its window: this one should end
    FirstStaysHidden,  // another instance runs but did not show a window (or did not answer)
  };

  // `name` such as "Tandora.exe"; the socket name adds the user id.
  explicit SingleInstance(std::string name);
  ~SingleInstance();  // stops the listener and gives the name up
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // As the first instance, serves later starts: each request sends
  // `messageId` to `window`, whose handler brings the window forward and
  // returns non-zero when it is visible.
  Result Claim(MessageWindow& window, uint32_t messageId,
               std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(2000));

 private:
  void Serve(MessageWindow& window, uint32_t messageId, std::stop_token stop);

  std::string m_address;  // abstract: starts with a zero byte
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::jthread m_thread;
};

}  // namespace ui
