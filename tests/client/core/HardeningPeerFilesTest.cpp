// A hostile member against the receiving side of peer-to-peer files: a core
// logged in as alice offers files to bob, a real tandora-probe, through a
// real DIZ, and then sends what it likes over the peer connection. Bob
// writes only the file of an offer he accepted, whole, under its own name
// or a free one beside a file that is there; a refused offer, an offer
// left unanswered and a peer that breaks the offer are cut off, and nothing
// they sent stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "client/core/CoreHarness.h"
#include "client/core/DizFixture.h"
#include "common/records/ProtocolRecords.h"
#include "support/TestSupport.h"

using namespace coretest;
using testclient::TestRoom;
using testclient::TestUser;
using testsupport::readFile;
using testsupport::waitUntil;
using testsupport::writeFile;

namespace {

namespace fs = std::filesystem;

class HardeningPeerFilesEndToEnd : public DizFixture {
 protected:
  void SetUp() override {
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = "Room1";
    StartDiz({{"alice", "a1"}, {"bob", "b1"}}, rooms);
  }
};

struct Piece {
  std::string name;
  uint8_t state;  // 0 head, 1 chunk
  uint64_t size;  // the head's length
  std::string data;
};

Blob PeerRecord(const Piece& p) {
  FilePacket f(FileOp::P2pData);
  SetNameUtf8(f.fileName, p.name);
  f.state = p.state;
  f.fileSize = p.size;
  return WithPayload(f, {reinterpret_cast<const uint8_t*>(p.data.data()), p.data.size()});
}

std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = readFile(e.path());
  return out;
}

TEST_F(HardeningPeerFilesEndToEnd, AHostilePeerWritesOnlyTheAcceptedFileWhole) {
  testsupport::TempDir save;
  writeFile(save / "d.txt", "mine");
  Probe bob(dir.path(), {"--user", "bob", "--password", "b1", "--room", "1", "--answer", "later",
                         "--save-folder", save.path().string(), "--question-wait", "8000"});
  ASSERT_TRUE(bob.Started());
  ASSERT_TRUE(bob.WaitOutput("step 3")) << bob.Out() << bob.Err();
  // The DIZ introduces the two only once it knows bob's video connection.
  ASSERT_TRUE(WaitLogged("注册bob视频"));
  auto alice = Join("alice", "a1");

  enum Answer { kYes, kNo, kNone };
  struct Case {
    const char* what;
    const char* offered;
    Answer answer;
    std::vector<Piece> pieces;
    const char* outcome;  // bob's line once it is over; "" for none
  };
  // After one accepted transfer, a refused offer still writes nothing.
  const Case cases[] = {
      {"a file that is there is kept",
       "d.txt",
       kYes,
       {{"d.txt", 0, 5, ""}, {"d.txt", 1, 5, "hello"}},
       nullptr},
      {"a refused offer receives nothing", "a.txt", kNo, {{"a.txt", 0, 2, ""}, {"a.txt", 1, 2, "ab"}}, ""},
      {"an accepted offer with other names",
       "b.txt",
       kYes,
       {{"b.txt", 0, 4, ""}, {"b.txt", 1, 4, "ab"}, {"evil.txt", 0, 3, ""}, {"evil.txt", 1, 3, "xyz"}},
       "system 文件接收失败：b.txt  文件名不是对方提供的"},
      {"more bytes than the head announced",
       "c.txt",
       kYes,
       {{"c.txt", 0, 2, ""}, {"c.txt", 1, 2, "abc"}},
       "system 文件接收失败：c.txt  数据超过文件长度"},
      // Last: the probe answers its questions in order.
      {"an offer left unanswered lapses unread",
       "e.txt",
       kNone,
       {{"e.txt", 0, 2, ""}, {"e.txt", 1, 2, "ab"}},
       ""},
  };
  const std::string kept = (save.path() / "d (1).txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilePacket request(FileOp::P2pRequest);
    SetNameUtf8(request.fileName, c.offered);
    SetNameUtf8(request.roomName, "bob");
    std::memcpy(request.localAddress, "127.0.0.1", 9);
    ASSERT_TRUE(alice->core().SendRecord(ConferenceCore::Link::Video, Bytes(request)));
    ASSERT_TRUE(bob.WaitOutput(std::string("ask 是否同意接收") + c.offered)) << bob.Out();
    if (c.answer == kNone) {
      ASSERT_TRUE(waitUntil([&] { return alice->core().SendPeerMessage(PeerRecord(c.pieces[0])); }, 10s))
          << "the peer connection did not come up";
    } else {
      bob.Write(c.answer == kYes ? "answer yes\n" : "answer no\n");
      auto answer = alice->handlers.file.Wait([](const Delivered& d) { return d.from == FileChannel::Peer; });
      ASSERT_TRUE(answer) << "the peer connection did not come up";
      EXPECT_EQ(At(answer->bytes, 316), c.answer == kYes ? 1 : 0);
    }
    // What a hostile peer sends whatever the answer.
    for (const Piece& p : c.pieces) alice->core().SendPeerMessage(PeerRecord(p));
    if (!c.outcome) {
      ASSERT_TRUE(bob.WaitOutput("system 文件已接收：d.txt  保存到：" + kept)) << bob.Out();
      continue;
    }
    // Bob closes the connection: alice's sends fail.
    if (c.answer == kNone) {
      // Polled without sending: bob reads nothing, so sends would block.
      EXPECT_TRUE(waitUntil([&] { return !alice->core().HasLink(ConferenceCore::Link::Peer); }, 30s));
    } else {
      EXPECT_TRUE(waitUntil([&] { return !alice->core().SendPeerMessage(PeerRecord(c.pieces[0])); }, 10s));
    }
    if (*c.outcome) {
      EXPECT_TRUE(bob.WaitOutput(c.outcome)) << bob.Out();
    }
  }
  // Only the accepted file, whole, beside the one that was there; nothing
  // of the others, no temporary file.
  const std::map<std::string, std::string> expected = {{"d.txt", "mine"}, {"d (1).txt", "hello"}};
  EXPECT_EQ(Contents(save.path()), expected);
  bob.Write("quit\n");
  EXPECT_EQ(bob.WaitExit(10s), 0);
}

}  // namespace
