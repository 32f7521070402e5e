// The shared files of rooms on a frame over a real database file: the list
// of the sender's room folder, offers kept per recipient, their notices
// resent when he registers, deleted when the file is gone; names that
// leave the folder refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "common/util/CIniFile.h"
#include "diz/conference/CMainFrame.h"
#include "diz/store/CServerDatabaseStore.h"
#include "support/FakePeer.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
namespace fs = std::filesystem;

namespace {

using Peer = testclient::FakePeer;

class SharedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestRoom a, b;
    a.roomId = 1;
    a.name = "RoomA";
    b.roomId = 2;
    b.name = "RoomB";
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1"}, {"bob", "b1"}}, {a, b}, &error))
        << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    settings = std::make_unique<ServerSettings>((dir / "DIZ.ini").string());
    auto database = std::make_shared<CServerDatabase>(dir.path().string(), [](const std::string&) {});
    ASSERT_TRUE(database->ApplySettings(settings->Ini()));
    log.SetEcho(false);
    log.SetFileName((dir / "DIZ_log.txt").string());
    CMainFrame::Parts parts;
    parts.store = std::make_unique<CServerDatabaseStore>(database);
    parts.shareSender = [this](const std::string& user, const void* record, size_t length) {
      std::lock_guard lock(m_lock);
      if (!online.count(user)) return false;
      notices[user].push_back(GetName(static_cast<const FilePacket*>(record)->fileName));
      EXPECT_EQ(length, sizeof(FilePacket));
      return true;
    };
    CMainFrame::Options options;
    options.shareRoot = dir.path().string();
    frame = std::make_unique<CMainFrame>(*settings, log, std::move(parts), options);
    ASSERT_TRUE(frame->OpenDatabase());
  }

  void send(const std::shared_ptr<Peer>& peer, const void* record, size_t size) {
    frame->OnControlPacket(peer, static_cast<const uint8_t*>(record), size);
  }
  // Login, admission and registration; the permanent connection.
  std::shared_ptr<Peer> member(const std::string& name, const std::string& pw, const std::string& room) {
    auto login = std::make_shared<Peer>();
    ControlPacket p(ControlType::LoginRequest);
    SetName(p.nameA, name);
    SetName(p.nameB, pw);
    send(login, &p, sizeof p);
    std::string token;
    for (auto& r : login->Take())
      if (r[1] == 56) token = GetSessionToken(*reinterpret_cast<const ControlPacketEx*>(r.data()));
    ControlTextPacket join = MakeRoomJoin(room);
    send(login, &join, sizeof join);
    auto control = std::make_shared<Peer>();
    send(control, &join, sizeof join);
    ControlTextPacket reg = MakeControlRegister(name, token);
    send(control, &reg, sizeof reg);
    frame->OnControlConnectionEnded(login);
    return control;
  }
  std::vector<std::string> noticesOf(const std::string& user) {
    std::lock_guard lock(m_lock);
    return std::exchange(notices[user], {});
  }
  // The list as (state, name, size) entries.
  std::vector<std::tuple<int, std::string, uint64_t>> list(const std::string& folder,
                                                           const std::string& user) {
    auto peer = std::make_shared<Peer>();
    frame->SendSharedFileList(folder, peer, user);
    std::vector<std::tuple<int, std::string, uint64_t>> out;
    for (auto& r : peer->Take()) {
      EXPECT_EQ(r.size(), sizeof(FilePacket));
      auto& p = *reinterpret_cast<const FilePacket*>(r.data());
      EXPECT_EQ(p.operation, static_cast<uint8_t>(FileOp::List));
      std::string name(p.fileName, ::strnlen(p.fileName, 100));
      out.emplace_back(p.state, name, p.fileSize);
      if (p.state == FileState::ListEntry) {
        EXPECT_NE(std::string(p.text), "");
      }
    }
    return out;
  }

  testsupport::TempDir dir;
  std::unique_ptr<ServerSettings> settings;
  CLogFile log;
  std::unique_ptr<CMainFrame> frame;
  std::mutex m_lock;
  std::set<std::string> online;
  std::map<std::string, std::vector<std::string>> notices;
};

TEST(SharedFileNames, OnlyPlainNamesPass) {
  for (const char* ok : {"a.txt", "报告.doc", "x", "a.b.c"})
    EXPECT_TRUE(CMainFrame::IsPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", ".hidden", "../x", "a/b", "a\\b", "c:x", "a..b", "x/.."})
    EXPECT_FALSE(CMainFrame::IsPlainFileName(bad)) << bad;
}

TEST_F(SharedFilesTest, ListOnlyTheSendersRoomFolder) {
  auto alice = member("alice", "a1", "1");
  const fs::path folder = dir / "RoomA";
  fs::create_directory(folder);
  testsupport::writeFile(folder / "a.txt", "hello");
  testsupport::writeFile(folder / ".hidden", "abc");
  testsupport::writeFile(folder / "empty", "");
  const std::string longName(120, 'n');
  testsupport::writeFile(folder / longName, "12");
  fs::create_directory(folder / "sub");

  auto entries = list("RoomA", "alice");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.front(), std::make_tuple(0, std::string(), uint64_t{0}));
  EXPECT_EQ(entries.back(), std::make_tuple(2, std::string(), uint64_t{0}));
  std::map<std::string, uint64_t> listed;
  for (size_t i = 1; i + 1 < entries.size(); ++i) listed[std::get<1>(entries[i])] = std::get<2>(entries[i]);
  EXPECT_EQ(listed, (std::map<std::string, uint64_t>{{"a.txt", 5}, {std::string(99, 'n'), 2}}));

  // Another room, or a folder text that leaves the share root: start and end only, nothing made.
  const std::vector<std::tuple<int, std::string, uint64_t>> empty = {{0, "", 0}, {2, "", 0}};
  for (const char* bad : {"RoomB", "..", "../RoomA", "RoomA/sub", ".RoomA", ""})
    EXPECT_EQ(list(bad, "alice"), empty) << bad;
  EXPECT_EQ(list("RoomA", "nobody"), empty);
  EXPECT_FALSE(fs::exists(dir / "RoomB"));
  fs::remove_all(folder);
  EXPECT_EQ(list("RoomA", "alice"), empty);  // a missing folder of the own room is made
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(SharedFilesTest, OffersAreResentOnRegistrationUntilDownloadedOrGone) {
  const fs::path folder = dir / "RoomA";
  fs::create_directory(folder);
  testsupport::writeFile(folder / "a.txt", "hello");
  testsupport::writeFile(folder / "b.txt", "world");

  // Offered while bob is away: the notice waits; the same offer twice is one.
  frame->AddFileShare("1", "bob", "a.txt");
  frame->AddFileShare("1", "bob", "a.txt");
  frame->AddFileShare("1", "bob", "b.txt");
  frame->AddFileShare("1", "bob", "../DIZ.ini");  // refused
  frame->AddFileShare("2", "bob", "other-room.txt");
  frame->SendFileDownloadNotice("bob", "a.txt", "1");
  EXPECT_TRUE(noticesOf("bob").empty());

  {
    std::lock_guard lock(m_lock);
    online.insert("bob");
  }
  auto bob = member("bob", "b1", "1");
  EXPECT_EQ(noticesOf("bob"), (std::vector<std::string>{"a.txt", "b.txt"}));

  // Downloaded: that offer ends. Removed from the folder: its offer is deleted at the next resend.
  frame->DeleteFileShare("1", "bob", "a.txt");
  fs::remove(folder / "b.txt");
  frame->ResendPendingFileNotices("bob");
  EXPECT_TRUE(noticesOf("bob").empty());
  testsupport::writeFile(folder / "b.txt", "again");
  frame->ResendPendingFileNotices("bob");
  EXPECT_TRUE(noticesOf("bob").empty());

  const std::string log = testsupport::readFile(dir / "DIZ_log.txt");
  EXPECT_NE(log.find("bob"), std::string::npos);
}

}  // namespace
