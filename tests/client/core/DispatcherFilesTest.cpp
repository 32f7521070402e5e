// The media and file handlers: file records told by their operation whatever
// their names start with, names that would leave the chosen folder refused,
// page images per sender with their bound, downloads (start, data, the end,
// a missing file, a folder that cannot be written) and peer-to-peer data,
// the shared list's size texts, video data to the windows that show its
// publisher, and the minimum length of each media kind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "client/core/MeetingFixture.h"
#include "support/TestSupport.h"

using namespace coretest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::waitUntil;
using testsupport::writeFile;

namespace {

Blob FileRecord(FileOp op, const std::string& name, uint8_t state = 1, uint64_t size = 0) {
  FilePacket f(op);
  SetNameUtf8(f.fileName, name);
  f.state = state;
  f.fileSize = size;
  return scripted::Image(f);
}

Blob Download(const std::string& name, uint8_t state, uint64_t total, const std::string& data = {}) {
  FileDownloadPacket d(FileOp::Download);
  SetNameUtf8(d.file.fileName, name);
  d.file.state = state;
  d.file.fileSize = total;
  return WithPayload(d, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
}

Blob PeerData(const std::string& name, uint8_t state, const std::string& data = {}) {
  FilePacket f(FileOp::P2pData);
  SetNameUtf8(f.fileName, name);
  f.state = state;
  return WithPayload(f, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
}

// A media record of `kind` with `op`, the name at 8 and `size` bytes in all.
Blob Media(MediaKind kind, uint8_t op, const std::string& name, size_t size) {
  ControlPacket head;
  head.operation = op;
  head.type = static_cast<uint8_t>(kind);
  SetName(head.nameA, name);
  // Past the 40-byte media head of a short record, and past the whole
  // head of a longer one, the bytes are 0x5A.
  Blob b(size, 0x5A);
  std::memcpy(b.data(), &head, size < sizeof head ? std::min(size, sizeof(MediaHeader)) : sizeof head);
  return b;
}

class Files : public MeetingFixture {
 protected:
  void SetUp() override {
    MeetingFixture::SetUp();
    State().SetDownloadFolder(folder.path().string());
  }
  // The download requests the core sent on the file connection.
  std::vector<std::string> Requested() {
    std::vector<std::string> names;
    for (const Blob& r : Sent(Port::Screen))
      if (r.size() == sizeof(FileDownloadPacket) && r[0] == static_cast<uint8_t>(FileOp::Download))
        names.push_back(Name(r, 1));
    return names;
  }
  TempDir folder;
};

// File names that begin with the byte of a media kind are still files.
TEST_F(Files, NamesThatLookLikeMediaKindsAreFiles) {
  h.core().State().SetCameraOn(true);
  for (const char* name : {"Excel.xlsx", "Contract.doc", ",x", "%x", "#x", "Gantt.mpp"}) {
    SCOPED_TRACE(name);
    FeedFile(FileRecord(FileOp::List, name, FileState::ListEntry, 2048));
    FeedFile(FileRecord(FileOp::Offer, name), FileChannel::File);
    Dispatcher().HandleVideoMessage(FileRecord(FileOp::P2pAnswerToTarget, name).data(), sizeof(FilePacket));
  }
  std::vector<std::string> listed;
  for (const auto& f : State().SharedFiles()) listed.push_back(f.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Excel.xlsx", "Contract.doc", ",x", "%x", "#x", "Gantt.mpp"}));
  EXPECT_TRUE(h.effects.lines.Wait("files 5 Contract.doc"));
  // Not a scroll, a whole whiteboard, its request or a camera notice.
  EXPECT_TRUE(sinks.lines.All().empty());
  EXPECT_TRUE(State().CameraOn());
  EXPECT_TRUE(Sent(Port::Screen).empty());
}

TEST_F(Files, SharedListSizesInDecimalUnitsAndMoviesOnly) {
  struct Case {
    uint64_t size;
    const char* text;
  };
  FeedFile(FileRecord(FileOp::List, "", FileState::ListStart));
  for (const Case c : {Case{999'999, "1000.00KB"}, Case{1'000'000, "1.00MB"}, Case{1500, "1.50KB"}})
    FeedFile(FileRecord(FileOp::List, "f" + std::to_string(c.size), FileState::ListEntry, c.size));
  const auto list = State().SharedFiles();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].sizeText, "1000.00KB");
  EXPECT_EQ(list[1].sizeText, "1.00MB");
  EXPECT_EQ(list[2].sizeText, "1.50KB");
  FeedFile(FileRecord(FileOp::List, "", FileState::ListEnd));
  EXPECT_TRUE(h.effects.lines.Has("files 1 "));
  State().SetSharedFilesMoviesOnly(true);
  FeedFile(FileRecord(FileOp::List, "", FileState::ListStart));
  for (const char* name : {"a.MP4", "b.doc", "c.mp4"})
    FeedFile(FileRecord(FileOp::List, name, FileState::ListEntry));
  ASSERT_EQ(State().SharedFiles().size(), 2u);
}

// Peer-to-peer data is the peer thread's own (PeerReceipt, which takes only
// an accepted offer's file): reaching the dispatcher, on any connection, it
// writes nothing.
TEST_F(Files, PeerDataAtTheDispatcherWritesNothing) {
  for (FileChannel from : {FileChannel::Peer, FileChannel::File, FileChannel::Screen}) {
    FeedFile(PeerData("ok.txt", 0), from);
    FeedFile(PeerData("ok.txt", 1, "x"), from);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(Files, DownloadStartsTruncatesAppendsAndMovesOn) {
  writeFile(folder / "a.txt", "old contents to be replaced");
  OnWindow([&] {
    Dispatcher().QueueDownload("a.txt");
    Dispatcher().QueueDownload("b.txt");
  });
  EXPECT_EQ(Requested(), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(h.effects.lines.Has("system 正在下载文件：a.txt"));
  FeedFile(Download("a.txt", FileState::DownloadStart, 0));
  EXPECT_EQ(readFile(folder / "a.txt.part"), "") << "phase 0 starts the partial file";
  FeedFile(Download("a.txt", FileState::DownloadData, 10, "01234"));
  EXPECT_TRUE(h.effects.lines.Has("files 3 50%"));
  // Until the announced size has come the complete name keeps what it held.
  EXPECT_EQ(readFile(folder / "a.txt"), "old contents to be replaced");
  EXPECT_EQ(readFile(folder / "a.txt.part"), "01234");
  FeedFile(Download("a.txt", FileState::DownloadData, 10, "56789"));
  EXPECT_EQ(readFile(folder / "a.txt"), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.txt.part"));
  EXPECT_TRUE(h.effects.lines.Has("system 文件已下载：a.txt  保存到：" + folder.path().string()));
  EXPECT_EQ(Requested(), std::vector<std::string>{"b.txt"});
  // A missing file (the server names none) is reported and the batch ends.
  FeedFile(Download("", FileState::DownloadNotFound, 0));
  EXPECT_TRUE(h.effects.lines.Has("system 文件下载失败：b.txt  服务器上没有该文件"));
  EXPECT_TRUE(Requested().empty());
  EXPECT_EQ(State().Batch().current, "");
  // Records of a file nobody asked for write nothing.
  FeedFile(Download("c.txt", FileState::DownloadData, 3, "abc"));
  EXPECT_FALSE(std::filesystem::exists(folder / "c.txt"));
}

TEST_F(Files, AMissingFileMovesTheBatchOn) {
  OnWindow([&] {
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) Dispatcher().QueueDownload(n);
  });
  EXPECT_EQ(Requested(), std::vector<std::string>{"a.txt"});
  FeedFile(Download("", FileState::DownloadNotFound, 0));
  EXPECT_EQ(Requested(), std::vector<std::string>{"b.txt"});
  FeedFile(Download("", FileState::DownloadNotFound, 0), FileChannel::File);
  EXPECT_TRUE(waitUntil([&] { return State().Batch().current == "c.txt"; }, 5s));
  EXPECT_EQ(Requested(), std::vector<std::string>{"c.txt"});
}

TEST_F(Files, NamesThatWouldLeaveTheFolderAreRefused) {
  const std::filesystem::path inner = folder / "in";
  std::filesystem::create_directory(inner);
  std::filesystem::create_directory(inner / "a");
  State().SetDownloadFolder(inner.string());
  for (const char* name : {"../x", "a/b"}) {
    SCOPED_TRACE(name);
    OnWindow([&] { Dispatcher().QueueDownload(name); });
    EXPECT_EQ(Requested(), std::vector<std::string>{name});
    FeedFile(Download(name, FileState::DownloadStart, 0));
    FeedFile(Download(name, FileState::DownloadData, 3, "abc"));
    EXPECT_TRUE(h.effects.lines.Has(std::string("system 文件下载失败：") + name + "  文件名无效"));
    EXPECT_EQ(State().Batch().current, "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  EXPECT_FALSE(std::filesystem::exists(inner / "a" / "b"));
}

TEST_F(Files, AFolderThatCannotBeWrittenAsksForAnotherAndAsksAgainAfterTheLastRecord) {
  if (::geteuid() == 0) {
    // Root writes anywhere: the folder that cannot be written is a file.
    State().SetDownloadFolder((folder / "not-a-folder").string());
    writeFile(folder / "not-a-folder", "");
  } else {
    const std::filesystem::path locked = folder / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    State().SetDownloadFolder(locked.string());
  }
  const std::filesystem::path other = folder / "other";
  std::filesystem::create_directory(other);
  h.effects.otherFolder = other.string();
  OnWindow([&] { Dispatcher().QueueDownload("a.txt"); });
  ASSERT_EQ(Requested(), std::vector<std::string>{"a.txt"});
  FeedFile(Download("a.txt", FileState::DownloadStart, 0));
  EXPECT_TRUE(h.effects.lines.WaitPrefix("other folder "));
  // The records still under way are counted; the last one asks again.
  FeedFile(Download("a.txt", FileState::DownloadData, 6, "abc"));
  EXPECT_TRUE(Requested().empty());
  FeedFile(Download("a.txt", FileState::DownloadData, 6, "def"));
  const auto again = Sent(Port::Screen);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(Name(again[0], 1), "a.txt");
  EXPECT_EQ(Name(again[0], 472), other.string().substr(0, 30));
  EXPECT_EQ(State().Batch().folder, other.string());
  FeedFile(Download("a.txt", FileState::DownloadStart, 0));
  FeedFile(Download("a.txt", FileState::DownloadData, 6, "abcdef"));
  EXPECT_EQ(readFile(other / "a.txt"), "abcdef");
}

TEST_F(Files, ADeclinedOtherFolderReportsAndMovesOn) {
  State().SetDownloadFolder((folder / "missing" / "deeper").string());
  h.effects.otherFolder = "";
  OnWindow([&] {
    Dispatcher().QueueDownload("a.txt");
    Dispatcher().QueueDownload("b.txt");
  });
  ASSERT_EQ(Requested(), std::vector<std::string>{"a.txt"});
  FeedFile(Download("a.txt", FileState::DownloadStart, 0));
  EXPECT_TRUE(h.effects.lines.WaitPrefix("system 文件下载失败：a.txt  无法写入 "));
  EXPECT_EQ(Requested(), std::vector<std::string>{"b.txt"});
}

TEST_F(Files, PageImagesPerSenderWithTheirBound) {
  auto chunk = [](const std::string& sender, uint8_t last, size_t bytes,
                  MediaKind kind = MediaKind::Picture) { return Media(kind, last, sender, 76 + bytes); };
  for (const char* member : {"a", "b", "c"}) AddMember(member);
  // Chunks under a name that is not a member's are not kept.
  FeedFile(chunk("x", 1, 10));
  // Two senders' chunks interleave and are assembled apart.
  FeedFile(chunk("a", 0, 10'000));
  FeedFile(chunk("b", 0, 300, MediaKind::DocumentPage));
  FeedFile(chunk("a", 1, 5));
  FeedFile(chunk("b", 1, 7, MediaKind::DocumentPage));
  EXPECT_EQ(sinks.lines.All(), (std::vector<std::string>{"page 10005 picture", "page 307 page"}));
  // One chunk is a whole image; an empty one clears the page.
  FeedFile(chunk("a", 1, 42));
  FeedFile(chunk("a", 0xFF, 0));
  // An image past the 2,000,000 bytes a sender may send is dropped whole.
  for (int i = 0; i < 200; ++i) FeedFile(chunk("c", 0, 10'000));
  FeedFile(chunk("c", 1, 1));
  FeedFile(chunk("c", 1, 3));
  EXPECT_EQ(sinks.lines.All(), (std::vector<std::string>{"page 10005 picture", "page 307 page",
                                                         "page 42 picture", "clear page", "page 3 picture"}));
}

// Page images of members that fill their buffers and leave: what the
// watcher holds stays within the bound over all senders, the unfinished
// image that has waited longest for a chunk makes room for a live one, a
// member's buffer goes with the member, and a departed member's chunks are
// not kept.
using HardeningPageImages = Files;

Blob PageChunk(const std::string& sender, uint8_t last, size_t bytes) {
  return Media(MediaKind::Picture, last, sender, 76 + bytes);
}

TEST_F(HardeningPageImages, TheStalestUnfinishedImageMakesRoomAndBuffersGoWithTheirMembers) {
  const std::vector<std::string> members = {"a", "b", "c", "d", "e"};
  for (const std::string& m : members) AddMember(m);
  // Every member sends all but the last chunk of an image of 1,990,000
  // bytes; a, the first, has waited longest once e's no longer fits.
  constexpr size_t kChunk = 10'000, kChunks = 199;
  for (const std::string& m : members)
    for (size_t i = 0; i < kChunks; ++i) {
      FeedFile(PageChunk(m, 0, kChunk));
      ASSERT_LE(Dispatcher().PageImageBytes(), MeetingDispatcher::kPageImagesTotal);
    }
  EXPECT_EQ(Dispatcher().PageImageBytes(), 4 * kChunks * kChunk);
  FeedFile(PageChunk("e", 1, 1));
  FeedFile(PageChunk("a", 1, 1));
  EXPECT_EQ(sinks.lines.All(), (std::vector<std::string>{"page 1990001 picture"})) << "a's was given up";
  EXPECT_EQ(Dispatcher().PageImageBytes(), 3 * kChunks * kChunk);
  // A member that leaves takes its buffer along; what it sent afterwards
  // (as the DIZ would pass it before the departure reached this client) is
  // not kept.
  OnWindow([&] { Dispatcher().ShowUserLoggedOut("b"); });
  EXPECT_EQ(Dispatcher().PageImageBytes(), 2 * kChunks * kChunk);
  FeedFile(PageChunk("b", 0, kChunk));
  FeedFile(PageChunk("b", 1, 1));
  EXPECT_EQ(Dispatcher().PageImageBytes(), 2 * kChunks * kChunk);
  // The others finish theirs; nothing is held afterwards.
  for (const char* m : {"c", "d"}) FeedFile(PageChunk(m, 1, 1));
  EXPECT_EQ(sinks.lines.All().size(), 3u);
  EXPECT_EQ(Dispatcher().PageImageBytes(), 0u);
}

// A hundred names that each keep an image unfinished (as many members, or
// a hostile server naming the whole room) hold no more than the bound in
// all, and a member who sends an image meanwhile has it shown whole.
TEST_F(HardeningPageImages, AHundredSendersStayWithinTheBoundAndALiveImageGetsThrough) {
  constexpr int kNames = 100;
  constexpr size_t kChunk = 100'000;
  for (int n = 0; n < kNames; ++n) AddMember("m" + std::to_string(n));
  AddMember("live");
  size_t most = 0;
  for (int round = 0; round < 15; ++round)
    for (int n = 0; n < kNames; ++n) {
      FeedFile(PageChunk("m" + std::to_string(n), 0, kChunk));
      most = std::max(most, Dispatcher().PageImageBytes());
    }
  EXPECT_LE(most, MeetingDispatcher::kPageImagesTotal);
  EXPECT_GT(most, MeetingDispatcher::kPageImagesTotal - 2 * kChunk) << "the bound is used, not undercut";
  for (int i = 0; i < 19; ++i) {
    FeedFile(PageChunk("live", 0, kChunk));
    ASSERT_LE(Dispatcher().PageImageBytes(), MeetingDispatcher::kPageImagesTotal);
  }
  FeedFile(PageChunk("live", 1, 1));
  EXPECT_EQ(sinks.lines.All(), (std::vector<std::string>{"page 1900001 picture"}));
  // The members leave: nothing stays held for them.
  OnWindow([&] {
    for (int n = 0; n < kNames; ++n) Dispatcher().ShowUserLoggedOut("m" + std::to_string(n));
  });
  EXPECT_EQ(Dispatcher().PageImageBytes(), 0u);
}

TEST_F(Files, EachKindHasItsMinimumLength) {
  struct Case {
    MediaKind kind;
    uint8_t op;
    size_t need;
    const char* line;
  };
  const Case cases[] = {
      {MediaKind::Whiteboard, 0xFF, 77, "whiteboard 1"},
      {MediaKind::CoBrowsing, 0xFF, 80, "cobrowse 4"},
      {MediaKind::WholeWhiteboard, 0xFF, 76, "whole 0"},
      {MediaKind::Scroll, 0xFF, 48, "scroll 1515870810 1515870810"},
      {MediaKind::Screen, MediaOp::Data, 40, "screen 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const size_t before = sinks.lines.All().size();
    FeedFile(Media(c.kind, c.op, "bob", c.need < 76 ? c.need - 1 : 75));
    EXPECT_EQ(sinks.lines.All().size(), before) << "one byte short";
    FeedFile(Media(c.kind, c.op, "bob", c.need));
    EXPECT_TRUE(sinks.lines.Has(c.line));
  }
  // A newcomer's request gets the whole whiteboard and the scroll position.
  sinks.whiteboard = {1, 2, 3};
  FeedFile(Media(MediaKind::WholeWhiteboardRequest, 0xFF, "bob", 40));
  const auto screen = Sent(Port::Screen);
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].size(), 79u);
  EXPECT_EQ(At(screen[0], 1), static_cast<uint8_t>(MediaKind::WholeWhiteboard));
  EXPECT_EQ(Name(screen[0], 8), "me");
  EXPECT_TRUE(sinks.lines.Has("send scroll"));
  // The own sharing lost its viewers.
  State().SetOwnScreenShared(true);
  FeedFile(Media(MediaKind::ScreenReleased, 0xFF, "", 40));
  EXPECT_FALSE(State().OwnScreenShared());
  EXPECT_TRUE(h.effects.lines.Has("sharing stopped"));
  EXPECT_TRUE(sinks.lines.Has("sending 0"));
}

TEST_F(Files, VideoDataGoesToTheWindowsOfItsPublisherUpToItsBound) {
  auto video = [](const std::string& publisher, size_t size) {
    return Media(MediaKind::Video, 3, publisher, size);
  };
  auto feed = [&](const Blob& b) { Dispatcher().HandleVideoMessage(b.data(), b.size()); };
  feed(video("bob", 39));
  feed(video("bob", 1000));
  EXPECT_TRUE(sinks.lines.All().empty()) << "too short, and nobody shows bob";
  State().BindVideoWindow(4, {"bob", true, false});
  State().BindVideoWindow(7, {"bob", true, false});
  State().BindVideoWindow(5, {"carol", true, false});
  feed(video("bob", 40 + 499'999));
  feed(video("bob", 40 + 500'000));
  EXPECT_EQ(sinks.lines.All(), (std::vector<std::string>{"decode 4 499999", "decode 7 499999"}));
  // The camera notices.
  State().SetCameraOn(true);
  feed(Media(MediaKind::CameraOffNamed, 0xFF, "bob", 40));
  EXPECT_TRUE(State().CameraOn());
  feed(Media(MediaKind::CameraOffNamed, 0xFF, "me", 40));
  EXPECT_FALSE(State().CameraOn());
}

}  // namespace
