#include "client/admin/AdminRules.h"

#include <cmath>

#include "db/Value.h"
#include "kernel/CZqKernel_String.h"

namespace admin {

size_t GbkBytes(const std::string& utf8) { return CZqKernel_String::UTF82AnsiLossy(utf8).size(); }

const std::vector<std::string>& NeedNames() {
  static const std::vector<std::string> names = {"否", "是", "否但需审批", "是且需审批"};
  return names;
}

const std::vector<std::string>& TypeNames() {
  static const std::vector<std::string> names = {"局域网", "50M以上光纤", "10M以上光纤", "2M以下光纤",
                                                 "512K以下ADSL"};
  return names;
}

namespace {

std::optional<size_t> indexOf(const std::vector<std::string>& names, const std::string& text) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return i;
  return std::nullopt;
}

std::optional<std::string> nameOf(const std::vector<std::string>& names, const std::string& code) {
  for (size_t i = 0; i < names.size(); ++i)
    if (code == std::to_string(i)) return names[i];
  return std::nullopt;
}

std::vector<std::string> steps(int hundredsTo) {
  std::vector<std::string> out;
  for (int v = 40; v <= 90; v += 10) out.push_back(std::to_string(v));
  for (int v = 100; v <= hundredsTo; v += 100) out.push_back(std::to_string(v));
  return out;
}

}  // namespace

std::string NeedCode(const std::string& text) {
  const auto i = indexOf(NeedNames(), text);
  return i ? std::to_string(*i) : text;
}

std::string TypeCode(const std::string& text) {
  const auto i = indexOf(TypeNames(), text);
  return i ? std::to_string(*i) : "0";
}

std::optional<std::string> NeedName(const std::string& code) { return nameOf(NeedNames(), code); }
std::optional<std::string> TypeName(const std::string& code) { return nameOf(TypeNames(), code); }

std::string NeedCell(const std::string& code) { return NeedName(code).value_or(std::string()); }

std::string TypeCell(const std::string& code) {
  const int32_t type = LeadingInteger(code);
  return type >= 1 && type <= 4 ? TypeNames()[static_cast<size_t>(type)] : TypeNames()[0];
}

std::vector<std::string> VideoLimits() { return steps(800); }
std::vector<std::string> FileLimits() { return steps(1000); }

std::string DateValue(const std::string& fieldText) {
  return fieldText == kNoDate ? std::string() : fieldText;
}
std::string DateShown(const std::string& stored) { return stored.empty() ? std::string(kNoDate) : stored; }

bool CheckRoomDates(const std::string& begin, const std::string& end) {
  if (begin.empty() || end.empty()) return true;
  double from = 0, to = 0;
  if (!db::ParseDateText(begin, &from) || !db::ParseDateText(end, &to)) return false;
  return std::floor(to) - std::floor(from) >= 1;
}

std::string DeptNameOf(const std::vector<DeptRecord>& depts, const std::string& deptID) {
  const int32_t id = LeadingInteger(deptID);
  for (const DeptRecord& d : depts)
    if (LeadingInteger(d.deptID) == id) return d.deptName;
  return "无";
}

std::vector<std::string> RoomRow(const RoomRecord& r, const std::vector<DeptRecord>& depts) {
  return {r.roomID,
          r.roomName,
          NeedCell(r.isPW),
          "*",
          TypeCell(r.type),
          r.limitVideo,
          r.limitFile,
          DateShown(r.beginTime),
          DateShown(r.endTime),
          r.attendNum == "0" ? std::string(kNoDate) : r.attendNum,
          LeadingInteger(r.roomDeptShow) != 0 ? "只有本部门可见" : "全部人可见",
          DeptNameOf(depts, r.roomDeptID),
          r.postUserName};
}

std::string LoginTypeWord(const std::string& type) { return type == "1" ? "上线" : "离线"; }
std::string LoginTypeCode(const std::string& word) { return word == "上线" ? "1" : "0"; }

std::string RoomDocument(const RoomRecord& r) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddConfManagerMessage(r);
  doc.LeaveElement();
  return doc.text();
}

std::string DeptDocument(const DeptRecord& d) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddDeptManagerMessage(d.deptID, d.deptName, d.deptManager, d.deptPhone);
  doc.LeaveElement();
  return doc.text();
}

std::string UserDocument(const UserRecord& u) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddUserManagerMessage(u);
  doc.LeaveElement();
  return doc.text();
}

std::vector<std::string> UserRow(const UserRecord& u, const std::vector<DeptRecord>& depts) {
  return {u.userID, u.userName, "*", u.isChairMan == "1" ? "是" : "否", DeptNameOf(depts, u.deptID), u.phone};
}

std::string LoginInfoDocument(const LoginInfoRecord& l) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddLoginInfo(l.loginInfoID, l.userName, l.roomName, l.type, l.loginTime);
  doc.LeaveElement();
  return doc.text();
}

std::string PasswordDocument(const std::string& oldPassword, const std::string& newPassword) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddSupperManagerPasswordMessage(oldPassword, newPassword);
  doc.LeaveElement();
  return doc.text();
}

}  // namespace admin
