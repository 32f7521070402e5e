// The upload into the room's share and the peer-to-peer send, over a fake
// connection and real files: the records in order with their sizes, 64-bit
// lengths (a sparse file past 2 GiB), the chunk size held within its
// bounds, cancel and stop between chunks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "FakeFileLink.h"
#include "client/files/FileRules.h"
#include "client/files/FileUpload.h"
#include "client/files/PeerFileSend.h"
#include "common/records/ControlTypes.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;
using Result = FileUpload::Result;

// Waits for the job's end (reported on its thread).
template <typename R>
class Ended {
 public:
  void Set(R r) {
    std::lock_guard<std::mutex> g(m_lock);
    m_result = r;
    m_cond.notify_all();
  }
  std::optional<R> Wait(std::chrono::milliseconds timeout = 60s) {
    std::unique_lock<std::mutex> g(m_lock);
    m_cond.wait_for(g, timeout, [&] { return m_result.has_value(); });
    return m_result;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cond;
  std::optional<R> m_result;
};

struct UploadProbe : FileUpload::Events {
  Ended<Result> ended;
  std::atomic<uint64_t> lastSent{0}, total{0};
  std::atomic<int> progressCalls{0};
  void UploadStarted(uint64_t t) override { total = t; }
  void UploadProgress(uint64_t sent, uint64_t t) override {
    EXPECT_LE(sent, t);
    lastSent = sent;
    ++progressCalls;
  }
  void UploadEnded(Result r) override { ended.Set(r); }
};

std::string makeFile(const std::filesystem::path& p, uint64_t size, bool sparse = false) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  if (sparse) {
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  } else {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
  }
  ::close(fd);
  return p.string();
}

FileUpload::Job job(const std::string& path, size_t chunk) { return {path, "f.bin", "Room1", chunk}; }

std::vector<size_t> dataSizes(const std::vector<SentRecord>& records) {
  std::vector<size_t> out;
  for (const SentRecord& r : records) out.push_back(r.dataSize);
  return out;
}

TEST(FileShareUpload, RecordsAndChunksByLength) {
  struct Case {
    const char* what;
    uint64_t length;
    size_t chunk;
    std::vector<size_t> sizes;  // data bytes of each record, the start first
  };
  const Case cases[] = {
      {"empty file: the start alone", 0, 1000, {0}},
      {"one chunk (L = C)", 1000, 1000, {0, 1000}},
      {"L = C + 1", 1001, 1000, {0, 1000, 1}},
      {"several", 3500, 1000, {0, 1000, 1000, 1000, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeFileLink channel;
    UploadProbe probe;
    FileUpload upload(channel, probe);
    const std::string path = makeFile(dir / "f.bin", c.length);
    ASSERT_TRUE(upload.Start(job(path, c.chunk)));
    ASSERT_EQ(probe.ended.Wait(), Result::Done);
    const auto records = channel.Records();
    EXPECT_EQ(dataSizes(records), c.sizes);
    uint64_t sum = 0;
    for (size_t i = 0; i < c.length; ++i) sum += static_cast<uint8_t>(i * 7 + 1);
    uint64_t sent = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].head.operation, static_cast<uint8_t>(FileOp::UploadChunk));
      EXPECT_EQ(records[i].head.state, i == 0 ? 0 : 1);
      EXPECT_EQ(GetName(records[i].head.fileName), "f.bin");
      EXPECT_EQ(GetName(records[i].head.roomName), "Room1");
      sent += records[i].dataSum;
    }
    EXPECT_EQ(sent, sum);
    EXPECT_EQ(probe.lastSent.load(), c.length);
  }
}

TEST(FileShareUpload, FilesPastTwoGibibytesKeepTheirLengthAndOffsets) {
  TempDir dir;
  const uint64_t length = (uint64_t{1} << 31) + 10;
  const std::string path = makeFile(dir / "big.bin", length, true);
  {
    // A mark in the last bytes: it must arrive at the very end.
    const int fd = ::open(path.c_str(), O_WRONLY);
    const uint8_t mark[3] = {0xA1, 0xB2, 0xC3};
    ASSERT_EQ(::pwrite(fd, mark, 3, static_cast<off_t>(length - 3)), 3);
    ::close(fd);
  }
  FakeFileLink channel;
  UploadProbe probe;
  FileUpload upload(channel, probe);
  ASSERT_TRUE(upload.Start(job(path, files::kMaxChunkBytes)));
  ASSERT_EQ(probe.ended.Wait(120s), Result::Done);
  const auto records = channel.Records();
  uint64_t total = 0;
  for (const SentRecord& r : records) total += r.dataSize;
  EXPECT_EQ(total, length);
  EXPECT_EQ(probe.total.load(), length);
  EXPECT_EQ(records.size(), 1 + (length + files::kMaxChunkBytes - 1) / files::kMaxChunkBytes);
  ASSERT_GE(records.back().tail.size(), 3u);
  const auto& tail = records.back().tail;
  EXPECT_EQ(std::vector<uint8_t>(tail.end() - 3, tail.end()), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
}

TEST(FileShareUpload, ChunkSizeFromTheBandwidthWithinBounds) {
  const std::pair<int64_t, size_t> cases[] = {{0, 1000},
                                              {-5, 1000},
                                              {1, 1000},
                                              {8, 1000},
                                              {80, 10000},
                                              {8000, 1'000'000},
                                              {1'000'000'000, 1'000'000}};
  for (auto [bandwidth, bytes] : cases) EXPECT_EQ(files::UploadChunkBytes(bandwidth), bytes) << bandwidth;
  // A bandwidth of 0 uploads at the smallest chunk: it ends.
  TempDir dir;
  FakeFileLink channel;
  UploadProbe probe;
  FileUpload upload(channel, probe);
  ASSERT_TRUE(upload.Start(job(makeFile(dir / "f.bin", 2500), files::UploadChunkBytes(0))));
  ASSERT_EQ(probe.ended.Wait(), Result::Done);
  EXPECT_EQ(dataSizes(channel.Records()), (std::vector<size_t>{0, 1000, 1000, 500}));
}

TEST(FileShareUpload, CancelBetweenChunksDeletesThePartialAfterTheLastChunk) {
  TempDir dir;
  FakeFileLink channel;
  UploadProbe probe;
  FileUpload upload(channel, probe);
  // Cancelled while the second chunk is being sent.
  channel.beforeSend = [&](size_t index) {
    if (index == 2) upload.Cancel();
    return true;
  };
  ASSERT_TRUE(upload.Start(job(makeFile(dir / "f.bin", 10000), 1000)));
  ASSERT_EQ(probe.ended.Wait(), Result::Cancelled);
  const auto records = channel.Records();
  ASSERT_EQ(records.size(), 4u) << "start, two chunks, the deletion";
  EXPECT_EQ(records[2].dataSize, 1000u);
  EXPECT_EQ(records[3].head.operation, static_cast<uint8_t>(FileOp::Delete));
  EXPECT_EQ(GetName(records[3].head.fileName), "f.bin");
  EXPECT_EQ(GetName(records[3].head.roomName), "Room1");
  EXPECT_EQ(records[3].dataSize, 0u);
}

TEST(FileShareUpload, StopEndsBeforeTheNextChunkAndSendsNothingMore) {
  TempDir dir;
  FakeFileLink channel;
  UploadProbe probe;
  FileUpload upload(channel, probe);
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, released = false;
  channel.beforeSend = [&](size_t index) {
    if (index != 3) return true;
    std::unique_lock<std::mutex> g(m);
    reached = true;
    cv.notify_all();
    cv.wait_for(g, 30s, [&] { return released; });
    return true;
  };
  ASSERT_TRUE(upload.Start(job(makeFile(dir / "f.bin", 10000), 1000)));
  {
    std::unique_lock<std::mutex> g(m);
    ASSERT_TRUE(cv.wait_for(g, 30s, [&] { return reached; }));
  }
  upload.RequestStop();
  {
    std::lock_guard<std::mutex> g(m);
    released = true;
    cv.notify_all();
  }
  upload.Stop();
  EXPECT_FALSE(upload.Running());
  EXPECT_EQ(probe.ended.Wait(1s), Result::Stopped);
  EXPECT_EQ(channel.Records().size(), 4u) << "the chunk under way, nothing after it";
}

TEST(FileShareUpload, FailuresEndTheUpload) {
  TempDir dir;
  {
    FakeFileLink channel;
    UploadProbe probe;
    FileUpload upload(channel, probe);
    ASSERT_TRUE(upload.Start(job((dir / "missing").string(), 1000)));
    EXPECT_EQ(probe.ended.Wait(), Result::NotOpened);
    EXPECT_TRUE(channel.Records().empty());
  }
  {
    FakeFileLink channel;
    channel.exists = false;
    UploadProbe probe;
    FileUpload upload(channel, probe);
    ASSERT_TRUE(upload.Start(job(makeFile(dir / "a", 10), 1000)));
    EXPECT_EQ(probe.ended.Wait(), Result::NoChannel);
    EXPECT_TRUE(channel.Records().empty());
  }
  {
    FakeFileLink channel;
    channel.beforeSend = [](size_t index) { return index < 2; };
    UploadProbe probe;
    FileUpload upload(channel, probe);
    ASSERT_TRUE(upload.Start(job(makeFile(dir / "b", 5000), 1000)));
    EXPECT_EQ(probe.ended.Wait(), Result::ChannelLost);
    EXPECT_EQ(channel.Records().size(), 2u);
  }
}

struct PeerProbe : PeerFileSend::Events {
  Ended<PeerFileSend::Result> ended;
  void PeerSendEnded(PeerFileSend::Result r) override { ended.Set(r); }
};

TEST(FileSharePeerSend, HeadWithTheLengthThenChunksThenTheClose) {
  struct Case {
    const char* what;
    uint64_t length;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"empty file: the head alone", 0, {0}},
      {"130,000 bytes in one chunk", 130'000, {0, 130'000}},
      {"130,001 bytes in two", 130'001, {0, 130'000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeFileLink peer;
    PeerProbe probe;
    PeerFileSend send(peer, probe);
    ASSERT_TRUE(send.Start({makeFile(dir / "p.bin", c.length), "p.bin", 0ms}));
    ASSERT_EQ(probe.ended.Wait(), PeerFileSend::Result::Done);
    const auto records = peer.Records();
    EXPECT_EQ(dataSizes(records), c.sizes);
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].head.operation, static_cast<uint8_t>(FileOp::P2pData));
      EXPECT_EQ(records[i].head.state, i == 0 ? 0 : 1);
      EXPECT_EQ(records[i].head.fileSize, c.length);
      EXPECT_EQ(GetName(records[i].head.fileName), "p.bin");
    }
    EXPECT_EQ(peer.Closes(), 1);
  }
}

TEST(FileSharePeerSend, CancelStopsBeforeTheNextChunkAndClosesTheConnection) {
  TempDir dir;
  FakeFileLink peer;
  PeerProbe probe;
  PeerFileSend send(peer, probe);
  peer.beforeSend = [&](size_t index) {
    if (index == 1) send.Cancel();
    return true;
  };
  ASSERT_TRUE(send.Start({makeFile(dir / "p.bin", 500'000), "p.bin", 60s}));
  ASSERT_EQ(probe.ended.Wait(5s), PeerFileSend::Result::Cancelled);
  EXPECT_EQ(dataSizes(peer.Records()), (std::vector<size_t>{0, 130'000}));
  EXPECT_EQ(peer.Closes(), 1);
}

TEST(FileSharePeerSend, AStopCutsTheWaitBeforeTheClose) {
  TempDir dir;
  FakeFileLink peer;
  PeerProbe probe;
  PeerFileSend send(peer, probe);
  ASSERT_TRUE(send.Start({makeFile(dir / "p.bin", 10), "p.bin", 600s}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return peer.Records().size() == 2; }, 10s, 5ms));
  send.Stop();  // would wait ten minutes without the stop
  EXPECT_EQ(probe.ended.Wait(1s), PeerFileSend::Result::Done);
  EXPECT_EQ(peer.Closes(), 1);
}

}  // namespace
