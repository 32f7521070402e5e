// The administration pages' rules without Qt: the texts of the room,
// department and login-record lists, the codes their combo boxes stand
// for, the date check of a room, byte counts in code page 936, and the
// documents the pages send.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/xmldocs/CConferenceManagerDoc.h"

namespace admin {

// The administration sub-operations the pages send (byte 43 of a 72).
enum Sub : uint8_t {
  kAddUser = 0,
  kDeleteUser = 1,
  kUpdateUser = 2,
  kListUsers = 3,
  kAddRoom = 4,
  kDeleteRoom = 5,
  kUpdateRoom = 6,
  kListRooms = 7,
  kCheckAdminPassword = 8,
  kChangeAdminPassword = 9,
  kReadPasswordSwitch = 10,
  kSetPasswordSwitch = 11,
  kAddDept = 12,
  kDeleteDept = 13,
  kUpdateDept = 14,
  kListDepts = 15,
  kListDeptUsers = 16,
  kListRoomUsers = 17,
  kSetUserRoom = 18,
  kChangePassword = 19,
  kAddLoginInfo = 21,
  kDeleteLoginInfo = 22,
  kUpdateLoginInfo = 23,
  kListLoginInfos = 24,
};

// The longest administrator password the log-in takes and the longest
// room password, in code page 936 bytes.
constexpr size_t kMaxAdminPasswordBytes = 23;
constexpr size_t kMaxRoomPasswordBytes = 22;
// The text of a date field that stands for no date.
inline constexpr const char* kNoDate = "无限制";

// A text's length in code page 936 (a character it lacks counts as one).
size_t GbkBytes(const std::string& utf8);

// The password-need entries "否" "是" "否但需审批" "是且需审批" and their
// codes "0" to "3"; the network types "局域网" … "512K以下ADSL", "0" to "4".
const std::vector<std::string>& NeedNames();
const std::vector<std::string>& TypeNames();
// A typed need text that is no entry goes as typed; a typed type as "0".
std::string NeedCode(const std::string& text);
std::string TypeCode(const std::string& text);
// The entry of a code; nullopt for other codes.
std::optional<std::string> NeedName(const std::string& code);
std::optional<std::string> TypeName(const std::string& code);
// The list's texts: a need code with no entry is empty, a type other than
// 1 to 4 is "局域网".
std::string NeedCell(const std::string& code);
std::string TypeCell(const std::string& code);
// The video and file bandwidth entries.
std::vector<std::string> VideoLimits();
std::vector<std::string> FileLimits();

// A date field's text with "无限制" read as empty.
std::string DateValue(const std::string& fieldText);
// A stored date shown in a field or a list: "无限制" when empty.
std::string DateShown(const std::string& stored);

// True when either text is empty or the end day is at least one day after
// the begin day. A text that reads as no date is refused.
bool CheckRoomDates(const std::string& begin, const std::string& end);

// The name of the first department of that id ("无" when none).
std::string DeptNameOf(const std::vector<DeptRecord>& depts, const std::string& deptID);
// The 6 texts of a user's row: the password is always "*".
std::vector<std::string> UserRow(const UserRecord& user, const std::vector<DeptRecord>& depts);
// The 13 texts of a room's row.
std::vector<std::string> RoomRow(const RoomRecord& room, const std::vector<DeptRecord>& depts);

// "上线" for type "1", else "离线"; and back: "1" for "上线", else "0".
std::string LoginTypeWord(const std::string& type);
std::string LoginTypeCode(const std::string& word);

// The documents of the requests (UTF-8).
std::string RoomDocument(const RoomRecord& room);
std::string DeptDocument(const DeptRecord& dept);
std::string UserDocument(const UserRecord& user);
std::string LoginInfoDocument(const LoginInfoRecord& record);
std::string PasswordDocument(const std::string& oldPassword, const std::string& newPassword);

// The first record whose key text equals `key` leaves the list; false when
// none has it.
template <class Record>
bool RemoveFirst(std::vector<Record>& list, const std::string& key, std::string Record::*field) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it).*field == key) {
      list.erase(it);
      return true;
    }
  return false;
}

}  // namespace admin
