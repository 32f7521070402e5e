// Administration requests against a real DIZ and its database: the
// administrator, a department manager and a plain member send type-72
// requests through the protocol test client; each answer is checked, and
// the rows through the next list answer. Room content (83/84) and notes
// (97/98) are saved and read back by the sender only.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AdminRequestRecord.h"
#include "common/ado/AdoVariant.h"
#include "common/ado/CAdoConnection.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

std::string utf8(const std::string& gbkText) { return CZqKernel_String::Ansi2UTF8(gbkText); }

const std::string kAdminPassword = "adminpw";

std::string Request(uint8_t type, uint8_t sub, const std::string& payloadUtf8 = {},
                    const std::string& name = {}, const std::string& text = {}, uint8_t flag = 0) {
  return AdminRequestRecord(type, sub, payloadUtf8, name, text, flag);
}
std::string Admin(uint8_t sub, const std::string& payload = {}, const std::string& name = {},
                  const std::string& text = {}) {
  return Request(72, sub, payload, name, text);
}

std::string Doc(const std::string& elements) {
  return "<ConferenceManager>" + elements + "</ConferenceManager>";
}
std::string UserXml(const std::string& id, const std::string& name, const std::string& pw,
                    const std::string& chair, const std::string& dept) {
  return Doc("<UserManagerMessage userID=\"" + id + "\" userName=\"" + name + "\" password=\"" + pw +
             "\" isChairMan=\"" + chair + "\" deptID=\"" + dept + "\" phone=\"\"/>");
}
std::string RoomXml(const std::string& id, const std::string& name, const std::string& pw,
                    const std::string& dept) {
  return Doc("<ConfManagerMessage roomID=\"" + id + "\" roomName=\"" + name + "\" count=\"0\" isPW=\"" +
             (pw.empty() ? "0" : "1") + "\" roomPW=\"" + pw +
             "\" type=\"3\" limitVideo=\"4\" limitFile=\"5\" beginTime=\"\" endTime=\"\" attendNum=\"20\" "
             "roomDeptID=\"" +
             dept + "\" roomDeptShow=\"1\" postUserName=\"adm\"/>");
}
std::string DeptXml(const std::string& id, const std::string& name, const std::string& manager) {
  return Doc("<DeptManagerMessage deptID=\"" + id + "\" deptName=\"" + name + "\" deptManager=\"" + manager +
             "\" deptPhone=\"\"/>");
}
std::string PasswordXml(const std::string& oldPw, const std::string& newPw) {
  return Doc("<supperManagerPasswordMessage oldPassword=\"" + oldPw + "\" newPassword=\"" + newPw + "\"/>");
}

// Byte 41 of an echoed answer; -1 without an answer.
int Flag(const std::optional<Record>& r) { return r && r->size() > 41 ? (*r)[41] : -1; }

uint8_t SubOf(const std::string& record) { return static_cast<uint8_t>(record[43]); }
uint8_t TypeOfRequest(const std::string& record) { return static_cast<uint8_t>(record[1]); }

// Sends `request` and then a read of the password switch (72/10, answered
// to anyone): the request's answer, if there is one, arrives before the
// switch's, so its absence is known without waiting out a delay.
std::optional<Record> Exchange(ProtocolClient& c, const std::string& request) {
  const std::string barrier = Admin(10);
  EXPECT_TRUE(c.Send(request.data(), request.size()));
  const auto isSwitch = [&](const Record& r) {
    return TypeOf(r) == 72 && r.size() == barrier.size() && r[43] == 10;
  };
  // The switch read itself is always answered: no barrier behind it.
  if (TypeOfRequest(request) == 72 && SubOf(request) == 10) return c.WaitFor(isSwitch, 10000ms);
  EXPECT_TRUE(c.Send(barrier.data(), barrier.size()));
  const bool arrived = c.WaitFor(isSwitch, 10000ms).has_value();
  EXPECT_TRUE(arrived) << "no answer to the switch read";
  const uint8_t type = TypeOfRequest(request);
  const uint8_t sub = SubOf(request);
  return c.WaitFor([&](const Record& r) { return TypeOf(r) == type && (type != 72 || r[43] == sub); }, 0ms);
}

// The document of an answer as UTF-8.
std::string DocOf(const Record& r) { return r.size() > 76 ? utf8(std::string(r.begin() + 76, r.end())) : ""; }
std::string WireDoc(const Record& r) { return r.size() > 76 ? std::string(r.begin() + 76, r.end()) : ""; }

// No list answer ever carries a stored password (nor its hash).
void ExpectNoPassword(const Record& r) {
  const std::string doc = DocOf(r);
  EXPECT_EQ(doc.find("PBKDF2"), std::string::npos) << doc;
  std::vector<UserRecord> users;
  CConferenceManagerDoc::ParseUserManagerMessages(WireDoc(r), users);
  for (const UserRecord& u : users) EXPECT_EQ(u.password, "") << u.userName;
  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages(WireDoc(r), rooms);
  for (const RoomRecord& room : rooms) EXPECT_EQ(room.roomPW, "") << room.roomName;
}

// The rows of a list, each as "id|name|…".
enum class List { Users, Rooms, Depts };
std::vector<std::string> RowsOf(List list, const Record& r) {
  std::vector<std::string> out;
  if (list == List::Users) {
    std::vector<UserRecord> v;
    CConferenceManagerDoc::ParseUserManagerMessages(WireDoc(r), v);
    for (auto& u : v) out.push_back(u.userID + "|" + u.userName + "|" + u.isChairMan + "|" + u.deptID);
  } else if (list == List::Rooms) {
    std::vector<RoomRecord> v;
    CConferenceManagerDoc::ParseConfManagerMessages(WireDoc(r), v);
    for (auto& room : v)
      out.push_back(room.roomID + "|" + room.roomName + "|" + room.isPW + "|" + room.roomDeptID);
  } else {
    std::vector<DeptRecord> v;
    CConferenceManagerDoc::ParseDeptManagerMessages(WireDoc(r), v);
    for (auto& d : v) out.push_back(d.deptID + "|" + d.deptName + "|" + d.deptManager);
  }
  return out;
}
// The list request whose answer shows `list`: users of every department
// (16 with 0, which includes the administrator), rooms, departments.
std::string ListRequest(List list) {
  switch (list) {
    case List::Users:
      return Admin(16, "", "0");
    case List::Rooms:
      return Admin(7);
    case List::Depts:
      return Admin(15);
  }
  return {};
}

enum class Expect { Nothing, Document, EchoTrue, EchoFalse, Value };

struct Case {
  const char* what;
  std::string request;
  Expect expect;
  std::string inDocument;  // a text the answer's document holds (Value: the number)
  List list;
  std::vector<std::string> rows;  // the list's rows afterwards, as the sender sees them
};

// Users 1 adm, 2 李四 (dept 2, its manager), 3 wang (dept 2), 4 张三
// (dept 1, its manager, a chairman account); rooms 1 会议室一 (dept 1,
// with a password) and 2 room2 (dept 2); departments 1 研发部 and 2 销售部.
const std::vector<std::string> kUsers = {"1|adm|1|0", "2|李四|0|2", "3|wang|0|2", "4|张三|1|1"};
const std::vector<std::string> kRooms = {"1|会议室一|1|1", "2|room2|0|2"};
const std::vector<std::string> kDepts = {"1|研发部|张三", "2|销售部|李四"};

std::vector<std::string> Plus(std::vector<std::string> rows, const std::string& row) {
  rows.push_back(row);
  return rows;
}

class AdminServerTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    TestRoom one = Room(1, "会议室一", "1"), two = Room(2, "room2");
    one.password = "r1";
    one.roomDeptId = 1;
    two.roomDeptId = 2;
    ASSERT_NO_FATAL_FAILURE(
        MakeDatabase({{"李四", "p2", 0, 0, 2}, {"wang", "p3", 0, 0, 2}, {"张三", "p4", 1, 0, 1}}, {one, two},
                     kAdminPassword));
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess((dir / "TandoraDB.mdb").string()));
    for (const auto& [dept, manager] : {std::pair{"研发部", "张三"}, std::pair{"销售部", "李四"}})
      ASSERT_TRUE(
          c.Execute("INSERT INTO t_departmentmanager (dept_name, dept_manager, dept_phone) VALUES (?, ?, '')",
                    {AdoValue::Text(dept), AdoValue::Text(manager)}))
          << c.GetLastErrorText();
    c.Close();
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }

  // A registered session in `room` (the name in UTF-8).
  std::unique_ptr<ProtocolClient> Join(const std::string& name, const std::string& pw,
                                       const std::string& room = "2", int role = 0,
                                       const std::string& roomPassword = {}) {
    Member m = JoinAsMember(name, pw, room, role, roomPassword);
    if (!m.control || !m.control->WaitType(ControlType::AssignUserId)) {
      ADD_FAILURE() << name << " did not join room " << room << ": verdict " << int(m.login.verdict)
                    << ", admission " << (m.admission ? int(*m.admission) : -1);
      return nullptr;
    }
    return std::move(m.control);
  }
  // The administrator, holding the right its password check grants.
  std::unique_ptr<ProtocolClient> Administrator(const std::string& pw = kAdminPassword) {
    auto adm = Join("adm", pw, "2", 1);
    if (!adm) return nullptr;
    if (Flag(Exchange(*adm, Admin(8, pw))) != 1) return nullptr;
    return adm;
  }

  std::vector<std::string> Rows(ProtocolClient& c, List list) {
    auto r = Exchange(c, ListRequest(list));
    if (!r) return {"(no list answer)"};
    ExpectNoPassword(*r);
    return RowsOf(list, *r);
  }

  void Run(ProtocolClient& c, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      const auto r = Exchange(c, k.request);
      switch (k.expect) {
        case Expect::Nothing:
          EXPECT_FALSE(r) << DocOf(*r);
          break;
        case Expect::Document:
          ASSERT_TRUE(r);
          EXPECT_EQ((*r)[0], 0xFF);
          EXPECT_NE(DocOf(*r).find(k.inDocument), std::string::npos) << DocOf(*r);
          ExpectNoPassword(*r);
          break;
        case Expect::EchoTrue:
        case Expect::EchoFalse:
          ASSERT_TRUE(r);
          ASSERT_EQ(r->size(), k.request.size());
          EXPECT_EQ((*r)[41], k.expect == Expect::EchoTrue ? 1 : 0);
          // The password checks and changes echo no typed password.
          if (const uint8_t sub = k.request[43]; sub == 8 || sub == 9 || sub == 19)
            EXPECT_EQ(std::string(r->begin() + 76, r->end()), std::string(k.request.size() - 76, '\0'));
          else
            EXPECT_EQ(std::string(r->begin() + 76, r->end()), k.request.substr(76));
          break;
        case Expect::Value: {
          ASSERT_TRUE(r);
          int32_t value = -1;
          std::memcpy(&value, r->data() + 4, sizeof value);
          EXPECT_EQ(std::to_string(value), k.inDocument);
          break;
        }
      }
      EXPECT_EQ(Rows(c, k.list), k.rows);
    }
  }

  // Whether a fresh login with this password is accepted (the role is
  // the account's chairman flag). Names and passwords travel in code page
  // 936, as the client sends them.
  static bool LogsIn(const std::string& name, const std::string& pw, int role = 0) {
    ProtocolClient c;
    return c.Connect() && c.Login(name, pw, role).verdict == LoginVerdict::Accepted;
  }
};

// The requests every table below sends, with the administrator's answers.
std::vector<Case> SuperCases() {
  const std::vector<std::string> renamed = {"1|adm|1|0", "2|李四|0|2", "3|王五|1|1", "4|张三|1|1",
                                            "5|欧阳·娜娜|1|1"};
  return {
      {"list users", Admin(3), Expect::Document, "userName=\"李四\" password=\"\"", List::Users, kUsers},
      {"add a user", Admin(0, UserXml("-1", "欧阳·娜娜", "新密码", "1", "1")), Expect::Document,
       "userID=\"5\" userName=\"欧阳·娜娜\" password=\"\"", List::Users, Plus(kUsers, "5|欧阳·娜娜|1|1")},
      {"duplicate name in another case", Admin(0, UserXml("-1", "WANG", "x", "0", "2")), Expect::Nothing, "",
       List::Users, Plus(kUsers, "5|欧阳·娜娜|1|1")},
      {"update a user, keeping the password", Admin(2, UserXml("3", "王五", "", "1", "1")), Expect::Document,
       "userID=\"3\" userName=\"王五\" password=\"\"", List::Users, renamed},
      {"rename to a taken name", Admin(2, UserXml("3", "李四", "", "0", "2")), Expect::Nothing, "",
       List::Users, renamed},
      {"delete a user",
       Admin(1, "5"),
       Expect::Nothing,
       "",
       List::Users,
       {"1|adm|1|0", "2|李四|0|2", "3|王五|1|1", "4|张三|1|1"}},
      {"delete of user 1 refused",
       Admin(1, "1"),
       Expect::Nothing,
       "",
       List::Users,
       {"1|adm|1|0", "2|李四|0|2", "3|王五|1|1", "4|张三|1|1"}},
      {"list rooms", Admin(7), Expect::Document, "roomName=\"会议室一\" count=\"", List::Rooms, kRooms},
      {"add a room", Admin(4, RoomXml("-1", "第一会议室（总部）", "大厅密码", "1")), Expect::Document,
       "roomID=\"3\" roomName=\"第一会议室（总部）\"", List::Rooms, Plus(kRooms, "3|第一会议室（总部）|1|1")},
      {"update a room",
       Admin(6, RoomXml("2", "小会议室", "", "2")),
       Expect::Document,
       "roomID=\"2\" roomName=\"小会议室\"",
       List::Rooms,
       {"1|会议室一|1|1", "2|小会议室|0|2", "3|第一会议室（总部）|1|1"}},
      {"delete a room",
       Admin(5, "3"),
       Expect::Nothing,
       "",
       List::Rooms,
       {"1|会议室一|1|1", "2|小会议室|0|2"}},
      {"list departments", Admin(15), Expect::Document, "deptName=\"研发部\" deptManager=\"张三\"",
       List::Depts, kDepts},
      {"add a department", Admin(12, DeptXml("-1", "市场部", "王五")), Expect::Document,
       "deptID=\"3\" deptName=\"市场部\"", List::Depts, Plus(kDepts, "3|市场部|王五")},
      {"update a department", Admin(14, DeptXml("3", "市场与销售", "李四")), Expect::Document,
       "deptID=\"3\" deptName=\"市场与销售\"", List::Depts, Plus(kDepts, "3|市场与销售|李四")},
      {"delete a department", Admin(13, "3"), Expect::Nothing, "", List::Depts, kDepts},
      {"change the administrator password with a wrong old one", Admin(9, PasswordXml("wrong", "x")),
       Expect::EchoFalse, "", List::Depts, kDepts},
      {"change the administrator password", Admin(9, PasswordXml(kAdminPassword, "新管理密码")),
       Expect::EchoTrue, "", List::Depts, kDepts},
  };
}

// The administrator's table; every row is a request, its answer and the
// list afterwards. The passwords set on the way log in.
TEST_F(AdminServerTest, AdministratorRunsTheSubOperations) {
  // Logged in as user 1, but without the password check no right yet.
  auto adm = Join("adm", kAdminPassword, "2", 1);
  ASSERT_TRUE(adm);
  EXPECT_FALSE(Exchange(*adm, Admin(3)));
  ASSERT_EQ(Flag(Exchange(*adm, Admin(8, kAdminPassword))), 1);
  Run(*adm, SuperCases());
  // The log-in records hold the administrator's own entry.
  auto records = Exchange(*adm, Admin(24));
  ASSERT_TRUE(records);
  EXPECT_NE(DocOf(*records).find("userName=\"adm\""), std::string::npos) << DocOf(*records);

  // The new administrator password checks and logs in; the old one not.
  EXPECT_EQ(Flag(Exchange(*adm, Admin(8, "新管理密码"))), 1);
  EXPECT_EQ(Flag(Exchange(*adm, Admin(8, kAdminPassword))), 0);
  adm.reset();  // a name that is logged in cannot log in again
  EXPECT_TRUE(testsupport::waitUntil([] { return LogsIn("adm", "新管理密码", 1); }, 10000ms));
  EXPECT_FALSE(LogsIn("adm", kAdminPassword, 1));
  // The renamed user kept its password; the added one had its own until
  // it was deleted.
  EXPECT_TRUE(LogsIn("王五", "p3", 1));
  EXPECT_FALSE(LogsIn("欧阳·娜娜", "新密码", 1));

  // A user changes its own password (its own name only).
  auto li = Join("李四", "p2");
  ASSERT_TRUE(li);
  Run(*li, {{"own password for another name",
             Admin(19, PasswordXml("p4", "q"), "张三"),
             Expect::EchoFalse,
             "",
             List::Users,
             {"(no list answer)"}},
            {"own password",
             Admin(19, PasswordXml("p2", "李四的新密码"), "李四"),
             Expect::EchoTrue,
             "",
             List::Users,
             {"(no list answer)"}}});
  li.reset();
  EXPECT_TRUE(testsupport::waitUntil([] { return LogsIn("李四", "李四的新密码"); }, 10000ms));
  EXPECT_TRUE(LogsIn("张三", "p4", 1));
}

// A plain member sends the administrator's requests: each is refused with
// the failure answer (none for documents, the echo with 0 for passwords)
// and changes nothing. Its guesses at the administrator password are then
// slowed down; once it has the right, it turns the password switch.
TEST_F(AdminServerTest, PlainMemberIsRefused) {
  auto wang = Join("wang", "p3");
  ASSERT_TRUE(wang);
  for (const Case& k : SuperCases()) {
    SCOPED_TRACE(k.what);
    const auto r = Exchange(*wang, k.request);
    if (SubOf(k.request) == 9) {
      EXPECT_EQ(Flag(r), 0);
    } else {
      EXPECT_FALSE(r) << DocOf(*r);
    }
  }
  // Log-in records answer an empty document; no department is managed.
  auto r = Exchange(*wang, Admin(24));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 76u);
  r = Exchange(*wang, Admin(20, "", "wang"));
  ASSERT_TRUE(r);
  EXPECT_EQ(As<ControlPacket>(*r).value, 0);
  // Asking for a manager's department under its name grants nothing.
  r = Exchange(*wang, Admin(20, "", "李四"));
  ASSERT_TRUE(r);
  EXPECT_EQ(As<ControlPacket>(*r).value, 0);
  EXPECT_FALSE(Exchange(*wang, Admin(3)));

  auto adm = Administrator();
  ASSERT_TRUE(adm);
  EXPECT_EQ(Rows(*adm, List::Users), kUsers);
  EXPECT_EQ(Rows(*adm, List::Rooms), kRooms);
  EXPECT_EQ(Rows(*adm, List::Depts), kDepts);
  adm.reset();
  EXPECT_TRUE(testsupport::waitUntil([] { return LogsIn("adm", kAdminPassword, 1); }, 10000ms));

  // Guessing the administrator password: after a few wrong ones from this
  // address even the right one is refused until a delay has passed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Flag(Exchange(*wang, Admin(8, "guess"))), 0);
  EXPECT_EQ(Flag(Exchange(*wang, Admin(8, kAdminPassword))), 0);
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return Flag(Exchange(*wang, Admin(8, kAdminPassword))) == 1; }, 10000ms));

  // With that right the password switch is set: off, log-ins skip the
  // password check and DIZ.ini keeps it; on again, they check.
  EXPECT_FALSE(Exchange(*wang, Request(72, 11, "", "", "", 0)));
  EXPECT_EQ(Flag(Exchange(*wang, Admin(10))), 0);
  EXPECT_NE(testsupport::readFile(dir / "DIZ.ini").find("PassWordValidate=0"), std::string::npos);
  EXPECT_TRUE(LogsIn("张三", "not the password", 1));
  EXPECT_FALSE(Exchange(*wang, Request(72, 11, "", "", "", 1)));
  EXPECT_EQ(Flag(Exchange(*wang, Admin(10))), 1);
  EXPECT_FALSE(LogsIn("张三", "not the password", 1));
}

// 李四 manages department 2: sub-operation 20 for its own name grants it,
// and then every request stays inside that department.
TEST_F(AdminServerTest, DepartmentManagerIsConfinedToItsDepartment) {
  auto li = Join("李四", "p2");
  ASSERT_TRUE(li);
  const std::vector<std::string> own = {"2|李四|0|2", "3|wang|0|2"};
  Run(*li, {
               {"department of its own name", Admin(20, "", "李四"), Expect::Value, "2", List::Users, own},
               {"list users", Admin(3), Expect::Document, "userName=\"wang\"", List::Users, own},
               {"add to another department", Admin(0, UserXml("-1", "新人", "x", "0", "1")), Expect::Nothing,
                "", List::Users, own},
               {"add with a chairman flag it lacks", Admin(0, UserXml("-1", "新人", "x", "1", "2")),
                Expect::Nothing, "", List::Users, own},
               {"add to its department", Admin(0, UserXml("-1", "新人", "x", "0", "2")), Expect::Document,
                "userID=\"5\" userName=\"新人\"", List::Users, Plus(own, "5|新人|0|2")},
               {"update user 1", Admin(2, UserXml("1", "adm", "new", "1", "2")), Expect::Nothing, "",
                List::Users, Plus(own, "5|新人|0|2")},
               {"update another department's user", Admin(2, UserXml("4", "张三", "", "0", "2")),
                Expect::Nothing, "", List::Users, Plus(own, "5|新人|0|2")},
               {"move its user out", Admin(2, UserXml("3", "wang", "", "0", "1")), Expect::Nothing, "",
                List::Users, Plus(own, "5|新人|0|2")},
               {"delete another department's user", Admin(1, "4"), Expect::Nothing, "", List::Users,
                Plus(own, "5|新人|0|2")},
               {"delete its user", Admin(1, "5"), Expect::Nothing, "", List::Users, own},
               {"list rooms", Admin(7), Expect::Document, "roomName=\"room2\"", List::Rooms, {"2|room2|0|2"}},
               {"add a room of another department",
                Admin(4, RoomXml("-1", "x", "", "1")),
                Expect::Nothing,
                "",
                List::Rooms,
                {"2|room2|0|2"}},
               {"delete a room of another department",
                Admin(5, "1"),
                Expect::Nothing,
                "",
                List::Rooms,
                {"2|room2|0|2"}},
               {"list departments",
                Admin(15),
                Expect::Document,
                "deptName=\"销售部\"",
                List::Depts,
                {"2|销售部|李四"}},
               {"add a department",
                Admin(12, DeptXml("-1", "x", "李四")),
                Expect::Nothing,
                "",
                List::Depts,
                {"2|销售部|李四"}},
               {"change the administrator password",
                Admin(9, PasswordXml(kAdminPassword, "n")),
                Expect::EchoFalse,
                "",
                List::Depts,
                {"2|销售部|李四"}},
           });
  auto adm = Administrator();
  ASSERT_TRUE(adm);
  EXPECT_EQ(Rows(*adm, List::Users), kUsers);
  EXPECT_EQ(Rows(*adm, List::Rooms), kRooms);
  EXPECT_EQ(Rows(*adm, List::Depts), kDepts);
}

std::string ContentRequest(uint8_t type, const std::string& room, const std::string& content,
                           const std::string& name) {
  return Request(type, 0,
                 "<ConfContent><ConfContentNode roomName=\"" + room + "\" content=\"" + content +
                     "\" isPW=\"1\" roomPW=\"\" type=\"3\" limitVideo=\"1\" limitFile=\"2\" beginTime=\"\" "
                     "endTime=\"\" attendNum=\"8\" roomDeptID=\"1\" roomDeptShow=\"0\"/></ConfContent>",
                 name);
}
std::string NoteRequest(uint8_t type, const std::string& room, const std::string& user,
                        const std::string& text, const std::string& name) {
  return Request(
      type, 0,
      "<Note><NoteNode roomID=\"" + room + "\" userName=\"" + user + "\" content=\"" + text + "\"/></Note>",
      name);
}

// The content as a member of the room reads it (nullopt: no answer).
std::optional<ConfContentFields> ReadContent(ProtocolClient& c, const std::string& room,
                                             const std::string& name) {
  auto r = Exchange(c, ContentRequest(83, room, "", name));
  if (!r) return std::nullopt;
  EXPECT_EQ(GetNameUtf8(As<ControlPacket>(*r).nameA), name);
  ConfContentFields f;
  CConfContentDoc::ParseRoomNode(WireDoc(*r), f);
  return f;
}
std::string ReadNote(ProtocolClient& c, const std::string& room, const std::string& user,
                     const std::string& name) {
  auto r = Exchange(c, NoteRequest(97, room, user, "", name));
  return r ? DocOf(*r) : "(none)";
}

// The chairman of room 1 changes its content, which any member reads;
// notes are saved and read back by their owner, in the owner's room only.
TEST_F(AdminServerTest, RoomContentAndNotesBelongToTheirSender) {
  auto chief = Join("张三", "p4", "1", 1, "r1");
  ASSERT_TRUE(chief);
  auto wang = Join("wang", "p3", "1", 0, "r1");
  ASSERT_TRUE(wang);

  // A member's change is dropped, the chairman's is stored (its own room).
  EXPECT_FALSE(Exchange(*wang, ContentRequest(84, "会议室一", "伪造", "wang")));
  EXPECT_FALSE(Exchange(*chief, ContentRequest(84, "room2", "别处", "张三")));
  EXPECT_FALSE(Exchange(*chief, ContentRequest(84, "会议室一", "新议程：预算", "张三")));
  auto f = ReadContent(*wang, "会议室一", "wang");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->roomName, "会议室一");
  EXPECT_EQ(f->content, "新议程：预算");
  EXPECT_EQ(f->attendNum, "8");
  EXPECT_EQ(f->roomPW, "");  // never the stored password
  f = ReadContent(*wang, "room2", "wang");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->content, "");
  // For another user's name: no answer.
  EXPECT_FALSE(Exchange(*wang, ContentRequest(83, "会议室一", "", "张三")));
  // The row kept its password: a log-in to room 1 still needs it.
  {
    ProtocolClient login;
    ASSERT_TRUE(login.Connect());
    ASSERT_EQ(login.Login("李四", "p2").verdict, LoginVerdict::Accepted);
    EXPECT_NE(login.RequestAdmission("1", "wrong"), AdmissionCode::Admitted);
  }

  // Notes.
  EXPECT_EQ(ReadNote(*wang, "1", "wang", "wang"), "(none)");
  EXPECT_FALSE(Exchange(*wang, NoteRequest(98, "1", "wang", "第一稿", "wang")));
  EXPECT_FALSE(Exchange(*wang, NoteRequest(98, "1", "wang", "我的笔记", "wang")));
  EXPECT_FALSE(Exchange(*chief, NoteRequest(98, "1", "wang", "伪造", "张三")));  // another's note
  EXPECT_FALSE(Exchange(*wang, NoteRequest(98, "2", "wang", "别处", "wang")));   // another room
  EXPECT_EQ(ReadNote(*wang, "1", "wang", "wang"),
            "<Note><NoteNode roomID=\"1\" userName=\"wang\" content=\"我的笔记\"/></Note>");
  EXPECT_EQ(ReadNote(*chief, "1", "wang", "张三"), "(none)");
  EXPECT_EQ(ReadNote(*chief, "1", "wang", "wang"), "(none)");
  EXPECT_EQ(ReadNote(*chief, "1", "张三", "张三"), "(none)");
  EXPECT_EQ(ReadNote(*wang, "2", "wang", "wang"), "(none)");
}

}  // namespace
