// The control records the start-up itself needs: the user number the DIZ
// assigns (type 107) makes this client's own number known and completes
// start-up step 6. Every record then goes on to the dispatcher behind it
// (none: the record is only looked at here).
#pragma once

#include <functional>

#include "client/core/ChannelHandlers.h"

class StartupControlHandler : public ChannelHandlers {
 public:
  // `assigned` runs on the window thread with the number.
  StartupControlHandler(ChannelHandlers* next, std::function<void(int32_t number)> assigned)
      : m_next(next), m_assigned(std::move(assigned)) {}

  void OnControlPacket(const uint8_t* record, size_t size) override;
  void HandleVideoMessage(const uint8_t* message, size_t size) override {
    if (m_next) m_next->HandleVideoMessage(message, size);
  }
  void HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) override {
    if (m_next) m_next->HandleFileMessage(message, size, from);
  }
  int VideoWindowSlot(const std::string& user) override { return m_next ? m_next->VideoWindowSlot(user) : 0; }
  void ReopenUserVideo(const std::string& user) override {
    if (m_next) m_next->ReopenUserVideo(user);
  }

 private:
  ChannelHandlers* m_next;
  std::function<void(int32_t)> m_assigned;
};
