// The administration pages' link to the conference core: the lists the
// dispatcher keeps from the server's answers (read as copies, their
// changed marks cleared by the pages that own them), the department filter
// of the console, and the administration requests (72) the pages send on
// the control connection. Window thread; the lists are the core's, under
// its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "client/core/MeetingState.h"
#include "common/records/ControlTypes.h"

class ConferenceCore;

class AdminLink {
 public:
  explicit AdminLink(ConferenceCore& core) : m_core(core) {}

  AdminLists Lists() const;
  void UpdateLists(const std::function<void(AdminLists&)>& change);
  // -1: every department (the super administrator's console).
  int32_t DepartmentFilter() const;
  void SetDepartmentFilter(int32_t filter);
  std::string OwnName() const;
  // The room the user is in, and his chairman role there.
  std::string RoomName() const;
  bool IsChairman() const;

  // A bare 76-byte request with the flag at byte 41 and, for 19 and 20,
  // the own name at byte 8. False when there is no control connection.
  bool SendBare(uint8_t sub, uint8_t flag = 0, const std::string& name = {});
  // A bare request with texts in both name fields (bytes 8 and 44): the
  // user's room (18) names the room at 8 and the user at 44.
  bool SendNames(uint8_t sub, const std::string& nameA, const std::string& nameB);
  // A request with a text (UTF-8, sent in code page 936) and its NUL,
  // sized to the text. False when nothing went: no control connection, or
  // a text with a character that code page 936 lacks.
  bool SendText(uint8_t sub, const std::string& text, const std::string& name = {});
  // A record of another control type (the room content request 83 and its
  // change 84) with the own name at byte 8 and the text (UTF-8, sent in
  // code page 936) plus its NUL, sized to the text. False when nothing went.
  bool SendContentText(ControlType type, const std::string& text);
  // The kick (22) with the name at byte 44, cut to 30 bytes on a character
  // boundary. False when nothing went.
  bool SendRemoveUser(const std::string& name);

  // Sees every record as it is handed to the connection (tests).
  std::function<void(std::span<const uint8_t>)> sent;

 private:
  bool send(std::span<const uint8_t> record);

  ConferenceCore& m_core;
};
