// Files through a real DIZ in the test's network namespace: a 256 MB file
// uploaded by one core, listed, downloaded by another (equal SHA-256, no
// ".part" left); a cancelled upload leaves nothing on the server; a
// member's deletion is refused, the chairman's done; a download cut short
// leaves only its ".part"; peer to peer, 256 MB with equal hashes to a real
// tandora-probe, a refusal and a cancel (what arrived stays as ".part").
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "FakeFileLink.h"
#include "client/core/CoreHarness.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingDispatcher.h"
#include "client/files/CoreFileChannels.h"
#include "client/files/FileRules.h"
#include "client/files/FileUpload.h"
#include "client/files/PeerFileSend.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

using namespace coretest;
using testclient::TestRoom;
using testclient::TestUser;
using testsupport::waitUntil;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint64_t kBig = 256ull << 20;

std::string sha256(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char md[32];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  std::string hex;
  char b[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02x", md[i]);
    hex += b;
  }
  return hex;
}

void randomFile(const fs::path& p, uint64_t size, uint32_t seed) {
  std::ofstream out(p, std::ios::binary);
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> block(1 << 17);
  for (uint64_t done = 0; done < size;) {
    for (auto& w : block) w = rng();
    const uint64_t n = std::min<uint64_t>(size - done, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
  out.close();
  ASSERT_TRUE(out.good()) << "could not write " << p << " (is the disk full?)";
}

struct Ended : FileUpload::Events, PeerFileSend::Events {
  std::mutex m;
  std::condition_variable cv;
  std::optional<int> result;
  void set(int r) {
    std::lock_guard<std::mutex> g(m);
    result = r;
    cv.notify_all();
  }
  void UploadEnded(FileUpload::Result r) override { set(static_cast<int>(r)); }
  void PeerSendEnded(PeerFileSend::Result r) override { set(static_cast<int>(r)); }
  std::optional<int> wait(std::chrono::milliseconds t) {
    std::unique_lock<std::mutex> g(m);
    cv.wait_for(g, t, [&] { return result.has_value(); });
    return result;
  }
};

// A connection that cancels its job at record `at`.
struct CancellingChannel : FileLink {
  FileLink& inner;
  size_t at;
  std::function<void()> cancel;
  size_t sent = 0;
  CancellingChannel(FileLink& i, size_t a) : inner(i), at(a) {}
  bool Exists() const override { return inner.Exists(); }
  bool Send(std::span<const uint8_t> r, std::stop_token stop) override {
    if (sent++ == at && cancel) cancel();
    return inner.Send(r, stop);
  }
  void Close() override { inner.Close(); }
};

class FileShareServer : public DizFixture {
 protected:
  void SetUp() override {
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = "Room1";
    StartDiz({{"alice", "a1", 1}, {"bob", "b1"}}, rooms);
  }
  // A core in Room1 whose records go to its dispatcher.
  std::unique_ptr<CoreHarness> Member(const std::string& name, const std::string& password, int role) {
    ConferenceSettings s = DizSettings(name, "", 1);
    s.roomName = "Room1";
    return Join(name, password, &s, role, true);
  }
  FileUpload::Job job(const fs::path& p, const std::string& name) {
    return {p.string(), name, "Room1", files::UploadChunkBytes(8000)};
  }
  static void requestList(CoreHarness& h) {
    FilePacket list(FileOp::List);
    SetName(list.roomName, "Room1");
    h.core().SendRecord(ConferenceCore::Link::File, Bytes(list));
  }
  // The listed size of `name` once the list that follows this request is complete.
  static std::optional<uint64_t> listed(CoreHarness& h, const std::string& name) {
    const size_t ends = h.effects.lines.CountPrefix("files 1");
    requestList(h);
    if (!waitUntil([&] { return h.effects.lines.CountPrefix("files 1") > ends; }, 10s)) return std::nullopt;
    for (const SharedFileEntry& e : h.core().State().SharedFiles())
      if (e.name == name) return e.size;
    return std::nullopt;
  }
  fs::path shared(const std::string& name) { return dir.path() / "Room1" / name; }
  static void sendDelete(CoreHarness& h, const std::string& name) {
    FilePacket del(FileOp::Delete);
    SetName(del.fileName, name);
    SetName(del.roomName, "Room1");
    h.core().SendRecord(ConferenceCore::Link::File, Bytes(del));
  }
};

TEST_F(FileShareServer, A256MegabyteFileUpListedAndDownWhole) {
  auto alice = Member("alice", "a1", 1);
  auto bob = Member("bob", "b1", 0);
  alice->handlers.keepFileRecords = false;
  bob->handlers.keepFileRecords = false;
  testsupport::TempDir local, save;
  ASSERT_NO_FATAL_FAILURE(randomFile(local / "big.bin", kBig, 7));
  CoreShareChannel channel(alice->core());
  Ended ended;
  FileUpload upload(channel, ended);
  ASSERT_TRUE(upload.Start(job(local / "big.bin", "big.bin")));
  ASSERT_EQ(ended.wait(300s), static_cast<int>(FileUpload::Result::Done));
  ASSERT_TRUE(waitUntil([&] { return listed(*alice, "big.bin") == kBig; }, 120s, 200ms));
  EXPECT_EQ(sha256(shared("big.bin")), sha256(local / "big.bin"));
  bob->core().State().SetDownloadFolder(save.path().string());
  bob->OnWindow([&] { bob->core().Dispatcher().QueueDownload("big.bin"); });
  ASSERT_TRUE(bob->effects.lines.Wait("system 文件已下载：big.bin  保存到：" + save.path().string(), 300s));
  EXPECT_EQ(sha256(save / "big.bin"), sha256(local / "big.bin"));
  EXPECT_FALSE(fs::exists(save / "big.bin.part"));
  EXPECT_EQ(std::distance(fs::directory_iterator(save.path()), fs::directory_iterator()), 1);
}

TEST_F(FileShareServer, CancelledUploadLeavesNothingAndDeletionIsTheChairmans) {
  auto alice = Member("alice", "a1", 1);
  auto bob = Member("bob", "b1", 0);
  testsupport::TempDir local;
  ASSERT_NO_FATAL_FAILURE(randomFile(local / "part.bin", 20 << 20, 3));
  {
    CoreShareChannel core(bob->core());
    CancellingChannel channel(core, 6);
    Ended ended;
    FileUpload upload(channel, ended);
    channel.cancel = [&] { upload.Cancel(); };
    ASSERT_TRUE(upload.Start(job(local / "part.bin", "part.bin")));
    ASSERT_EQ(ended.wait(120s), static_cast<int>(FileUpload::Result::Cancelled));
  }
  // The deletion follows the last chunk on bob's connection: once a list
  // asked after it has come, the file is gone.
  EXPECT_FALSE(listed(*bob, "part.bin"));
  EXPECT_FALSE(fs::exists(shared("part.bin")));

  // A member deletes no one else's file; the chairman does.
  testsupport::writeFile(local / "keep.txt", "keep me");
  {
    CoreShareChannel channel(alice->core());
    Ended ended;
    FileUpload upload(channel, ended);
    ASSERT_TRUE(upload.Start(job(local / "keep.txt", "keep.txt")));
    ASSERT_EQ(ended.wait(60s), static_cast<int>(FileUpload::Result::Done));
  }
  ASSERT_TRUE(waitUntil([&] { return listed(*alice, "keep.txt") == 7u; }, 20s, 100ms));
  sendDelete(*bob, "keep.txt");
  EXPECT_TRUE(WaitLogged("拒绝删除共享文件：bob 不是主席"));
  EXPECT_EQ(listed(*bob, "keep.txt"), 7u);
  sendDelete(*alice, "keep.txt");
  EXPECT_FALSE(listed(*alice, "keep.txt"));
  EXPECT_FALSE(fs::exists(shared("keep.txt")));
}

TEST_F(FileShareServer, ADownloadCutShortLeavesOnlyItsPartialFile) {
  auto alice = Member("alice", "a1", 1);
  testsupport::TempDir local, save;
  ASSERT_NO_FATAL_FAILURE(randomFile(local / "cut.bin", 64 << 20, 5));
  {
    CoreShareChannel channel(alice->core());
    Ended ended;
    FileUpload upload(channel, ended);
    ASSERT_TRUE(upload.Start(job(local / "cut.bin", "cut.bin")));
    ASSERT_EQ(ended.wait(120s), static_cast<int>(FileUpload::Result::Done));
  }
  ASSERT_TRUE(waitUntil([&] { return listed(*alice, "cut.bin") == (64u << 20); }, 60s, 200ms));
  auto bob = Member("bob", "b1", 0);
  bob->handlers.keepFileRecords = false;
  bob->core().State().SetDownloadFolder(save.path().string());
  bob->OnWindow([&] { bob->core().Dispatcher().QueueDownload("cut.bin"); });
  ASSERT_TRUE(bob->effects.lines.WaitPrefix("files 3 ", 60s));
  bob.reset();  // the client goes midway
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(save.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"cut.bin.part"});
  EXPECT_LT(fs::file_size(save / "cut.bin.part"), 64u << 20);
}

class FileSharePeerServer : public FileShareServer {
 protected:
  // Alice asks to send `name` to the probe bob; true once bob's answer came.
  bool request(CoreHarness& alice, Probe& bob, const std::string& name, bool yes) {
    FilePacket request(FileOp::P2pRequest);
    SetNameUtf8(request.fileName, name);
    SetNameUtf8(request.roomName, "bob");
    std::memcpy(request.localAddress, "127.0.0.1", 9);
    if (!alice.core().SendRecord(ConferenceCore::Link::Video, Bytes(request))) return false;
    if (!bob.WaitOutput("ask 是否同意接收" + name, 60s)) return false;
    bob.Write(yes ? "answer yes\n" : "answer no\n");
    auto answer =
        alice.handlers.file.Wait([](const Delivered& d) { return d.from == FileChannel::Peer; }, 60s);
    return answer && At(answer->bytes, 316) == (yes ? 1 : 0);
  }
};

TEST_F(FileSharePeerServer, TwoHundredFiftySixMegabytesARefusalAndACancel) {
  testsupport::TempDir local, save;
  Probe bob(dir.path(), {"--user", "bob", "--password", "b1", "--room", "1", "--answer", "later",
                         "--save-folder", save.path().string(), "--question-wait", "60000"});
  ASSERT_TRUE(bob.Started());
  ASSERT_TRUE(bob.WaitOutput("step 3", 60s)) << bob.Out() << bob.Err();
  ASSERT_TRUE(WaitLogged("注册bob视频", 30s));
  auto alice = Member("alice", "a1", 1);
  CorePeerChannel peer(alice->core());

  ASSERT_NO_FATAL_FAILURE(randomFile(local / "p2p.bin", kBig, 11));
  ASSERT_TRUE(request(*alice, bob, "p2p.bin", true));
  {
    Ended ended;
    PeerFileSend send(peer, ended);
    ASSERT_TRUE(send.Start({(local / "p2p.bin").string(), "p2p.bin", PeerFileSend::kCloseDelay}));
    ASSERT_EQ(ended.wait(300s), static_cast<int>(PeerFileSend::Result::Done));
  }
  ASSERT_TRUE(bob.WaitOutput("system 文件已接收：p2p.bin", 60s)) << bob.Out();
  EXPECT_EQ(sha256(save / "p2p.bin"), sha256(local / "p2p.bin"));
  EXPECT_FALSE(fs::exists(save / "p2p.bin.part"));
  // Half a gigabyte less on the disk for the tests beside this one.
  fs::remove(save / "p2p.bin");
  fs::remove(local / "p2p.bin");

  // Refused: nothing is written.
  testsupport::writeFile(local / "no.txt", "no");
  ASSERT_TRUE(request(*alice, bob, "no.txt", false));
  EXPECT_FALSE(fs::exists(save / "no.txt"));
  EXPECT_FALSE(fs::exists(save / "no.txt.part"));

  // Cancelled after a few chunks: bob keeps what arrived as ".part".
  ASSERT_NO_FATAL_FAILURE(randomFile(local / "half.bin", 20 << 20, 13));
  ASSERT_TRUE(request(*alice, bob, "half.bin", true));
  {
    CancellingChannel channel(peer, 5);
    Ended ended;
    PeerFileSend send(channel, ended);
    channel.cancel = [&] { send.Cancel(); };
    ASSERT_TRUE(send.Start({(local / "half.bin").string(), "half.bin", PeerFileSend::kCloseDelay}));
    ASSERT_EQ(ended.wait(60s), static_cast<int>(PeerFileSend::Result::Cancelled));
  }
  ASSERT_TRUE(bob.WaitOutput("system 文件接收失败：half.bin  传输没有完成", 30s)) << bob.Out();
  EXPECT_FALSE(fs::exists(save / "half.bin"));
  ASSERT_TRUE(fs::exists(save / "half.bin.part"));
  // Whole chunks, as many as came before the connection closed.
  const uintmax_t kept = fs::file_size(save / "half.bin.part");
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 5u * PeerFileSend::kChunkBytes);
  EXPECT_EQ(kept % PeerFileSend::kChunkBytes, 0u);
}

}  // namespace
