#include "common/xmldocs/CConferenceManagerDoc.h"

#include "common/xmldocs/XmlRecordReader.h"

void CConferenceManagerDoc::CreateRoot() { createRoot("ConferenceManager"); }

void CConferenceManagerDoc::AddConfManagerMessage(
    std::string_view roomID, std::string_view roomName, std::string_view count, std::string_view isPW,
    std::string_view roomPW, std::string_view type, std::string_view limitVideo, std::string_view limitFile,
    std::string_view beginTime, std::string_view endTime, std::string_view attendNum,
    std::string_view roomDeptID, std::string_view roomDeptShow, std::string_view postUserName) {
  addElement("ConfManagerMessage", {{"roomID", roomID},
                                    {"roomName", roomName},
                                    {"count", count},
                                    {"isPW", isPW},
                                    {"roomPW", roomPW},
                                    {"type", type},
                                    {"limitVideo", limitVideo},
                                    {"limitFile", limitFile},
                                    {"beginTime", beginTime},
                                    {"endTime", endTime},
                                    {"attendNum", attendNum},
                                    {"roomDeptID", roomDeptID},
                                    {"roomDeptShow", roomDeptShow},
                                    {"postUserName", postUserName}});
}

void CConferenceManagerDoc::AddConfManagerMessage(const RoomRecord& r) {
  AddConfManagerMessage(r.roomID, r.roomName, r.count, r.isPW, r.roomPW, r.type, r.limitVideo, r.limitFile,
                        r.beginTime, r.endTime, r.attendNum, r.roomDeptID, r.roomDeptShow, r.postUserName);
}

void CConferenceManagerDoc::AddDeptManagerMessage(std::string_view deptID, std::string_view deptName,
                                                  std::string_view deptManager, std::string_view deptPhone) {
  addElement(
      "DeptManagerMessage",
      {{"deptID", deptID}, {"deptName", deptName}, {"deptManager", deptManager}, {"deptPhone", deptPhone}});
}

void CConferenceManagerDoc::AddLoginInfo(std::string_view loginInfoID, std::string_view userName,
                                         std::string_view roomName, std::string_view type,
                                         std::string_view loginTime) {
  addElement("LoginInfo", {{"loginInfoID", loginInfoID},
                           {"userName", userName},
                           {"roomName", roomName},
                           {"type", type},
                           {"loginTime", loginTime}});
}

void CConferenceManagerDoc::AddSupperManagerPasswordMessage(std::string_view oldPassword,
                                                            std::string_view newPassword) {
  addElement("supperManagerPasswordMessage", {{"oldPassword", oldPassword}, {"newPassword", newPassword}});
}

void CConferenceManagerDoc::AddUserManagerMessage(std::string_view userID, std::string_view userName,
                                                  std::string_view password, std::string_view isChairMan,
                                                  std::string_view deptID, std::string_view phone) {
  addElement("UserManagerMessage", {{"userID", userID},
                                    {"userName", userName},
                                    {"password", password},
                                    {"isChairMan", isChairMan},
                                    {"deptID", deptID},
                                    {"phone", phone}});
}

void CConferenceManagerDoc::AddUserManagerMessage(const UserRecord& u) {
  AddUserManagerMessage(u.userID, u.userName, u.password, u.isChairMan, u.deptID, u.phone);
}

namespace {
// Reads every `element` under the root into a record of its defaults, fills
// it through `fields` (which reads the attributes with the reader), and appends the records whose department
// field (when there is one) passes the filter.
template <class R, class Fields>
void readList(std::string_view text, const char* element, std::vector<R>& out, Fields fields,
              std::string R::*deptField = nullptr, int32_t filter = CConferenceManagerDoc::kNoFilter) {
  XmlRecordReader reader(text);
  while (reader.next(element)) {
    R r;
    fields(reader, r);
    if (!deptField || filter == CConferenceManagerDoc::kNoFilter || filter == LeadingInteger(r.*deptField))
      out.push_back(std::move(r));
  }
}
}  // namespace

void CConferenceManagerDoc::ParseConfManagerMessages(std::string_view text, std::vector<RoomRecord>& out,
                                                     int32_t deptFilter) {
  readList(
      text, "ConfManagerMessage", out,
      [](XmlRecordReader& reader, RoomRecord& r) {
        reader.read({{"roomID", &r.roomID},
                     {"roomName", &r.roomName},
                     {"count", &r.count},
                     {"isPW", &r.isPW},
                     {"roomPW", &r.roomPW},
                     {"type", &r.type},
                     {"limitVideo", &r.limitVideo},
                     {"limitFile", &r.limitFile},
                     {"beginTime", &r.beginTime},
                     {"endTime", &r.endTime},
                     {"attendNum", &r.attendNum},
                     {"roomDeptID", &r.roomDeptID},
                     {"roomDeptShow", &r.roomDeptShow},
                     {"postUserName", &r.postUserName}});
      },
      &RoomRecord::roomDeptID, deptFilter);
}

void CConferenceManagerDoc::ParseDeptManagerMessages(std::string_view text, std::vector<DeptRecord>& out,
                                                     int32_t deptFilter) {
  readList(
      text, "DeptManagerMessage", out,
      [](XmlRecordReader& reader, DeptRecord& d) {
        reader.read({{"deptID", &d.deptID},
                     {"deptName", &d.deptName},
                     {"deptManager", &d.deptManager},
                     {"deptPhone", &d.deptPhone}});
      },
      &DeptRecord::deptID, deptFilter);
}

void CConferenceManagerDoc::ParseUserManagerMessages(std::string_view text, std::vector<UserRecord>& out,
                                                     int32_t deptFilter) {
  readList(
      text, "UserManagerMessage", out,
      [](XmlRecordReader& reader, UserRecord& u) {
        reader.read({{"userID", &u.userID},
                     {"userName", &u.userName},
                     {"password", &u.password},
                     {"isChairMan", &u.isChairMan},
                     {"deptID", &u.deptID},
                     {"phone", &u.phone}});
      },
      &UserRecord::deptID, deptFilter);
}

void CConferenceManagerDoc::ParseLoginInfos(std::string_view text, std::vector<LoginInfoRecord>& out) {
  readList(text, "LoginInfo", out, [](XmlRecordReader& reader, LoginInfoRecord& l) {
    reader.read({{"loginInfoID", &l.loginInfoID},
                 {"userName", &l.userName},
                 {"roomName", &l.roomName},
                 {"type", &l.type},
                 {"loginTime", &l.loginTime}});
  });
}

void CConferenceManagerDoc::ParseSupperManagerPasswordMessages(std::string_view text,
                                                               std::vector<PasswordChangeRecord>& out) {
  readList(text, "supperManagerPasswordMessage", out, [](XmlRecordReader& reader, PasswordChangeRecord& p) {
    reader.read({{"oldPassword", &p.oldPassword}, {"newPassword", &p.newPassword}});
  });
}
