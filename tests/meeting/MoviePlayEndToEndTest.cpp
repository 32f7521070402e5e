// Movies and background music through the real programs on two hosts
// (MeetingHosts.h): alice, the chairman, opens "协同播放流媒体(主席)" from
// the menu, presses "播放" and types the movie's path into the file
// dialog; bob answers the question yes and his window "远程流媒体播放" shows
// the movie's colours in their order while his speaker carries its 1 kHz
// tone; closing that window asks first: no keeps it playing, yes closes
// it. carol, entering while the movie plays, is invited and asked, and
// sees it. Then alice plays background music ("会议室背景立体声"): bob hears its
// 440 Hz with no picture. Across both kinds of users: a client of the
// server's second channel announces a movie that the project's sending
// library feeds; bob, entering afterwards, is asked, joins, and sees it.
// The screens go to build/artifacts/movies.
#include <gtest/gtest.h>

#include <string>

#include "MediaDrivers.h"
#include "MeetingScreens.h"
#include "movie/Reelpush.h"
#include "support/BuildPath.h"
#include "support/TcpChannelClient.h"
#include "sys/PluginLibrary.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
using namespace mediadrivers;
using tcpchannel::TcpType;

namespace {

const char* const kCamera = "color=c=0x808080:s=320x240:r=5";

class MoviePlayEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"parec"}; }

  // The viewer's colours as they change, until `changes` changes were seen,
  // grabbed to `file` (each test its own: tests run side by side).
  std::vector<int> WatchColours(const Place& p, size_t changes, std::chrono::milliseconds timeout,
                                const std::string& file) {
    std::vector<int> seen;
    waitUntil(
        [&] {
          const int c = ColourAtCentre(Grab(bob, file), p);
          if (c >= 0 && (seen.empty() || seen.back() != c)) seen.push_back(c);
          return seen.size() > changes;
        },
        timeout, 200ms);
    return seen;
  }
  std::string ClientLog(const Host& host) {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(host.ClientHome() / "Tandora_log.txt"));
  }
};

TEST_F(MoviePlayEndToEnd, AliceStreamsAMovieAndMusicToBob) {
  // bob is asked in a box, not in his chat pane.
  bob.WriteClientSettings({{"askMovieMode", "1"}});
  const auto started = StartAliceAndBob(TANDORA_PATH, kCamera);
  ASSERT_TRUE(started.failure.empty()) << started.failure;

  // alice: "协同播放流媒体(主席)", "播放", the movie's path.
  const auto dialog = OpenStreaming(a, *started.alice, "协同播放流媒体", 1);
  ASSERT_TRUE(dialog) << "no movie dialog";
  PressPlay(a, *dialog);
  ASSERT_TRUE(ChooseFile(a, std::string(MOVIE_MEDIA_DIR) + "/movie12.mp4")) << "no file dialog";
  Grab(a, "alice-movie.png");

  // bob is asked and agrees; his viewer shows the movie's colours in order.
  ASSERT_TRUE(AnswerYes(bob, 30s)) << "bob was not asked\n" << ClientLog(bob);
  const auto viewer = WaitForWindow(bob, kViewerTitle, 20s);
  ASSERT_TRUE(viewer) << "no viewer window at bob\n" << ClientLog(bob);
  const Place place = PlaceOf(bob, *viewer);
  Recording speaker;
  ASSERT_TRUE(speaker.Start(bob, "speaker"));
  const std::vector<int> colours = WatchColours(place, 3, 20s, "bob-viewer.png");
  ASSERT_GT(colours.size(), 3u) << "the viewer's picture did not change its colour";
  for (size_t i = 1; i < colours.size(); ++i)
    EXPECT_EQ(colours[i], (colours[i - 1] + 1) % 6) << "colour " << i << " out of order";
  Grab(bob, "bob-viewer.png");
  EXPECT_TRUE(HearsTone(speaker, 1000)) << "the movie's tone at bob's speaker\n" << ClientLog(bob);
  speaker.Take();

  // Closing the viewer asks: no keeps it playing.
  bob.X("xdotool windowactivate --sync " + viewer->id + " key alt+F4");
  const auto question = WaitForWindow(bob, "提示", 10s);
  ASSERT_TRUE(question) << "no question before the viewer closes";
  Grab(bob, "bob-close-question.png");
  bob.X("xdotool windowactivate --sync " + question->id + " key Escape");
  ASSERT_TRUE(waitUntil([&] { return bob.Windows("提示").empty(); }, 10s, 100ms));
  EXPECT_FALSE(bob.Windows(kViewerTitle).empty()) << "no kept the window";
  EXPECT_GE(WatchColours(place, 1, 10s, "bob-viewer.png").size(), 2u) << "and it goes on playing";
  // Yes closes it.
  bob.X("xdotool windowactivate --sync " + viewer->id + " key alt+F4");
  ASSERT_TRUE(AnswerYes(bob)) << "no question the second time";
  EXPECT_TRUE(waitUntil([&] { return bob.Windows(kViewerTitle).empty(); }, 10s, 100ms));
  Grab(bob, "bob-viewer-closed.png");

  // carol enters while the movie plays (its start again at its last second
  // passed meanwhile): she is invited, asked, and sees it.
  hosts.WriteCarolSettings({{"askMovieMode", "1"}});
  ASSERT_TRUE(hosts.StartCarolClient(TANDORA_PATH, kCamera)) << hosts.CarolOutput();
  ASSERT_TRUE(hosts.MainWindowOf(hosts.carolClient, a)) << hosts.CarolOutput();
  std::optional<testx11::Window> carolAsked;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto boxes = hosts.WindowsOf(hosts.carolClient, a, "提示");
        if (!boxes.empty()) carolAsked = boxes.front();
        return carolAsked.has_value();
      },
      30s, 100ms))
      << "carol was not asked";
  a.X("xdotool windowactivate --sync " + carolAsked->id + " key Return");
  std::optional<testx11::Window> carolViewer;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto windows = hosts.WindowsOf(hosts.carolClient, a, kViewerTitle);
        if (!windows.empty()) carolViewer = windows.front();
        return carolViewer.has_value();
      },
      20s, 100ms))
      << "no viewer window at carol";
  const Place carolPlace = PlaceOf(a, *carolViewer);
  int carolColour = -1;
  waitUntil(
      [&] {
        carolColour = ColourAtCentre(Grab(a, "carol-viewer.png"), carolPlace);
        return carolColour >= 0;
      },
      20s, 300ms);
  EXPECT_GE(carolColour, 0) << "carol's viewer shows no colour of the movie";

  // alice closes the movie and plays background music: bob hears 440 Hz.
  a.X("xdotool windowactivate --sync " + dialog->id + " key alt+F4");
  ASSERT_TRUE(waitUntil([&] { return a.Windows("协同播放流媒体").empty(); }, 10s, 100ms));
  const auto music = OpenStreaming(a, *started.alice, "会议背景音乐", 0);
  ASSERT_TRUE(music) << "no music dialog";
  a.X("xdotool mousemove --window " + music->id + " 70 127 click 1");
  ASSERT_TRUE(ChooseFile(a, std::string(MOVIE_MEDIA_DIR) + "/tone440.mp3")) << "no file dialog for the music";
  Grab(a, "alice-music.png");
  Recording music440;
  ASSERT_TRUE(music440.Start(bob, "speaker"));
  // bob agreed once: the music plays without a question.
  EXPECT_TRUE(HearsTone(music440, 440, 40s)) << "no 440 Hz at bob's speaker\n" << ClientLog(bob);
  music440.Take();
  EXPECT_TRUE(bob.Windows(kViewerTitle).empty()) << "music has no picture";
  Grab(bob, "bob-music.png");
}

constexpr uint16_t kChannelPort = 7300;

// A second-channel client's movie, fed by the sending library in this
// process: its stream parameters kept, and once a viewer watches, its
// packets sent as the channel's movie records (66 video, 67 audio).
class ChannelMovie {
 public:
  explicit ChannelMovie(testclient::TcpChannelClient& client) : m_client(client) {}
  ~ChannelMovie() { Stop(); }
  bool Start(const std::string& file) {
    if (!m_lib.Load(testsupport::BuildPath("bin/libReelpush.so"),
                    {"Dll_play", "Dll_Close", "Dll_SetIsClose", "Dll_set_SendData"}, {},
                    sys::PluginLibrary::Unload::Never))
      return false;
    m_lib.Get<Reelpush_SetFlag_fn>("Dll_SetIsClose")(0);
    m_lib.Get<Reelpush_SetFlag_fn>("Dll_set_SendData")(1);
    m_lib.Get<Reelpush_play_fn>("Dll_play")(file.c_str(), 0, &m_sink);
    return waitUntil([&] { return Started(); }, 10s, 20ms);
  }
  void Stop() {
    if (!m_lib.Loaded()) return;
    m_lib.Get<Reelpush_SetFlag_fn>("Dll_SetIsClose")(1);
    m_lib.Get<Reelpush_Close_fn>("Dll_Close")();
  }
  bool Started() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_started;
  }
  // Record 65 to `viewer` with the parameters, then the packets go out.
  void Answer(const std::string& viewer) {
    std::vector<uint8_t> body(40 + sizeof(MovieStreamParams), 0);
    body[0] = 1;
    tcpchannel::PutName(body.data() + 8, viewer);
    std::lock_guard<std::mutex> g(m_lock);
    std::memcpy(body.data() + 40, &m_params, sizeof m_params);
    m_client.Send(TcpType::MovieControl, body);
    m_watched = true;
  }
  void Send(TcpType type, const std::vector<uint8_t>& body = {}) {
    std::lock_guard<std::mutex> g(m_lock);
    m_client.Send(type, body);
  }

 private:
  static void send(void* self, unsigned message, intptr_t value, const void* data) {
    auto* m = static_cast<ChannelMovie*>(self);
    std::lock_guard<std::mutex> g(m->m_lock);
    if (message == REELPUSH_STREAMINFO) {
      const auto* info = static_cast<const MovieStreamInfo*>(data);
      const MovieStreamParams& in = info->params;
      MovieStreamParams& p = m->m_params;
      if (info->isVideo) {
        p.videoA = in.videoA;
        p.videoB = in.videoB;
        p.videoC = in.videoC;
        p.videoDataLength = in.videoDataLength;
        std::memcpy(p.videoData, in.videoData, sizeof p.videoData);
      } else {
        p.audioA = in.audioA;
        p.audioB = in.audioB;
        p.audioC = in.audioC;
        p.audioD = in.audioD;
        p.audioE = in.audioE;
        p.audioDataLength = in.videoDataLength;
        std::memcpy(p.audioData, in.videoData, sizeof p.audioData);
      }
    } else if (message == REELPUSH_STARTED) {
      m->m_started = value == 0;
    } else if (message == REELPUSH_VIDEOPACKET && m->m_watched) {
      const auto* v = static_cast<const MovieVideoPacket*>(data);
      std::vector<uint8_t> body(40 + v->length, 0);
      body[0] = 1;
      body[3] = v->keyFrame ? 1 : 0;
      tcpchannel::PutI32(body.data() + 4, ++m->m_sequence);
      std::memcpy(body.data() + 40, v->data, v->length);
      m->m_client.Send(TcpType::MovieVideo, body);
    } else if (message == REELPUSH_AUDIOPACKET && m->m_watched) {
      const auto* a = static_cast<const MovieAudioPacket*>(data);
      std::vector<uint8_t> body(40 + a->length, 0);
      body[0] = 1;
      body[2] = a->streamByte;
      tcpchannel::PutI32(body.data() + 4, a->streamValue);
      std::memcpy(body.data() + 40, a->data, a->length);
      m->m_client.Send(TcpType::MovieAudio, body);
    }
  }

  testclient::TcpChannelClient& m_client;
  sys::PluginLibrary m_lib;
  ReelpushSink m_sink{this, &ChannelMovie::send, nullptr};
  std::mutex m_lock;
  MovieStreamParams m_params{};
  bool m_started = false, m_watched = false;
  int32_t m_sequence = 0;
};

class MoviePlayEndToEndChannel : public MoviePlayEndToEnd {
 protected:
  void Configure() override {
    hosts.serverSettings = {{"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}};
  }
};

TEST_F(MoviePlayEndToEndChannel, AChannelClientsMovieReachesATandoraEnteringLater) {
  testclient::TcpChannelClient carol;
  ASSERT_TRUE(carol.Connect(kChannelPort));
  ASSERT_TRUE(carol.Login("carol", "carol-pw"));
  ASSERT_TRUE(carol.EnterRoom(1));
  ChannelMovie movie(carol);
  ASSERT_TRUE(movie.Start(std::string(MOVIE_MEDIA_DIR) + "/movie12.mp4"))
      << "the sending library did not start";
  std::vector<uint8_t> announce(40, 0);
  announce[0] = 1;
  tcpchannel::PutName(announce.data() + 8, "carol");
  movie.Send(TcpType::MovieAnnounce, announce);

  // bob enters afterwards: he is asked, agrees, and carol hears he watches.
  bob.WriteClientSettings({{"askMovieMode", "1"}});
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kCamera)) << bob.ClientOutput();
  ASSERT_TRUE(bob.MainWindow()) << bob.ClientOutput();
  ASSERT_TRUE(AnswerYes(bob, 40s)) << "bob was not asked\n" << ClientLog(bob);
  const auto watch = carol.WaitFor(
      [](const testclient::TcpRecord& r) { return r.Type() == TcpType::MovieWatch && r.NameAt(8) == "bob"; },
      20s);
  ASSERT_TRUE(watch) << "carol did not hear that bob watches";
  movie.Answer("bob");

  const auto viewer = WaitForWindow(bob, kViewerTitle, 20s);
  ASSERT_TRUE(viewer) << "no viewer window at bob\n" << ClientLog(bob);
  const Place place = PlaceOf(bob, *viewer);
  const std::vector<int> colours = WatchColours(place, 2, 20s, "bob-channel-movie.png");
  ASSERT_GT(colours.size(), 2u) << "the channel client's movie does not play at bob";
  for (size_t i = 1; i < colours.size(); ++i)
    EXPECT_EQ(colours[i], (colours[i - 1] + 1) % 6) << "colour " << i;
  Grab(bob, "bob-channel-movie.png");
  movie.Send(TcpType::MovieStop);
  movie.Stop();
}

}  // namespace
