// The administration documents (root "ConferenceManager"): requests and
// replies about rooms, departments, users, log-in records and the super
// administrator's password. Both programs build and read them with this
// class; the server's readers pass the filter -1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"

// Records of the administration lists; every field is a UTF-8 text.
struct RoomRecord {
  std::string roomName, roomID = "-1", count, isPW, roomPW, type, limitVideo, limitFile, beginTime, endTime,
                        attendNum, roomDeptID, roomDeptShow, postUserName;
  bool operator==(const RoomRecord&) const = default;
};
struct DeptRecord {
  std::string deptID = "-1", deptName, deptManager, deptPhone;
  bool operator==(const DeptRecord&) const = default;
};
struct UserRecord {
  std::string userID = "-1", userName, password, isChairMan, deptID, phone;
  bool operator==(const UserRecord&) const = default;
};
struct LoginInfoRecord {
  std::string loginInfoID, userName, roomName, type, loginTime;
  bool operator==(const LoginInfoRecord&) const = default;
};
struct PasswordChangeRecord {
  std::string oldPassword, newPassword;
  bool operator==(const PasswordChangeRecord&) const = default;
};

class CConferenceManagerDoc : public CXmlMessageDoc {
 public:
  static constexpr int32_t kNoFilter = -1;

  void CreateRoot();
  // Each appends one element with its texts in the order of its attributes
  // and leaves it current.
  void AddConfManagerMessage(std::string_view roomID, std::string_view roomName, std::string_view count,
                             std::string_view isPW, std::string_view roomPW, std::string_view type,
                             std::string_view limitVideo, std::string_view limitFile,
                             std::string_view beginTime, std::string_view endTime, std::string_view attendNum,
                             std::string_view roomDeptID, std::string_view roomDeptShow,
                             std::string_view postUserName);
  void AddConfManagerMessage(const RoomRecord& r);
  void AddDeptManagerMessage(std::string_view deptID, std::string_view deptName, std::string_view deptManager,
                             std::string_view deptPhone);
  void AddLoginInfo(std::string_view loginInfoID, std::string_view userName, std::string_view roomName,
                    std::string_view type, std::string_view loginTime);
  void AddSupperManagerPasswordMessage(std::string_view oldPassword, std::string_view newPassword);
  void AddUserManagerMessage(std::string_view userID, std::string_view userName, std::string_view password,
                             std::string_view isChairMan, std::string_view deptID, std::string_view phone);
  void AddUserManagerMessage(const UserRecord& u);

  // Readers of a document text in code page 936 (as it arrives behind byte
  // 76). Each appends the records it finds to the list; the filter keeps a
  // record when it is -1 or equals the integer value of the record's
  // department field.
  static void ParseConfManagerMessages(std::string_view text, std::vector<RoomRecord>& out,
                                       int32_t deptFilter = kNoFilter);
  static void ParseDeptManagerMessages(std::string_view text, std::vector<DeptRecord>& out,
                                       int32_t deptFilter = kNoFilter);
  static void ParseUserManagerMessages(std::string_view text, std::vector<UserRecord>& out,
                                       int32_t deptFilter = kNoFilter);
  static void ParseLoginInfos(std::string_view text, std::vector<LoginInfoRecord>& out);
  static void ParseSupperManagerPasswordMessages(std::string_view text,
                                                 std::vector<PasswordChangeRecord>& out);
};
