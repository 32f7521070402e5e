// The second channel's administration, room content, notes and votes.
// Each record runs as the control side's request doing its work, under
// the session's identity (its name, account, room and the rights granted
// on this connection), never a record's: administration as the
// sub-operation of control type 72, room content as 83/84, notes as
// 97/98 (the server's administration checks the rights and gives every
// refusal its answer), votes as control type 58 with its rules. Texts are
// read up to their first NUL; replies carry the text without one.
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/XmlRecordReader.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CTcpChannelServer.h"
#include "kernel/CZqKernel_String.h"

using namespace tcpchannel;

namespace {

constexpr size_t kHead = sizeof(ControlPacket);

// Collects the records an operation answers with.
class Answers : public PeerConnection {
 public:
  explicit Answers(uint32_t address) : m_address(address) {}
  bool Send(const void* data, size_t size) override {
    records.emplace_back(static_cast<const char*>(data), size);
    return true;
  }
  bool IsOpen() const override { return true; }
  bool Stalled() const override { return false; }
  void RequestClose() override {}
  bool CloseRequested() const override { return false; }
  uint32_t RemoteIPv4() const override { return m_address; }
  std::string Describe() const override { return "TCP"; }

  std::vector<std::string> records;

 private:
  uint32_t m_address;
};

// A control record of `type`: the head (sub-operation at 43, `name` at 8)
// and the text.
std::string controlRecord(ControlType type, uint8_t sub, const std::string& name, const std::string& text) {
  ControlPacket head(type);
  head.p43 = sub;
  SetName(head.nameA, name);
  std::string out(reinterpret_cast<const char*>(&head), kHead);
  return out + text;
}
std::string payloadOf(const std::string& record) { return record.size() > kHead ? record.substr(kHead) : ""; }

enum class Form : uint8_t {
  Document,  // the answer's text, when there is one
  Result,    // 76 bytes, int32 result at 4 (1 done, 0 not)
  Check,     // one byte, '1' or '0'
  None,
};
enum class List : uint8_t { Never, WhenAnswered, Always };

// Each administration record: its sub-operation, the list that follows it
// and what the client gets back.
struct AdminEntry {
  TcpType type;
  uint8_t sub;
  List list;
  uint8_t listSub;
  TcpType reply;
  Form form;
};
constexpr uint8_t kListUsers = 3, kListRooms = 7, kListDepts = 15;
const AdminEntry kAdmin[] = {
    {TcpType::UserAdd, 0, List::WhenAnswered, kListUsers, TcpType::Users, Form::Document},
    {TcpType::UserDelete, 1, List::Always, kListUsers, TcpType::Users, Form::Document},
    {TcpType::UserUpdate, 2, List::Always, kListUsers, TcpType::Users, Form::Document},
    {TcpType::Users, kListUsers, List::Never, 0, TcpType::Users, Form::Document},
    {TcpType::RoomAdd, 4, List::WhenAnswered, kListRooms, TcpType::Rooms, Form::Document},
    {TcpType::RoomDelete, 5, List::Always, kListRooms, TcpType::Rooms, Form::Document},
    {TcpType::RoomUpdate, 6, List::WhenAnswered, kListRooms, TcpType::Rooms, Form::Document},
    {TcpType::Rooms, kListRooms, List::Never, 0, TcpType::Rooms, Form::Document},
    {TcpType::AdminCheck, 8, List::Never, 0, TcpType::AdminCheck, Form::Check},
    {TcpType::AdminPasswordChange, 9, List::Never, 0, TcpType::AdminPasswordChange, Form::Result},
    {TcpType::DeptAdd, 12, List::WhenAnswered, kListDepts, TcpType::Departments, Form::Document},
    {TcpType::DeptDelete, 13, List::Always, kListDepts, TcpType::Departments, Form::Document},
    {TcpType::DeptUpdate, 14, List::Always, kListDepts, TcpType::Departments, Form::Document},
    {TcpType::Departments, kListDepts, List::Never, 0, TcpType::Departments, Form::Document},
    {TcpType::ChangePassword, 19, List::Never, 0, TcpType::ChangePassword, Form::Result},
    {TcpType::SignAdd, 25, List::Never, 0, TcpType::SignAdd, Form::None},
    {TcpType::SignList, 26, List::Never, 0, TcpType::SignList, Form::Document},
    {TcpType::SignDelete, 27, List::Never, 0, TcpType::SignDelete, Form::None},
};
constexpr uint8_t kFindDeptByManager = 20;

// The vote records: control type 58's code, and the answer's record.
struct VoteEntry {
  TcpType type;
  uint8_t code;
};
const VoteEntry kVotes[] = {
    {TcpType::Votes, 3},         {TcpType::OpenVotes, 9}, {TcpType::VoteDelete, 1}, {TcpType::VoteSave, 0},
    {TcpType::VoteSaveAgain, 2}, {TcpType::Ballot, 4},    {TcpType::VoteResult, 8},
};
TcpType ballotAnswer(uint8_t code) {
  switch (code) {
    case 5:
      return TcpType::BallotStored;
    case 6:
      return TcpType::BallotAlreadyCast;
    default:
      return TcpType::BallotFailed;
  }
}

}  // namespace

AdminSession CTcpChannelServer::adminSession(const CTcpChannelClient& client) {
  AdminSession a;
  a.connection = &client;
  a.address = client.Address();
  sys::ReaderLock lock(m_lock);
  a.userName = client.m_userName;
  a.userId = client.m_userId;
  a.chairmanAccount = client.m_chairmanLogin;
  a.roomId = std::max(0, client.m_roomId);
  a.roomChairman = client.m_isChairman;
  return a;
}

std::string CTcpChannelServer::adminRequest(const CTcpChannelClient& client, ControlType type, uint8_t sub,
                                            const std::string& name, const std::string& text) {
  AdminRequests* admin = m_frame.Admin();
  if (!admin) return {};
  return admin->Handle(type, adminSession(client), controlRecord(type, sub, name, text));
}

void CTcpChannelServer::adminLogin(CTcpChannelClient& client, const std::string& name) {
  if (AdminRequests* admin = m_frame.Admin()) {
    // A new login on the connection starts without the last one's rights;
    // a department manager gets the scope of the department.
    admin->ConnectionEnded(&client);
    adminRequest(client, ControlType::AdminMessage, kFindDeptByManager, name, std::string());
  }
}

void CTcpChannelServer::adminEnded(const CTcpChannelClient& client) {
  if (AdminRequests* admin = m_frame.Admin()) admin->ConnectionEnded(&client);
}

void CTcpChannelServer::onAdmin(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const uint8_t type = body[-1];
  const AdminEntry* entry = nullptr;
  for (const AdminEntry& e : kAdmin)
    if (static_cast<uint8_t>(e.type) == type) entry = &e;
  if (!entry) return;
  const std::string name = sessionOf(client).name;
  // The administrator password check: 60 bytes, the password at 30.
  const std::string text = entry->form == Form::Check ? NameAt(body, size, 30) : TextOf(body, size);
  std::string answer = adminRequest(client, ControlType::AdminMessage, entry->sub, name, text);
  if (entry->list == List::Always || (entry->list == List::WhenAnswered && !answer.empty()))
    answer = adminRequest(client, ControlType::AdminMessage, entry->listSub, name, std::string());
  switch (entry->form) {
    case Form::Document:
      if (const std::string doc = payloadOf(answer); !doc.empty())
        client.PushSend(MakeRecord(entry->reply, doc.data(), doc.size()));
      return;
    case Form::Result: {
      ControlPacket result;
      result.value = answer.size() >= kHead && answer[41] != 0 ? 1 : 0;
      client.PushSend(MakeRecord(entry->reply, &result, sizeof result));
      return;
    }
    case Form::Check: {
      const uint8_t verdict = answer.size() >= kHead && answer[41] != 0 ? '1' : '0';
      client.PushSend(MakeRecord(entry->reply, &verdict, 1));
      return;
    }
    case Form::None:
      return;
  }
}

// 57: the room content document (83 on the control side); 58: its change (84).
void CTcpChannelServer::onRoomContent(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const bool update = body[-1] == static_cast<uint8_t>(TcpType::RoomContentUpdate);
  const std::string answer =
      adminRequest(client, update ? ControlType::RoomContentUpdate : ControlType::RoomContent, 0,
                   sessionOf(client).name, TextOf(body, size));
  if (const std::string doc = payloadOf(answer); !update && !doc.empty())
    client.PushSend(MakeRecord(TcpType::RoomContent, doc.data(), doc.size()));
}

// 90: load a note (97), 91: save one (98), the session's own in its room.
void CTcpChannelServer::onNote(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const bool save = body[-1] == static_cast<uint8_t>(TcpType::NoteSave);
  const std::string answer = adminRequest(client, save ? ControlType::NoteSave : ControlType::NoteRequest, 0,
                                          sessionOf(client).name, TextOf(body, size));
  if (const std::string doc = payloadOf(answer); !save && !doc.empty())
    client.PushSend(MakeRecord(TcpType::NoteLoad, doc.data(), doc.size()));
}

void CTcpChannelServer::onVote(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const uint8_t type = body[-1];
  const VoteEntry* entry = nullptr;
  for (const VoteEntry& e : kVotes)
    if (static_cast<uint8_t>(e.type) == type) entry = &e;
  if (!entry) return;
  const Session s = sessionOf(client);
  auto answers = std::make_shared<Answers>(client.Address());
  m_frame.ChannelVote(entry->code, s.name, s.roomId, TextOf(body, size), answers);
  for (const std::string& record : answers->records) {
    if (record.size() < kHead) continue;
    if (entry->type == TcpType::Ballot) {
      client.PushSend(MakeSignal(ballotAnswer(static_cast<uint8_t>(record[43]))));
      continue;
    }
    if (const std::string doc = payloadOf(record); !doc.empty())
      client.PushSend(MakeRecord(entry->type, doc.data(), doc.size()));
  }
}

// 88: the first UserEnterRoomMessage (room id, user name, type): "1"
// assigns the user to the room, "2" takes the assignment away, "0" only
// asks; then the room's users (sub-operations 18 and 17).
void CTcpChannelServer::onMembership(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  std::string roomID, userName, type;
  XmlRecordReader reader(TextOf(body, size));
  if (!reader.next("UserEnterRoomMessage")) return;
  reader.read({{"roomID", &roomID}, {"userName", &userName}, {"type", &type}});
  if (type != "0" && type != "1" && type != "2") return;
  const std::string name = sessionOf(client).name;
  if (type != "0") {
    ServerStore* store = m_frame.OpenStore();
    auto user = store ? store->ReadUser(CZqKernel_String::UTF82Ansi(userName)) : std::nullopt;
    if (!user || !user->found) return;
    ControlPacket head(ControlType::AdminMessage);
    head.p43 = 18;
    SetName(head.nameA, type == "1" ? roomID : "0");
    SetName(head.nameB, std::to_string(user->userId));
    if (AdminRequests* admin = m_frame.Admin())
      admin->Handle(ControlType::AdminMessage, adminSession(client),
                    std::string(reinterpret_cast<const char*>(&head), sizeof head));
  }
  const std::string doc =
      payloadOf(adminRequest(client, ControlType::AdminMessage, 17, roomID, std::string()));
  if (!doc.empty()) client.PushSend(MakeRecord(TcpType::Membership, doc.data(), doc.size()));
}
