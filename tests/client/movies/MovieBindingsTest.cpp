// The client's movie parts without windows: the records of kind 75 byte
// for byte, the sequence of the video records and its wrap, the stored
// stream parameters (at most 100 bytes of codec data), the send queue's
// bound, length checks and pool, the bindings over a missing library and
// over stand-ins, and the movie session's rules (the announced sender, the
// stream reply's audio-only case, data of another sender dropped, the
// invitation only while a movie plays, the reply only while one is sent).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "MovieFakes.h"
#include "client/movies/CMoviePlayer.h"
#include "client/movies/CReelpushLib.h"
#include "client/movies/MovieRecords.h"
#include "client/movies/MovieSendQueue.h"
#include "client/movies/MovieSession.h"
#include "support/BuildPath.h"

using namespace movietest;
using namespace std::chrono_literals;

TEST(MoviePlayRecords, EachRecordByteForByte) {
  const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    size_t size;
    uint8_t op;
    std::vector<std::pair<size_t, int>> bytes;
    std::string at8, at44;
  } cases[] = {
      {"leave", movies::MovieLeave("bob", "alice"), 76, 2, {}, "bob", "alice"},
      {"audio",
       movies::MovieAudioData("alice", payload, 1234, 7),
       45,
       3,
       {{2, 7}, {4, 1234 & 0xFF}, {40, 1}, {44, 5}},
       "alice",
       ""},
      {"video",
       movies::MovieVideoData("alice", payload, 0x01020304, true),
       45,
       4,
       {{3, 1}, {4, 4}, {7, 1}, {40, 1}},
       "alice",
       ""},
      {"started", movies::MovieStarted("alice", true, 259), 76, 5, {{41, 1}, {42, 3}}, "alice", ""},
      {"join", movies::MovieJoin("bob", false, "alice"), 76, 6, {{41, 0}}, "bob", "alice"},
      {"stopped", movies::MovieStopped("alice"), 40, 8, {}, "alice", ""},
      {"invite", movies::MovieInvite("alice", true, 3, "carol"), 76, 9, {{41, 1}, {42, 3}}, "alice", "carol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.record.size(), c.size);
    EXPECT_EQ(c.record[0], c.op);
    EXPECT_EQ(c.record[1], 0x4B);
    for (auto [offset, value] : c.bytes) EXPECT_EQ(c.record[offset], value) << "byte " << offset;
    EXPECT_EQ(NameAt(c.record, 8), c.at8);
    if (c.size >= 76) {
      EXPECT_EQ(NameAt(c.record, 44), c.at44);
    }
  }
  // A name of 30 bytes fills its field without a terminating zero.
  const std::string long30(30, 'n');
  const auto r = movies::MovieLeave(long30, long30 + "tail");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 8), 30), long30);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 44), 30), long30);
}

// The first video record carries 1; the 0x7FFFFFFD-th carries 0x7FFFFFFD
// and the next 1 again.
TEST(MoviePlayRecords, VideoSequenceWrapsAfter0x7FFFFFFD) {
  struct Case {
    int32_t before;
    int32_t sent;
  } cases[] = {{0, 1},          {1, 2},  {0x7FFFFFFB, 0x7FFFFFFC}, {0x7FFFFFFC, 0x7FFFFFFD}, {0x7FFFFFFD, 1},
               {0x7FFFFFFF, 1}, {-5, -4}};
  FakeLink link;
  movies::CReelpushLib binding("/nonexistent/libReelpush.so");
  const uint8_t packet[] = {9, 9};
  for (const Case& c : cases) {
    link.Clear();
    binding.SetVideoSequence(c.before);
    EXPECT_EQ(binding.SendVideo(packet, c.sent % 2 == 0, &link), 1);
    const auto sent = link.SentOp(4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 4), c.sent) << "after " << c.before;
    EXPECT_EQ(sent[0][3], c.sent % 2 == 0 ? 1 : 0);
    EXPECT_EQ(binding.VideoSequence(), c.sent);
  }
  // Without a main window nothing goes out, and the sequence still moves.
  binding.SetVideoSequence(0);
  EXPECT_EQ(binding.SendVideo(packet, true, nullptr), 1);
  EXPECT_EQ(binding.VideoSequence(), 1);
  EXPECT_EQ(movies::TransmitMovieAudio(nullptr, packet, 1, 1), 1);
}

// Each half is copied to its place; codec data over 100 bytes is not
// copied (none kept), the other half keeps its values.
TEST(MoviePlayRecords, StreamParametersStoredByHalves) {
  movies::CReelpushLib binding("/nonexistent/libReelpush.so");
  MovieStreamInfo audio{}, video{};
  audio.params.audioA = 48000;
  audio.params.audioB = 2;
  audio.params.audioC = 8;
  audio.params.audioD = 86018;
  audio.params.audioE = 1024;
  audio.params.videoDataLength = 5;
  std::memcpy(audio.params.videoData, "\x11\x90\x56\xE5\x00", 5);
  video.isVideo = 1;
  video.params.videoA = 27;
  video.params.videoB = 640;
  video.params.videoC = 360;
  video.params.videoDataLength = 3;
  std::memcpy(video.params.videoData, "abc", 3);
  binding.StoreAudioParams(audio);
  binding.StoreVideoParams(video);
  auto p = binding.Params();
  const auto at = [&](size_t o) { return IntAt(std::vector<uint8_t>(p.begin(), p.end()), o); };
  EXPECT_EQ(at(0), 27);
  EXPECT_EQ(at(4), 48000);
  EXPECT_EQ(at(8), 2);
  EXPECT_EQ(at(12), 8);
  EXPECT_EQ(at(16), 86018);
  EXPECT_EQ(at(20), 640);
  EXPECT_EQ(at(24), 360);
  EXPECT_EQ(std::memcmp(p.data() + 28, "abc", 3), 0);
  EXPECT_EQ(at(128), 3);
  EXPECT_EQ(std::memcmp(p.data() + 132, "\x11\x90\x56\xE5\x00", 5), 0);
  EXPECT_EQ(at(232), 5);
  EXPECT_EQ(at(236), 1024);
  for (int length : {101, 100000, -1}) {
    MovieStreamInfo big = video;
    big.params.videoDataLength = length;
    big.params.videoB = 1280;
    binding.StoreVideoParams(big);
    p = binding.Params();
    EXPECT_EQ(at(128), 0) << length;
    EXPECT_EQ(at(20), 1280);
    EXPECT_EQ(at(232), 5) << "the audio half kept";
  }
  MovieStreamInfo full = video;
  full.params.videoDataLength = 100;
  binding.StoreVideoParams(full);
  p = binding.Params();
  EXPECT_EQ(at(128), 100);
}

// Twenty-one packets wait; the 22nd is dropped with the debugger line;
// once the send thread took one, the next one is queued. Lengths out of
// range are refused before anything is copied; a queued packet over
// 499,999 bytes is not sent; the pool grew by 32.
TEST(MoviePlayQueue, BoundLengthsAndPool) {
  std::mutex lock;
  std::condition_variable cond;
  bool open = false;
  std::atomic<int> sending{0};
  std::vector<int32_t> sentLengths;
  std::vector<std::string> log;
  movies::MovieSendQueue queue(
      [&](const movies::MoviePacketNode& n) {
        std::unique_lock<std::mutex> g(lock);
        ++sending;
        cond.notify_all();
        cond.wait(g, [&] { return open; });
        sentLengths.push_back(n.length);
      },
      [&](const char* line) { log.emplace_back(line); });
  std::vector<uint8_t> data(MOVIE_VIDEO_PACKET_MAX + 10, 0xAB);
  // Refused before copying.
  EXPECT_FALSE(queue.QueueVideo(data, MOVIE_VIDEO_PACKET_MAX + 1, true));
  EXPECT_FALSE(queue.QueueVideo(data, -1, true));
  EXPECT_FALSE(queue.QueueAudio(data, MOVIE_AUDIO_PACKET_MAX + 1, 0, 0));
  EXPECT_FALSE(queue.QueueVideo(std::span<const uint8_t>(data.data(), 10), 20, true))
      << "fewer bytes than said";
  EXPECT_EQ(queue.Waiting(), 0u);
  EXPECT_TRUE(queue.QueueVideo(data, MOVIE_VIDEO_PACKET_MAX, true)) << "500,000 fits the node";
  for (int i = 1; i < 21; ++i) ASSERT_TRUE(queue.QueueAudio(data, 100 + i, i, 1)) << i;
  EXPECT_EQ(queue.Waiting(), 21u);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(queue.QueueAudio(data, 50, 0, 0)) << "the 22nd";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "电影数据队列已满");
  EXPECT_EQ(queue.PoolNodes(), 32u);
  // The thread drops the 500,000-byte packet and takes the next.
  queue.Start();
  {
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(cond.wait_for(g, 5s, [&] { return sending > 0; }));
  }
  EXPECT_EQ(queue.Waiting(), 19u);
  EXPECT_TRUE(queue.QueueAudio(data, 77, 0, 0));
  {
    std::lock_guard<std::mutex> g(lock);
    open = true;
    cond.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (queue.Waiting() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  queue.Stop();
  EXPECT_FALSE(queue.Running());
  ASSERT_EQ(sentLengths.size(), 21u);
  EXPECT_EQ(sentLengths.front(), 101);
  EXPECT_EQ(sentLengths.back(), 77);
  const auto s = queue.TakeStatistics();
  EXPECT_EQ(s.frames, 0);
  EXPECT_GT(s.bytes, 21 * 100.0);
}

// A library that is not there: nothing happens, the state answers closed.
TEST(MoviePlayBindings, MissingLibrariesDoNothing) {
  FakeLink link;
  movies::CReelpushLib push("/nonexistent/libReelpush.so");
  EXPECT_FALSE(push.LoadReelpush());
  EXPECT_TRUE(push.GetIsClose());
  EXPECT_FALSE(push.GetIsRecordFile());
  EXPECT_FALSE(push.GetIsMp3());
  EXPECT_EQ(push.GetDuration(), 0);
  EXPECT_EQ(push.GetCurrentTime(), 0);
  push.Play("/tmp/x.mp4", false, [](movies::CReelpushLib::Message) { FAIL(); });
  push.SetTimePos(3);
  push.TogglePause();
  push.Close();
  push.AnnounceMovie("carol", link);
  EXPECT_TRUE(link.Sent().empty());
  movies::CMoviePlayer view("/nonexistent/libReelview.so");
  EXPECT_FALSE(view.LoadReelview());
  const uint8_t data[] = {1, 2, 3};
  view.DecodeInitAudio(1, 2, 3, 4, data, 3, 5, 0);
  view.DecodeInitVideo(1, 2, 3, data, 3);
  view.DecodeVideo(data, 1, 1);
  view.CloseReelview();
  // A library that lacks one export is no library either.
  movies::CReelpushLib wrong(REELVIEW_STAND_IN);
  EXPECT_FALSE(wrong.LoadReelpush());
  EXPECT_TRUE(wrong.GetIsClose());
}

class MoviePlaySession : public ::testing::Test {
 protected:
  MoviePlaySession() : session(link, std::filesystem::path(REELPUSH_STAND_IN).parent_path()) {}
  void SetUp() override {
    session.SetWindow(
        [this](const std::string& s, bool m) { offers.push_back(s + (m ? " music" : " movie")); },
        [this](int w, int h) { shown.push_back(std::to_string(w) + "x" + std::to_string(h)); });
    ASSERT_TRUE(session.Player().LoadReelpush()) << "the stand-in";
    ASSERT_TRUE(session.Viewer().LoadReelview());
    TakeCalls(REELPUSH_STAND_IN);
    TakeCalls(REELVIEW_STAND_IN);
  }
  MovieStreamRecord Reply(int videoLength, int audioLength) {
    MovieStreamRecord r;
    MovieStreamParams p{};
    p.videoA = 27;
    p.videoB = 640;
    p.videoC = 360;
    p.videoDataLength = videoLength;
    p.audioD = 86018;
    p.audioA = 48000;
    p.audioB = 1;
    p.audioC = 8;
    p.audioE = 1024;
    p.audioDataLength = audioLength;
    std::memcpy(r.description, &p, sizeof p);
    return r;
  }
  FakeLink link;
  movies::MovieSession session;
  std::vector<std::string> offers, shown;
};

TEST_F(MoviePlaySession, TheStreamReplyMakesTheDecodersAudioOnlyForMusic) {
  struct Case {
    bool audioOnly;
    int videoLength, audioLength;
    std::vector<std::string> calls;
  } cases[] = {
      {false, 0, 5, {"init audio 86018 48000 1 8 5 1024 2", "init video 27 640 360 0 sink"}},
      {true, 0, 5, {"init audio 86018 48000 1 8 5 1024 2"}},
      // Lengths from the network are clamped to the block.
      {false, 5000, -3, {"init audio 86018 48000 1 8 0 1024 2", "init video 27 640 360 100 sink"}},
  };
  for (const Case& c : cases) {
    session.StreamInfo("alice", Reply(c.videoLength, c.audioLength), c.audioOnly, 2);
    EXPECT_EQ(TakeCalls(REELVIEW_STAND_IN), c.calls);
    EXPECT_EQ(session.WatchedSender(), "alice");
  }
}

TEST_F(MoviePlaySession, DataOfAnyoneButTheWatchedSenderIsDropped) {
  const uint8_t data[] = {1, 2, 3, 4};
  session.Audio("alice", data, 5, 0);
  session.Video("alice", data, 1, 1);
  EXPECT_TRUE(TakeCalls(REELVIEW_STAND_IN).empty()) << "nobody watched yet";
  session.StreamInfo("alice", Reply(0, 0), false, 0);
  TakeCalls(REELVIEW_STAND_IN);
  session.Audio("mallory", data, 5, 0);
  session.Video("mallory", data, 1, 1);
  session.Audio("alice", data, 5, 0);
  session.Video("alice", data, 7, 1);
  session.Video("alice", {}, 8, 0);  // nothing to decode
  EXPECT_EQ(TakeCalls(REELVIEW_STAND_IN), (std::vector<std::string>{"audio alice 4 5 0", "video 4 7 1"}));
}

TEST_F(MoviePlaySession, NoticeNamesTheSenderAndAsksOnTheWindow) {
  session.Notice("alice", false);
  EXPECT_EQ(session.AnnouncedSender(), "alice");
  EXPECT_TRUE(offers.empty()) << "asked on the window thread";
  link.RunTasks();
  EXPECT_EQ(offers, std::vector<std::string>{"alice movie"});
  session.Notice("carol", true);
  link.RunTasks();
  EXPECT_EQ(offers.back(), "carol music");
  session.Join(true);
  const auto join = link.SentOp(6);
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(NameAt(join[0], 44), "carol");
  EXPECT_EQ(join[0][41], 1);
  session.Leave();
  EXPECT_EQ(TakeCalls(REELVIEW_STAND_IN), std::vector<std::string>{"close"});
  const auto leave = link.SentOp(2);
  ASSERT_EQ(leave.size(), 1u);
  EXPECT_EQ(NameAt(leave[0], 44), "carol");
}

// The invitation of a newcomer, and the answer to a join, only while a
// movie or music plays here (not a recording); the invitation says MP3.
TEST_F(MoviePlaySession, InvitationAndReplyOnlyWhileAMoviePlays) {
  struct Case {
    int closed, record, mp3;
    bool invited;
  } cases[] = {{1, 0, 0, false}, {0, 1, 0, false}, {1, 1, 0, false}, {0, 0, 0, true}, {0, 0, 1, true}};
  for (const Case& c : cases) {
    link.Clear();
    SetPushState(REELPUSH_STAND_IN, c.closed, c.record, c.mp3);
    session.AnnounceMovie("carol");
    const auto invites = link.SentOp(9);
    ASSERT_EQ(invites.size(), c.invited ? 1u : 0u) << c.closed << c.record;
    EXPECT_EQ(session.OwnDescription().has_value(), c.invited);
    if (!c.invited) continue;
    EXPECT_EQ(NameAt(invites[0], 8), "alice");
    EXPECT_EQ(NameAt(invites[0], 44), "carol");
    EXPECT_EQ(invites[0][41], c.mp3);
    EXPECT_EQ(invites[0][42], 3);
  }
  // Without the file connection the start is not even built.
  link.connected = false;
  session.SendStarted(false);
  link.connected = true;
  EXPECT_TRUE(link.SentOp(5).empty());
  session.SendStarted(true);
  ASSERT_EQ(link.SentOp(5).size(), 1u);
  EXPECT_EQ(link.SentOp(5)[0][41], 1);
}
