// The registration of the permanent control connection with the server:
// the room number (105) and then the user name with the session token kept
// from the login verdict (104). The server refuses a registration without a
// live grant with a 76-byte type-104 record whose byte 41 is 0 and closes
// the connection; after that the client does not reconnect (it would be
// refused again) and tells the user why.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ControlRegistration {
 public:
  static constexpr char kRefusedText[] = "服务器拒绝了本次登记，请重新登录";

  // Texts UTF-8.
  ControlRegistration(std::string userName, std::string token);

  // The two records to send first on a (re)connected control connection.
  std::vector<std::vector<uint8_t>> Records(int room) const;
  // The 104 alone: after the server admitted the connection to another room.
  std::vector<uint8_t> RegisterRecord() const;
  // Looks at one record of the control connection; true when it is the
  // refusal, which ends reconnection.
  bool OnRecord(const uint8_t* data, size_t size);
  bool MayReconnect() const { return !m_refused.load(); }

 private:
  std::string m_userName;
  std::string m_token;
  std::atomic<bool> m_refused{false};
};
