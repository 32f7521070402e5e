#include "diz/management/AdminCommands.h"

#include <optional>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "kernel/CZqKernel_String.h"

namespace admincommands {

size_t GbkBytes(const std::string& utf8) {
  const std::string gbk = CZqKernel_String::UTF82Ansi(utf8);
  return gbk.empty() ? utf8.size() : gbk.size();
}

namespace {

// The checks every add shares; empty when the entry may be added.
std::string Refusal(const std::string& what, const std::string& name, const std::string& password,
                    const std::optional<bool>& taken) {
  if (name.empty()) return what + " name is empty";
  if (!taken) return "the database cannot be read";
  if (*taken) return what + " name \"" + name + "\" is taken";
  if (GbkBytes(password) > kMaxPasswordBytes)
    return "the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
  return {};
}

std::string Failure(const CAdminDatabase& admin) {
  return admin.Refusal().empty() ? std::string("the database refused it") : admin.Refusal();
}

}  // namespace

Made AddRoom(CAdminDatabase& admin, const std::string& name, const std::string& password) {
  Made made;
  made.error = Refusal("the room", name, password, admin.RoomNameTaken(name));
  if (!made.error.empty()) return made;
  RoomRecord r;
  r.roomName = name;
  r.isPW = password.empty() ? "0" : "1";
  r.roomPW = password;
  r.type = "0";
  r.limitVideo = "800";
  r.limitFile = "1000";
  r.attendNum = "0";
  r.roomDeptID = "0";
  r.roomDeptShow = "0";
  const auto room = admin.AddRoom(r, AdminScope::Super());
  if (!room) {
    made.error = Failure(admin);
    return made;
  }
  made.id = LeadingInteger(room->roomID);
  return made;
}

Made AddUser(CAdminDatabase& admin, const std::string& name, const std::string& password, int32_t roomId,
             bool chairman) {
  Made made;
  made.error = Refusal("the user", name, password, admin.UserNameTaken(name));
  if (!made.error.empty()) return made;
  if (roomId < 0) {
    made.error = "no room " + std::to_string(roomId);
    return made;
  }
  if (roomId > 0) {
    const auto rooms = admin.Rooms(AdminScope::Super(), false, 0);
    bool found = false;
    for (const RoomRecord& r : rooms ? *rooms : std::vector<RoomRecord>{})
      found = found || LeadingInteger(r.roomID) == roomId;
    if (!found) {
      made.error = rooms ? "no room " + std::to_string(roomId) : "the database cannot be read";
      return made;
    }
  }
  UserRecord u;
  u.userName = name;
  u.password = password;
  u.isChairMan = chairman ? "1" : "0";
  u.deptID = "0";
  const auto user = admin.AddUser(u, AdminScope::Super());
  if (!user) {
    made.error = Failure(admin);
    return made;
  }
  made.id = LeadingInteger(user->userID);
  if (roomId > 0 && !admin.SetUserRoom(made.id, roomId, AdminScope::Super()))
    made.error = "the user was made (id " + std::to_string(made.id) + ") but not bound to room " +
                 std::to_string(roomId);
  return made;
}

}  // namespace admincommands
