// The administration handler against a real database file made by the
// server's database object: every sub-operation as a table of request,
// caller's right, expected answer and expected rows; the rights rules; room
// content and notes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AdminRequestRecord.h"
#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "diz/database/StoredPassword.h"
#include "diz/management/CAdminDatabase.h"
#include "diz/management/CAdminHandler.h"
#include "diz/rooms/RoomDates.h"
#include "support/TestSupport.h"

namespace {

std::string gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }
std::string utf8(const std::string& gbkText) { return CZqKernel_String::Ansi2UTF8(gbkText); }

std::string Record(uint8_t type, uint8_t sub, const std::string& payloadUtf8 = {},
                   const std::string& name = {}, const std::string& text = {}, uint8_t flag = 0,
                   bool terminated = true) {
  return AdminRequestRecord(type, sub, payloadUtf8, name, text, flag, terminated);
}
std::string Admin(uint8_t sub, const std::string& payload = {}, const std::string& name = {},
                  const std::string& text = {}, uint8_t flag = 0) {
  return Record(72, sub, payload, name, text, flag);
}

std::string Doc(const std::string& elements) {
  return "<ConferenceManager>" + elements + "</ConferenceManager>";
}
std::string UserXml(const std::string& id, const std::string& name, const std::string& pw,
                    const std::string& chair, const std::string& dept, const std::string& phone = "") {
  return Doc("<UserManagerMessage userID=\"" + id + "\" userName=\"" + name + "\" password=\"" + pw +
             "\" isChairMan=\"" + chair + "\" deptID=\"" + dept + "\" phone=\"" + phone + "\"/>");
}
std::string RoomXml(const std::string& id, const std::string& name, const std::string& pw,
                    const std::string& dept, const std::string& begin = "", const std::string& end = "") {
  return Doc("<ConfManagerMessage roomID=\"" + id + "\" roomName=\"" + name +
             "\" count=\"0\" isPW=\"1\" roomPW=\"" + pw +
             "\" type=\"3\" limitVideo=\"4\" limitFile=\"5\" beginTime=\"" + begin + "\" endTime=\"" + end +
             "\" attendNum=\"20\" roomDeptID=\"" + dept + "\" roomDeptShow=\"1\" postUserName=\"poster\"/>");
}
std::string PasswordXml(const std::string& oldPw, const std::string& newPw) {
  return Doc("<supperManagerPasswordMessage oldPassword=\"" + oldPw + "\" newPassword=\"" + newPw + "\"/>");
}

AdminCaller Caller(AdminRight right, int32_t dept = 0, const std::string& name = "wang", long id = 4,
                   bool chairman = false) {
  AdminCaller c;
  c.userName = name;
  c.userId = id;
  c.chairmanAccount = chairman;
  c.right = right;
  c.managedDept = dept;
  c.roomId = 2;
  c.address = "10.0.0.9";
  return c;
}
const AdminCaller kSuper = Caller(AdminRight::SuperManager, 0, "adm", 1, true);
const AdminCaller kManager2 = Caller(AdminRight::DeptManager, 2, "李四", 3, false);
const AdminCaller kNobody = Caller(AdminRight::None);
// A plain account that chairs its room 2.
const AdminCaller kRoomChairman = [] {
  AdminCaller c = Caller(AdminRight::None);
  c.roomChairman = true;
  return c;
}();

// A fresh database: departments 1 (研发部, managed by 张三) and 2 (销售部,
// managed by 李四); users adm (1), 张三 (2, dept 1), 李四 (3, dept 2),
// wang (4, dept 2, in room 2); rooms 1 会议室一 (dept 1) and 2 room2
// (dept 2).
class Env {
 public:
  Env() : m_db(m_dir.path().string(), [this](const std::string& s) { m_log.push_back(s); }) {
    m_db.SetInitialAdminPassword("admin-pw");
    EXPECT_TRUE(m_db.OpenDatabase());
    Exec(
        "INSERT INTO t_departmentmanager (dept_name, dept_manager, dept_phone) VALUES ('研发部', '张三', "
        "'01')");
    Exec(
        "INSERT INTO t_departmentmanager (dept_name, dept_manager, dept_phone) VALUES ('销售部', '李四', "
        "'02')");
    Exec(
        "INSERT INTO t_usermanager (username, userpw, isChairMan, deptID, phone, roomID) VALUES "
        "('张三', ?, 1, 1, '', 0)",
        {AdoValue::Text(Hash("p2"))});
    Exec(
        "INSERT INTO t_usermanager (username, userpw, isChairMan, deptID, phone, roomID) VALUES "
        "('李四', ?, 0, 2, '', 0)",
        {AdoValue::Text(Hash("p3"))});
    Exec(
        "INSERT INTO t_usermanager (username, userpw, isChairMan, deptID, phone, roomID) VALUES "
        "('wang', ?, 0, 2, '555', 2)",
        {AdoValue::Text(Hash("p4"))});
    Exec(
        "INSERT INTO t_userroom (roomname, ispw, roompw, type, roomDeptID, content) VALUES "
        "('会议室一', '1', ?, 1, 1, '议程')",
        {AdoValue::Text(Hash("r1"))});
    Exec(
        "INSERT INTO t_userroom (roomname, ispw, roompw, type, roomDeptID, beginTime, endTime) VALUES "
        "('room2', '0', '', 2, 2, '2026-01-01 00:00:00', '2026-02-01 00:00:00')");
  }

  static std::string Hash(const std::string& pw) {
    static std::map<std::string, std::string> cache;  // hashing is slow on purpose
    auto& h = cache[pw];
    if (h.empty()) h = HashStoredPassword(pw);
    return h;
  }

  void Exec(const std::string& sql, const std::vector<AdoValue>& params = {}) {
    // Statement texts cross the ADO boundary in its code page, as the
    // server's own (ASCII) statements do.
    ASSERT_TRUE(m_db.m_db->Execute(AdoUtf8ToAnsi(sql), params))
        << sql << " " << m_db.m_db->GetLastErrorText();
  }
  // The rows of a statement, each as its fields joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    CAdoRecordSet rs(m_db.m_db.get());
    EXPECT_TRUE(rs.Open(AdoUtf8ToAnsi(sql), {})) << sql;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      for (long i = 0; i < rs.GetFieldsCount(); ++i) {
        AdoValue v;
        rs.GetFieldValue(i, v);
        row += (i ? "|" : "") + (v.isText() ? v.bytes : AdoVariantToString(v));
      }
      out.push_back(row);
    }
    return out;
  }

  CServerDatabase& db() { return m_db; }
  std::vector<std::string>& logLines() { return m_log; }

 private:
  testsupport::TempDir m_dir;
  std::vector<std::string> m_log;
  CServerDatabase m_db;
};

// The document of a document answer (UTF-8), checking its head.
std::string DocOf(const std::string& reply, uint8_t type = 72, uint8_t sub = 0) {
  EXPECT_GE(reply.size(), 76u);
  if (reply.size() < 76) return {};
  EXPECT_EQ(static_cast<uint8_t>(reply[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(reply[1]), type);
  if (type == 72) {
    EXPECT_EQ(static_cast<uint8_t>(reply[43]), sub);
  }
  return utf8(reply.substr(76));
}

enum class Expect { Nothing, Document, DocumentEmpty, EchoTrue, EchoFalse };

struct Case {
  const char* what;
  AdminCaller caller;
  std::string record;
  Expect expect;
  std::string inDocument;  // a text the answer's document holds
  std::string sql;         // rows checked after the request
  std::vector<std::string> rows;
};

const std::string kUsers =
    "SELECT userID, username, isChairMan, deptID, phone, roomID FROM t_usermanager ORDER BY userID";
const std::vector<std::string> kUsersBefore = {"1|adm|1|0||0", "2|张三|1|1||0", "3|李四|0|2||0",
                                               "4|wang|0|2|555|2"};
const std::string kRooms =
    "SELECT roomID, roomname, ispw, type, limitVideo, limitFile, beginTime, endTime, attendnum, roomDeptID, "
    "roomDeptShow, postUsername FROM t_userroom ORDER BY roomID";
const std::vector<std::string> kRoomsBefore = {
    "1|会议室一|1|1|0|0|||0|1|0|", "2|room2|0|2|0|0|2026-01-01 00:00:00|2026-02-01 00:00:00|0|2|0|"};
const std::string kDepts = "SELECT dept_ID, dept_name, dept_manager, dept_phone FROM t_departmentmanager";
const std::vector<std::string> kDeptsBefore = {"1|研发部|张三|01", "2|销售部|李四|02"};

std::vector<std::string> Plus(std::vector<std::string> rows, const std::string& row) {
  rows.push_back(row);
  return rows;
}

TEST(AdminHandler, EverySubOperationAsATable) {
  const std::vector<Case> cases = {
      // Users.
      {"super adds a user", kSuper, Admin(0, UserXml("-1", "赵六", "x1", "1", "1", "123")), Expect::Document,
       "userID=\"5\" userName=\"赵六\" password=\"\"", kUsers, Plus(kUsersBefore, "5|赵六|1|1|123|0")},
      {"duplicate name in other case", kSuper, Admin(0, UserXml("-1", "WANG", "x", "0", "2")),
       Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager adds to another department", kManager2, Admin(0, UserXml("-1", "n", "x", "0", "1")),
       Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager grants a chairman flag it lacks", kManager2, Admin(0, UserXml("-1", "n", "x", "1", "2")),
       Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager adds the name of another department's manager", kManager2,
       Admin(0, UserXml("-1", "张三", "x", "0", "2")), Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager adds to its department", kManager2, Admin(0, UserXml("-1", "新人", "x", "0", "2")),
       Expect::Document, "userName=\"新人\"", kUsers, Plus(kUsersBefore, "5|新人|0|2||0")},
      {"no right adds nothing", kNobody, Admin(0, UserXml("-1", "n", "x", "0", "2")), Expect::Nothing, "",
       kUsers, kUsersBefore},
      {"delete of user 1 refused", kSuper, Admin(1, "1"), Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager deletes out of its department", kManager2, Admin(1, "2"), Expect::Nothing, "", kUsers,
       kUsersBefore},
      {"manager deletes in its department",
       kManager2,
       Admin(1, "4"),
       Expect::Nothing,
       "",
       kUsers,
       {"1|adm|1|0||0", "2|张三|1|1||0", "3|李四|0|2||0"}},
      {"super updates a user",
       kSuper,
       Admin(2, UserXml("4", "王五", "", "1", "1", "9")),
       Expect::Document,
       "userID=\"4\" userName=\"王五\" password=\"\"",
       kUsers,
       {"1|adm|1|0||0", "2|张三|1|1||0", "3|李四|0|2||0", "4|王五|1|1|9|2"}},
      {"rename to a taken name", kSuper, Admin(2, UserXml("4", "李四", "", "0", "2")), Expect::Nothing, "",
       kUsers, kUsersBefore},
      {"manager updates user 1", kManager2, Admin(2, UserXml("1", "adm", "new", "1", "2")), Expect::Nothing,
       "", kUsers, kUsersBefore},
      {"manager updates a user of another department", kManager2,
       Admin(2, UserXml("2", "张三", "", "0", "2")), Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager moves its user out of its department", kManager2,
       Admin(2, UserXml("4", "wang", "", "0", "1")), Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager updates its user",
       kManager2,
       Admin(2, UserXml("4", "wang2", "", "0", "2", "7")),
       Expect::Document,
       "userName=\"wang2\"",
       kUsers,
       {"1|adm|1|0||0", "2|张三|1|1||0", "3|李四|0|2||0", "4|wang2|0|2|7|2"}},
      {"super lists users without adm", kSuper, Admin(3), Expect::Document,
       "<UserManagerMessage userID=\"2\" userName=\"张三\" password=\"\" isChairMan=\"1\" deptID=\"1\" "
       "phone=\"\"/>",
       kUsers, kUsersBefore},
      {"no right lists nothing", kNobody, Admin(3), Expect::Nothing, "", kUsers, kUsersBefore},
      {"manager lists its department's users", kManager2, Admin(3), Expect::Document,
       Doc("<UserManagerMessage userID=\"3\" userName=\"李四\" password=\"\" isChairMan=\"0\" deptID=\"2\" "
           "phone=\"\"/><UserManagerMessage userID=\"4\" userName=\"wang\" password=\"\" isChairMan=\"0\" "
           "deptID=\"2\" phone=\"555\"/>"),
       kUsers, kUsersBefore},
      {"manager's every user is its department's", kManager2, Admin(16, "", "0"), Expect::Document,
       Doc("<UserManagerMessage userID=\"3\" userName=\"李四\" password=\"\" isChairMan=\"0\" deptID=\"2\" "
           "phone=\"\"/><UserManagerMessage userID=\"4\" userName=\"wang\" password=\"\" isChairMan=\"0\" "
           "deptID=\"2\" phone=\"555\"/>"),
       kUsers, kUsersBefore},
      // Rooms.
      {"super adds a room", kSuper, Admin(4, RoomXml("-1", "大厅", "pw", "1", "2026-03-01", "")),
       Expect::Document, "roomID=\"3\" roomName=\"大厅\" count=\"100\" isPW=\"1\" roomPW=\"\"", kRooms,
       Plus(kRoomsBefore, "3|大厅|1|3|4|5|2026-03-01 00:00:00||20|1|1|poster")},
      {"room with a date that is none", kSuper, Admin(4, RoomXml("-1", "x", "", "1", "soon")),
       Expect::Nothing, "", kRooms, kRoomsBefore},
      {"manager adds a room of another department", kManager2, Admin(4, RoomXml("-1", "x", "", "1")),
       Expect::Nothing, "", kRooms, kRoomsBefore},
      {"manager deletes a room of another department", kManager2, Admin(5, "1"), Expect::Nothing, "", kRooms,
       kRoomsBefore},
      {"super deletes a room", kSuper, Admin(5, "1"), Expect::Nothing, "", kRooms, {kRoomsBefore[1]}},
      {"manager updates its room",
       kManager2,
       Admin(6, RoomXml("2", "room2b", "", "2")),
       Expect::Document,
       "roomID=\"2\" roomName=\"room2b\" count=\"100\"",
       kRooms,
       {kRoomsBefore[0], "2|room2b|1|3|4|5|||20|2|1|poster"}},
      {"manager updates a room of another department", kManager2, Admin(6, RoomXml("1", "x", "", "2")),
       Expect::Nothing, "", kRooms, kRoomsBefore},
      {"super lists rooms", kSuper, Admin(7), Expect::Document,
       "<ConfManagerMessage roomID=\"1\" roomName=\"会议室一\" count=\"-1\" isPW=\"1\" roomPW=\"\"", kRooms,
       kRoomsBefore},
      {"manager lists its department's rooms", kManager2, Admin(7), Expect::Document,
       Doc("<ConfManagerMessage roomID=\"2\" roomName=\"room2\" count=\"-1\" isPW=\"0\" roomPW=\"\" "
           "type=\"2\" "
           "limitVideo=\"0\" limitFile=\"0\" beginTime=\"2026-01-01 00:00:00\" endTime=\"2026-02-01 "
           "00:00:00\" "
           "attendNum=\"0\" roomDeptID=\"2\" roomDeptShow=\"0\" postUserName=\"\"/>"),
       kRooms, kRoomsBefore},
      // Administrator password and the switch.
      {"wrong administrator password", kNobody, Admin(8, "nope"), Expect::EchoFalse, "", kUsers,
       kUsersBefore},
      {"right administrator password", kNobody, Admin(8, "admin-pw"), Expect::EchoTrue, "", kUsers,
       kUsersBefore},
      {"manager changes the administrator password", kManager2, Admin(9, PasswordXml("admin-pw", "n")),
       Expect::EchoFalse, "", kUsers, kUsersBefore},
      {"switch read", kNobody, Admin(10), Expect::EchoTrue, "", kUsers, kUsersBefore},
      {"manager sets the switch", kManager2, Admin(11, "", "", "", 0), Expect::Nothing, "", kUsers,
       kUsersBefore},
      // Departments.
      {"super adds a department", kSuper,
       Admin(12, Doc("<DeptManagerMessage deptID=\"-1\" deptName=\"市场部\" deptManager=\"wang\" "
                     "deptPhone=\"3\"/>")),
       Expect::Document, "deptID=\"3\" deptName=\"市场部\"", kDepts, Plus(kDeptsBefore, "3|市场部|wang|3")},
      {"manager adds a department", kManager2,
       Admin(12,
             Doc("<DeptManagerMessage deptID=\"-1\" deptName=\"x\" deptManager=\"李四\" deptPhone=\"\"/>")),
       Expect::Nothing, "", kDepts, kDeptsBefore},
      {"super deletes a department", kSuper, Admin(13, "1"), Expect::Nothing, "", kDepts, {kDeptsBefore[1]}},
      {"super updates a department",
       kSuper,
       Admin(
           14,
           Doc("<DeptManagerMessage deptID=\"2\" deptName=\"销售\" deptManager=\"wang\" deptPhone=\"9\"/>")),
       Expect::Document,
       "deptID=\"2\" deptName=\"销售\"",
       kDepts,
       {kDeptsBefore[0], "2|销售|wang|9"}},
      {"manager lists its department", kManager2, Admin(15), Expect::Document,
       Doc("<DeptManagerMessage deptID=\"2\" deptName=\"销售部\" deptManager=\"李四\" deptPhone=\"02\"/>"),
       kDepts, kDeptsBefore},
      // Users by department and room, binding.
      {"super lists every user with 0", kSuper, Admin(16, "", "0"), Expect::Document,
       "<UserManagerMessage userID=\"1\" userName=\"adm\" password=\"\"", kUsers, kUsersBefore},
      {"manager lists another department", kManager2, Admin(16, "", "1"), Expect::Nothing, "", kUsers,
       kUsersBefore},
      {"manager lists users of a room", kManager2, Admin(17, "", "2"), Expect::Document,
       Doc("<UserManagerMessage userID=\"4\" userName=\"wang\" password=\"\" isChairMan=\"0\" deptID=\"2\" "
           "phone=\"555\"/>"),
       kUsers, kUsersBefore},
      {"manager binds its user to its room",
       kManager2,
       Admin(18, "", "0", "4"),
       Expect::Nothing,
       "",
       "SELECT roomID FROM t_usermanager WHERE userID = 4",
       {"0"}},
      {"manager binds its user to a room of another department",
       kManager2,
       Admin(18, "", "1", "4"),
       Expect::Nothing,
       "",
       "SELECT roomID FROM t_usermanager WHERE userID = 4",
       {"2"}},
      {"manager binds user 1",
       kManager2,
       Admin(18, "", "2", "1"),
       Expect::Nothing,
       "",
       "SELECT roomID FROM t_usermanager WHERE userID = 1",
       {"0"}},
      // Own password, own department.
      {"own password for another name", Caller(AdminRight::None), Admin(19, PasswordXml("p3", "q"), "李四"),
       Expect::EchoFalse, "", kUsers, kUsersBefore},
      {"own password with a wrong old one", Caller(AdminRight::None),
       Admin(19, PasswordXml("bad", "q"), "wang"), Expect::EchoFalse, "", kUsers, kUsersBefore},
      // Log-in records.
      {"super adds a log-in record",
       kSuper,
       Admin(21, Doc("<LoginInfo loginInfoID=\"\" userName=\"张三\" roomName=\"r\" type=\"进入\" "
                     "loginTime=\"2026-12-15 09:00:00\"/>")),
       Expect::Document,
       "loginInfoID=\"1\" userName=\"张三\"",
       "SELECT * FROM t_login_info",
       {"1|张三|r|进入|2026-12-15 09:00:00"}},
      {"log-in record without an element",
       kSuper,
       Admin(21, Doc("")),
       Expect::DocumentEmpty,
       "",
       "SELECT * FROM t_login_info",
       {}},
      {"manager adds a log-in record",
       kManager2,
       Admin(21, Doc("<LoginInfo userName=\"x\"/>")),
       Expect::DocumentEmpty,
       "",
       "SELECT * FROM t_login_info",
       {}},
      {"super updates a missing log-in record",
       kSuper,
       Admin(23, Doc("<LoginInfo loginInfoID=\"9\" userName=\"x\"/>")),
       Expect::Document,
       "loginInfoID=\"9\" userName=\"x\"",
       "SELECT * FROM t_login_info",
       {}},
      {"super deletes a log-in record",
       kSuper,
       Admin(22, "1"),
       Expect::Nothing,
       "",
       "SELECT * FROM t_login_info",
       {}},
      {"manager lists log-in records",
       kManager2,
       Record(72, 24, "", "", "", 0),
       Expect::DocumentEmpty,
       "",
       "SELECT * FROM t_login_info",
       {}},
      // Sign-ins of the session's room.
      {"sign-in stored under the session's room",
       kRoomChairman,
       Admin(25, Doc("<SignMessage signID=\"1\" roomID=\"9\" signTime=\"t\" number=\"2\" content=\"签到\" "
                     "userNames=\"甲,乙\"/>")),
       Expect::Nothing,
       "",
       "SELECT * FROM t_signmanager",
       {"1|t|2|2|签到|甲,乙"}},
      {"sign-in stored by a member",
       kNobody,
       Admin(25, Doc("<SignMessage signTime=\"t\" number=\"2\" content=\"签到\" userNames=\"甲,乙\"/>")),
       Expect::Nothing,
       "",
       "SELECT COUNT(*) FROM t_signmanager",
       {"0"}},
      {"sign-ins deleted by a member",
       kNobody,
       Admin(27),
       Expect::Nothing,
       "",
       "SELECT COUNT(*) FROM t_signmanager",
       {"0"}},
      {"unknown sub-operation", kSuper, Admin(28), Expect::Nothing, "", kUsers, kUsersBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    bool switchValue = true;
    CAdminHandler handler(env.db(), nullptr, {[&] { return switchValue; }, [&](bool v) { switchValue = v; }});
    const AdminReply reply = handler.HandleAdmin(c.caller, c.record);
    const uint8_t sub = static_cast<uint8_t>(c.record[43]);
    switch (c.expect) {
      case Expect::Nothing:
        EXPECT_EQ(reply.record.size(), 0u);
        break;
      case Expect::Document: {
        const std::string doc = DocOf(reply.record, 72, sub);
        EXPECT_NE(doc.find(c.inDocument), std::string::npos) << doc;
        break;
      }
      case Expect::DocumentEmpty:
        EXPECT_EQ(reply.record.size(), 76u);
        DocOf(reply.record, 72, sub);
        break;
      case Expect::EchoTrue:
      case Expect::EchoFalse:
        ASSERT_EQ(reply.record.size(), c.record.size());
        EXPECT_EQ(reply.record[41], c.expect == Expect::EchoTrue ? 1 : 0);
        // The password checks and changes echo no typed password.
        if (sub == 8 || sub == 9 || sub == 19)
          EXPECT_EQ(reply.record.substr(76), std::string(c.record.size() - 76, '\0'));
        else
          EXPECT_EQ(reply.record.substr(76), c.record.substr(76));
        break;
    }
    EXPECT_EQ(env.Rows(c.sql), c.rows);
    EXPECT_EQ(reply.record.find("PBKDF2"), std::string::npos);
  }
}

TEST(AdminHandler, RightsAreGrantedOnlyByTheHandlersOwnAnswers) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  AdminCaller c = Caller(AdminRight::None, 0, "李四", 3);
  // Sub-operation 20 for one's own name grants the manager right; for
  // another's it answers 0 and grants nothing.
  AdminReply r = handler.HandleAdmin(c, Admin(20, "", "李四"));
  int32_t value = 0;
  std::memcpy(&value, r.record.data() + 4, 4);
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(r.grant);
  EXPECT_EQ(*r.grant, (AdminGrant{AdminRight::DeptManager, 2}));
  r = handler.HandleAdmin(c, Admin(20, "", "张三"));
  std::memcpy(&value, r.record.data() + 4, 4);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(r.grant);
  r = handler.HandleAdmin(Caller(AdminRight::None, 0, "wang", 4), Admin(20, "", "wang"));
  std::memcpy(&value, r.record.data() + 4, 4);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(r.grant);
  // Sub-operation 8 true grants the super administrator's right.
  r = handler.HandleAdmin(c, Admin(8, "admin-pw"));
  ASSERT_TRUE(r.grant);
  EXPECT_EQ(r.grant->right, AdminRight::SuperManager);
  // A super administrator asking 20 keeps its right.
  r = handler.HandleAdmin(Caller(AdminRight::SuperManager, 0, "李四", 3), Admin(20, "", "李四"));
  EXPECT_FALSE(r.grant);
}

TEST(AdminHandler, PasswordsAreNeverSentAndAnEmptyOneKeepsTheStoredOne) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  // Every list a super administrator can ask carries empty passwords only.
  for (uint8_t sub : {3, 7, 15, 16, 17}) {
    const std::string doc =
        DocOf(handler.HandleAdmin(kSuper, Admin(sub, "", sub == 17 ? "2" : "0")).record, 72, sub);
    EXPECT_EQ(doc.find("password=\"p"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("roomPW=\"r"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("PBKDF2"), std::string::npos) << doc;
  }
  // An update with an empty password keeps it; a non-empty one replaces it.
  handler.HandleAdmin(kSuper, Admin(2, UserXml("4", "wang", "", "0", "2")));
  EXPECT_TRUE(env.db().CheckUserPassword(4, "p4"));
  handler.HandleAdmin(kSuper, Admin(2, UserXml("4", "wang", "新密码", "0", "2")));
  EXPECT_FALSE(env.db().CheckUserPassword(4, "p4"));
  EXPECT_TRUE(env.db().CheckUserPassword(4, "新密码"));
  // The same for rooms.
  handler.HandleAdmin(kSuper, Admin(6, RoomXml("1", "会议室一", "", "1")));
  EXPECT_TRUE(env.db().CheckRoomPassword(1, "r1"));
  handler.HandleAdmin(kSuper, Admin(6, RoomXml("1", "会议室一", "r9", "1")));
  EXPECT_TRUE(env.db().CheckRoomPassword(1, "r9"));
  // An added user logs in with the password given.
  handler.HandleAdmin(kSuper, Admin(0, UserXml("-1", "新", "初始", "0", "1")));
  EXPECT_TRUE(env.db().CheckUserPassword(5, "初始"));
}

TEST(AdminHandler, PasswordChangesAndTheAdministratorCheckById) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  // Own password: the caller's id, whatever row shares the name.
  AdminCaller wang = Caller(AdminRight::None, 0, "wang", 4);
  AdminReply r = handler.HandleAdmin(wang, Admin(19, PasswordXml("p4", "p4b"), "wang"));
  EXPECT_EQ(r.record[41], 1);
  EXPECT_TRUE(env.db().CheckUserPassword(4, "p4b"));
  // The administrator is row 1, whatever its name.
  env.Exec("UPDATE t_usermanager SET username = 'root' WHERE userID = 1");
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 1);
  r = handler.HandleAdmin(kSuper, Admin(9, PasswordXml("admin-pw", "新管理密码")));
  EXPECT_EQ(r.record[41], 1);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "新管理密码")).record[41], 1);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 0);
}

TEST(AdminHandler, WrongPasswordsFromOneAddressAreDelayed) {
  Env env;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::vector<std::string> logs;
  CAdminHandler handler(
      env.db(), [&](const std::string& s) { logs.push_back(s); }, {}, [&] { return now; });
  for (int i = 0; i < CAdminHandler::kFreeFailures; ++i)
    EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "guess")).record[41], 0);
  // Now even the right password is refused until the delay has passed.
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 0);
  AdminCaller other = kNobody;
  other.address = "10.0.0.10";
  EXPECT_EQ(handler.HandleAdmin(other, Admin(8, "admin-pw")).record[41], 1);
  now += std::chrono::seconds(1);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 1);
  // Success forgets the failures.
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "guess")).record[41], 0);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 1);
  // The delay doubles and the logs never hold a password.
  for (int i = 0; i < CAdminHandler::kFreeFailures + 1; ++i) {
    handler.HandleAdmin(kNobody, Admin(8, "guess"));
    now += std::chrono::seconds(1);
  }
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 0);
  now += std::chrono::seconds(2);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(8, "admin-pw")).record[41], 1);
  ASSERT_FALSE(logs.empty());
  for (const auto& line : logs) {
    EXPECT_EQ(line.find("guess"), std::string::npos) << line;
    EXPECT_EQ(line.find("admin-pw"), std::string::npos) << line;
  }
}

TEST(AdminHandler, ChineseListsRoundTripAndValidRooms) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  handler.SetToday([] { return roomdates::DaysFromCivil(2026, 1, 15); });
  const std::string name = "第一会议室（总部）";
  handler.HandleAdmin(kSuper, Admin(4, RoomXml("-1", name, "", "1", "", "2026-01-15")));
  // Valid rooms on 2026-01-15: room 1 (open), room 2 (January); not the new
  // one, whose end day is today.
  std::vector<RoomRecord> rooms;
  const std::string reply = handler.HandleAdmin(kSuper, Admin(7, "", "", "", 1)).record;
  CConferenceManagerDoc::ParseConfManagerMessages(reply.substr(76), rooms);
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0].roomName, "会议室一");
  EXPECT_EQ(rooms[1].roomID, "2");
  rooms.clear();
  CConferenceManagerDoc::ParseConfManagerMessages(handler.HandleAdmin(kSuper, Admin(7)).record.substr(76),
                                                  rooms);
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[2].roomName, name);
  EXPECT_EQ(rooms[2].beginTime, "");
  EXPECT_EQ(rooms[2].endTime, "2026-01-15 00:00:00");
  EXPECT_EQ(rooms[2].count, "-1");
  std::vector<UserRecord> users;
  CConferenceManagerDoc::ParseUserManagerMessages(handler.HandleAdmin(kSuper, Admin(3)).record.substr(76),
                                                  users);
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[0].userName, "张三");
  EXPECT_EQ(users[1].userName, "李四");
  // Before any room is valid: the root alone.
  handler.SetToday([] { return roomdates::DaysFromCivil(1990, 1, 1); });
  env.Exec("UPDATE t_userroom SET beginTime = '2000-01-01 00:00:00'");
  EXPECT_EQ(DocOf(handler.HandleAdmin(kSuper, Admin(7, "", "", "", 1)).record, 72, 7),
            "<ConferenceManager/>");
  // The answer carries the request's byte 41: which of the two lists it is.
  for (const uint8_t flag : {0, 1}) {
    const std::string reply = handler.HandleAdmin(kSuper, Admin(7, "", "", "", flag)).record;
    ASSERT_GE(reply.size(), 76u);
    EXPECT_EQ(static_cast<uint8_t>(reply[41]), flag);
  }
}

TEST(AdminHandler, LoginRecordSearchAndSignInsOfTheRoom) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  for (const char* u : {"张三", "小张三丰", "李四", "a%b"})
    handler.HandleAdmin(kSuper,
                        Admin(21, Doc(std::string("<LoginInfo userName=\"") + u + "\" type=\"1\"/>")));
  const auto names = [&](const std::string& record) {
    std::vector<LoginInfoRecord> out;
    CConferenceManagerDoc::ParseLoginInfos(record.substr(76), out);
    std::string s;
    for (auto& l : out) s += l.userName + ";";
    return s;
  };
  // A 77-byte record has no search text.
  EXPECT_EQ(names(handler.HandleAdmin(kSuper, Admin(24)).record), "张三;小张三丰;李四;a%b;");
  EXPECT_EQ(names(handler.HandleAdmin(kSuper, Admin(24, "张三")).record), "张三;小张三丰;");
  EXPECT_EQ(names(handler.HandleAdmin(kSuper, Admin(24, "%")).record), "a%b;");
  EXPECT_EQ(handler.HandleAdmin(kSuper, Admin(22, "4")).record, "");
  EXPECT_EQ(names(handler.HandleAdmin(kManager2, Admin(24)).record), "");
  EXPECT_EQ(names(handler.HandleAdmin(kSuper, Admin(24)).record), "张三;小张三丰;李四;");
  // Sign-ins: stored by the room's chairman, listed newest first for any
  // member of the session's room only; the chairman deletes.
  const AdminCaller member = kNobody, chairman = kRoomChairman;
  handler.HandleAdmin(chairman, Admin(25, Doc("<SignMessage signTime=\"1\" number=\"1\" content=\"a\"/>")));
  handler.HandleAdmin(chairman, Admin(25, Doc("<SignMessage signTime=\"2\" number=\"1\" content=\"b\"/>")));
  AdminCaller elsewhere = chairman;
  elsewhere.roomId = 7;
  handler.HandleAdmin(elsewhere, Admin(25, Doc("<SignMessage signTime=\"3\" content=\"c\"/>")));
  std::string doc = DocOf(handler.HandleAdmin(member, Admin(26)).record, 72, 26);
  EXPECT_EQ(
      doc,
      Doc("<SignMessage signID=\"2\" roomID=\"2\" signTime=\"2\" number=\"1\" content=\"b\" userNames=\"\"/>"
          "<SignMessage signID=\"1\" roomID=\"2\" signTime=\"1\" number=\"1\" content=\"a\" "
          "userNames=\"\"/>"));
  handler.HandleAdmin(chairman, Admin(27));
  EXPECT_EQ(env.Rows("SELECT roomID FROM t_signmanager"), std::vector<std::string>{"7"});
}

TEST(AdminHandler, SwitchAndShortOrOversizedRecords) {
  Env env;
  bool value = false;
  CAdminHandler handler(env.db(), nullptr, {[&] { return value; }, [&](bool v) { value = v; }});
  EXPECT_EQ(handler.HandleAdmin(kSuper, Admin(11, "", "", "", 2)).record, "");
  EXPECT_TRUE(value);
  EXPECT_EQ(handler.HandleAdmin(kNobody, Admin(10)).record[41], 1);
  // Shorter than the head: ignored.
  EXPECT_EQ(handler.HandleAdmin(kSuper, Admin(3).substr(0, 75)).record, "");
  // A payload without its zero is read to the record's end.
  EXPECT_EQ(handler.HandleAdmin(kNobody, Record(72, 8, "admin-pw", "", "", 0, false)).record[41], 1);
  // A list too long for the peers' buffer is not sent at all.
  std::string big(300, 'x');
  for (int i = 0; i < 800; ++i)
    env.Exec("INSERT INTO t_departmentmanager (dept_name) VALUES (?)",
             {AdoValue::Text(big + std::to_string(i))});
  EXPECT_EQ(handler.HandleAdmin(kSuper, Admin(15)).record, "");
  // A list that fits is one whole document.
  env.Exec("DELETE FROM t_departmentmanager WHERE dept_ID > 400");
  std::vector<DeptRecord> depts;
  CConferenceManagerDoc::ParseDeptManagerMessages(handler.HandleAdmin(kSuper, Admin(15)).record.substr(76),
                                                  depts);
  EXPECT_EQ(depts.size(), 400u);
}

TEST(MeetingContent, RoomContentIsReadAndChangedByTheChairmanOfTheRoom) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  const auto request = [](const std::string& room, const std::string& name) {
    return Record(
        83, 0, "<ConfContent><ConfContentNode roomName=\"" + room + "\" content=\"\"/></ConfContent>", name);
  };
  AdminCaller wang = Caller(AdminRight::None, 0, "wang", 4);
  AdminReply r = handler.HandleRoomContent(wang, request("会议室一", "wang"));
  ConfContentFields f;
  CConfContentDoc::ParseRoomNode(r.record.substr(76), f);
  EXPECT_EQ(f.roomName, "会议室一");
  EXPECT_EQ(f.content, "议程");
  EXPECT_EQ(f.roomPW, "");
  EXPECT_EQ(f.beginTime, "");
  EXPECT_EQ(GetNameUtf8(reinterpret_cast<const ControlPacket*>(r.record.data())->nameA), "wang");
  // For another user's name: nothing.
  EXPECT_EQ(handler.HandleRoomContent(wang, request("会议室一", "张三")).record, "");
  // A room that does not exist: its name and empty values.
  CConfContentDoc::ParseRoomNode(handler.HandleRoomContent(wang, request("无", "wang")).record.substr(76), f);
  EXPECT_EQ(f.roomName, "无");
  EXPECT_EQ(f.type, "");
  // Changes: only the chairman, only its own room.
  const auto update = [](const std::string& room, const std::string& type) {
    return Record(84, 0,
                  "<ConfContent><ConfContentNode roomName=\"" + room +
                      "\" content=\"新议程\" isPW=\"0\" roomPW=\"\" type=\"" + type +
                      "\" limitVideo=\"1\" limitFile=\"2\" beginTime=\"\" endTime=\"\" attendNum=\"8\" "
                      "roomDeptID=\"2\" roomDeptShow=\"0\"/></ConfContent>",
                  "wang");
  };
  handler.HandleRoomContentUpdate(wang, update("room2", "3"));
  const std::string row = "SELECT content, type, beginTime, attendnum FROM t_userroom WHERE roomID = 2";
  EXPECT_EQ(env.Rows(row), std::vector<std::string>{"|2|2026-01-01 00:00:00|0"});
  wang.roomChairman = true;
  handler.HandleRoomContentUpdate(wang, update("会议室一", "3"));
  EXPECT_EQ(env.Rows("SELECT content FROM t_userroom WHERE roomID = 1"), std::vector<std::string>{"议程"});
  handler.HandleRoomContentUpdate(wang, update("room2", "局域网"));
  EXPECT_EQ(env.Rows(row), std::vector<std::string>{"新议程|0||8"});
}

TEST(MeetingContent, NotesAreSavedAndReadByTheirOwnerOnly) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  const auto note = [](uint8_t type, const std::string& room, const std::string& user,
                       const std::string& text, const std::string& name) {
    return Record(
        type, 0,
        "<Note><NoteNode roomID=\"" + room + "\" userName=\"" + user + "\" content=\"" + text + "\"/></Note>",
        name);
  };
  AdminCaller wang = Caller(AdminRight::None, 0, "wang", 4);
  AdminCaller li = Caller(AdminRight::None, 0, "李四", 3);
  // No note yet: no answer.
  EXPECT_EQ(handler.HandleNoteRequest(wang, note(97, "2", "wang", "", "wang")).record, "");
  handler.HandleNoteSave(wang, note(98, "2", "wang", "第一", "wang"));
  handler.HandleNoteSave(wang, note(98, "2", "wang", "笔记", "wang"));
  handler.HandleNoteSave(li, note(98, "2", "李四", "他的", "李四"));
  // Someone else's note or room: dropped.
  handler.HandleNoteSave(li, note(98, "2", "wang", "伪造", "李四"));
  handler.HandleNoteSave(wang, note(98, "5", "wang", "别处", "wang"));
  EXPECT_EQ(env.Rows("SELECT roomID, userName, content FROM t_note ORDER BY userName"),
            (std::vector<std::string>{"2|wang|scq8xw==", "2|李四|y/u1xA=="}));
  AdminReply r = handler.HandleNoteRequest(wang, note(97, "2", "wang", "", "wang"));
  EXPECT_EQ(DocOf(r.record, 97), "<Note><NoteNode roomID=\"2\" userName=\"wang\" content=\"笔记\"/></Note>");
  EXPECT_EQ(handler.HandleNoteRequest(li, note(97, "2", "wang", "", "李四")).record, "");
  EXPECT_EQ(handler.HandleNoteRequest(li, note(97, "2", "wang", "", "wang")).record, "");
  // An empty note is stored empty and answered with nothing.
  handler.HandleNoteSave(wang, note(98, "2", "wang", "", "wang"));
  EXPECT_EQ(handler.HandleNoteRequest(wang, note(97, "2", "wang", "", "wang")).record, "");
}

}  // namespace

namespace {

TEST(AdminDatabase, SecondChannelMembershipAndFileOffers) {
  Env env;
  CAdminDatabase db(env.db());
  EXPECT_TRUE(db.SetUserRoomByName("1", "WANG"));  // names compare without ASCII case
  EXPECT_EQ(db.ListRoomUsers("1"), Doc("<UserEnterRoomMessage roomID=\"1\" userName=\"wang\" type=\"0\"/>"));
  EXPECT_EQ(CAdminDatabase(env.db()).ListRoomUsers("2"), "<ConferenceManager/>");
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(CAdminDatabase(env.db()).AddFileShare("1", "wang", "报告.doc"));
  EXPECT_TRUE(CAdminDatabase(env.db()).AddFileShare("1", "wang", "b.txt"));
  EXPECT_EQ(env.Rows("SELECT roomID, userName, fileName FROM t_fileshare ORDER BY file_ID"),
            (std::vector<std::string>{"1|wang|报告.doc", "1|wang|b.txt"}));
}

TEST(AdminDatabase, ConcurrentInsertsEachGetTheirOwnKey) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> answers(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "d" + std::to_string(t) + "_" + std::to_string(i);
        answers[t].push_back(DocOf(
            handler.HandleAdmin(kSuper, Admin(12, Doc("<DeptManagerMessage deptName=\"" + name + "\"/>")))
                .record,
            72, 12));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& list : answers) {
    for (const auto& doc : list) {
      std::vector<DeptRecord> d;
      CConferenceManagerDoc::ParseDeptManagerMessages(gbk(doc), d);
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(env.Rows("SELECT dept_name FROM t_departmentmanager WHERE dept_ID = " +
                         std::to_string(LeadingInteger(d[0].deptID))),
                std::vector<std::string>{d[0].deptName});
    }
  }
  EXPECT_EQ(env.Rows("SELECT COUNT(*) FROM t_departmentmanager"),
            std::vector<std::string>{std::to_string(2 + kThreads * kEach)});
}

TEST(AdminHandler, AClosedDatabaseAnswersAsAFailureDoes) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  env.db().CloseDatabase();
  for (uint8_t sub = 0; sub < 28; ++sub) {
    SCOPED_TRACE(static_cast<int>(sub));
    const std::string record = Admin(sub, sub == 8 ? "admin-pw" : UserXml("4", "x", "y", "0", "2"), "adm");
    const AdminReply r = handler.HandleAdmin(kSuper, record);
    if (sub == 10 || sub == 20) continue;  // the switch; no department without a database
    if (sub == 21 || sub == 23 || sub == 24) {
      EXPECT_EQ(r.record.size(), 76u);
    } else if (sub == 8 || sub == 9 || sub == 19) {
      ASSERT_EQ(r.record.size(), record.size());
      EXPECT_EQ(r.record[41], 0);
    } else {
      EXPECT_EQ(r.record, "");
    }
    EXPECT_FALSE(r.grant);
  }
}

TEST(AdminHandler, ArbitraryRecordsNeverCrash) {
  Env env;
  CAdminHandler handler(env.db(), nullptr);
  std::mt19937 random(7);
  const std::string pieces[] = {"<ConferenceManager>",
                                "<UserManagerMessage userID=\"4\" userName=\"",
                                "\"/>",
                                "<ConfManagerMessage roomID=\"2\" beginTime=\"",
                                "</ConferenceManager>",
                                "\xB1",
                                "&amp;",
                                "<Note><NoteNode roomID=\"2\" userName=\"wang\" content=\""};
  for (int i = 0; i < 400; ++i) {
    std::string record(76 + random() % 40, '\0');
    for (auto& c : record) c = static_cast<char>(random());
    record[43] = static_cast<char>(random() % 30);
    for (int k = random() % 6; k > 0; --k) record += pieces[random() % std::size(pieces)];
    AdminCaller caller = Caller(static_cast<AdminRight>(random() % 3), random() % 3, "wang", 4);
    caller.roomChairman = random() % 2;
    handler.HandleAdmin(caller, record);
    handler.HandleRoomContent(caller, record);
    handler.HandleRoomContentUpdate(caller, record);
    handler.HandleNoteRequest(caller, record);
    handler.HandleNoteSave(caller, record);
    handler.HandleAdmin(caller, std::string_view(record).substr(0, random() % record.size()));
  }
  // User 1 is still there whatever arrived.
  EXPECT_EQ(env.Rows("SELECT username FROM t_usermanager WHERE userID = 1"), std::vector<std::string>{"adm"});
}

}  // namespace
