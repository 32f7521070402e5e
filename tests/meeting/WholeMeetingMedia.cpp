// The meeting's media: alice plays a movie (a yellow picture and a 1 kHz
// tone) that bob and carol watch and B hears, until she stops it; her
// speech, recognised, is the subtitle of her picture at bob, and a text
// she types is spoken at B; she records her camera and microphone from
// the menu, and the file is read back with ffprobe.
#include <cstdlib>

#include "DataDrivers.h"
#include "MediaDrivers.h"
#include "RecordingProbe.h"
#include "WholeMeeting.h"
#include "common/util/CIniFile.h"

namespace wholemeeting {

using namespace mediadrivers;
namespace fs = std::filesystem;

namespace {

// The movie's tone, and how long the movie lasts: longer than the step.
constexpr double kMovieHz = 1000;
constexpr int kMovieSeconds = 60;

const std::string kAliceSentence = "good morning everyone";
const std::string kSpokenText = "the meeting will start in five minutes";

// The subtitle's red, blurred by the coding into the dark of alice's
// picture between its flashes.
const Match kSubtitleRed = [](int r, int g, int b) { return r > 110 && r > g + 40 && b < 90; };

}  // namespace

void WholeMeetingEndToEnd::AskMoviesInABox() {
  // bob and carol are asked about a movie in a question box, not in their
  // chat panes; their other settings stay as they are.
  if (!fs::exists(hosts.CarolHome() / "Client.ini")) hosts.WriteCarolSettings({});
  for (const fs::path& home : {hosts.b.ClientHome(), hosts.CarolHome()}) {
    fs::create_directories(home);
    EXPECT_EQ(CIniFile((home / "Client.ini").string()).WriteString("Client", "askMovieMode", "1", true), 0);
  }
}

void WholeMeetingEndToEnd::AlicesTone(bool on) {
  // The tone of alice's room (a sine into her microphone's sink).
  const bool playing = a.X("pactl list modules short").find("module-sine") != std::string::npos;
  if (playing && !on) a.X("pactl unload-module module-sine");
  if (!playing && on) a.X("pactl load-module module-sine sink=mic frequency=" + std::to_string(a.toneHz));
}

void WholeMeetingEndToEnd::Movie() {
  Step("movie", [&] {
    // alice's room falls quiet: B hears the movie's tone alone.
    AlicesTone(false);
    const fs::path movie = root.path() / "yellow-1khz.mp4";
    ASSERT_EQ(
        std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xD0D010:s=640x360:r=25 -f lavfi -i "
                     "sine=frequency=1000:sample_rate=48000 -t " +
                     std::to_string(kMovieSeconds) +
                     " -c:v libx264 -preset veryfast -bf 0 -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k -ac 1 '" +
                     movie.string() + "'")
                        .c_str()),
        0);

    // alice: "协同播放流媒体(主席)", "播放", the movie's path.
    const auto dialog = OpenStreaming(a, *who.alice.window, "协同播放流媒体", 1);
    ASSERT_TRUE(dialog) << "no movie dialog";
    PressPlay(a, *dialog);
    ASSERT_TRUE(ChooseFile(a, movie.string())) << "no file dialog";
    Shot(who.alice, "movie-playing");

    // bob and carol are asked and agree; each viewer shows the yellow.
    for (Member* m : {&who.bob, &who.carol})
      EXPECT_TRUE(Acknowledge(*m->client, *m->host, 30s)) << m->name << " was not asked";
    std::map<Member*, testx11::Window> viewers;
    for (Member* m : {&who.bob, &who.carol}) {
      const auto viewer = WaitForOwn(*m->client, *m->host, kViewerTitle, 20s);
      EXPECT_TRUE(viewer) << "no viewer window at " << m->name;
      if (!viewer) continue;
      viewers.emplace(m, *viewer);
      const Place place = PlaceOf(*m->host, *viewer);
      int colour = -1;
      waitUntil(
          [&] {
            m->host->X("xdotool windowactivate --sync " + viewer->id);
            colour = ColourAtCentre(Grab(*m->host, "movie-viewer-" + m->name + ".png"), place);
            return colour == kMovieYellow;
          },
          20s, 300ms);
      EXPECT_EQ(colour, kMovieYellow) << m->name << "'s viewer";
    }
    ASSERT_FALSE(viewers.empty());

    // B's speaker carries the movie's tone.
    Recording speaker;
    ASSERT_TRUE(speaker.Start(hosts.b, "speaker"));
    if (!HearsTone(speaker, kMovieHz, 30s)) {
      const echotest::Samples last = LastSamples(speaker.file, 16000);
      ADD_FAILURE() << "the movie's tone at B: its last second "
                    << (last.empty() ? -100 : echotest::EnergyDb(last, 0, last.size())) << " dB";
    }

    // alice stops it (closing her dialog): the tone goes from B.
    a.X("xdotool windowactivate --sync " + dialog->id + " key alt+F4");
    EXPECT_TRUE(waitUntil([&] { return a.Windows("协同播放流媒体").empty(); }, 10s, 100ms))
        << "her dialog stayed";
    double share = 1;
    EXPECT_TRUE(waitUntil(
        [&] {
          const echotest::Samples last = LastSamples(speaker.file, 8000);
          if (last.size() < 8000) return false;
          share = ToneShare(last, kMovieHz);
          return share < 0.2 || echotest::EnergyDb(last, 0, last.size()) < -50;
        },
        20s, 250ms))
        << "the movie's tone goes on at B: " << share;
    speaker.Take();

    // bob and carol close their viewers: asked, yes closes each.
    for (const auto& [member, viewer] : viewers) {
      Member* m = member;
      m->host->X("xdotool windowactivate --sync " + viewer.id + " key alt+F4");
      EXPECT_TRUE(Acknowledge(*m->client, *m->host)) << "no question at " << m->name;
      EXPECT_TRUE(
          waitUntil([&] { return hosts.WindowsOf(*m->client, *m->host, kViewerTitle).empty(); }, 10s, 100ms))
          << m->name << "'s viewer stayed";
    }
    Activate(who.alice);
  });
}

void WholeMeetingEndToEnd::Speech() {
  Step("speech", [&] {
    AlicesTone(false);
    echotest::Samples rendering;
    const fs::path aliceSays = SpeechFile(root.path(), "en", kAliceSentence);
    SpeechFile(root.path(), "en", kSpokenText, &rendering);

    // alice starts speech to text with the subtitle ("实时语音转文字").
    ASSERT_TRUE(SpeechCommand(a, *who.alice.window, 0, "实时语音转文字")) << "no recognition dialog";
    FillRecognitionDialog(a);
    Grab(a, "speech-recognition-alice.png");
    a.X("xdotool key --delay 150 Tab space");
    Grab(a, "speech-recognition-started-alice.png");
    // On a loaded machine the dialog may take a while to close.
    EXPECT_TRUE(waitUntil([&] { return a.Windows("实时语音转文字").empty(); }, 30s)) << "the dialog closes";
    EXPECT_TRUE(SayIntoMicrophoneUntil(a, aliceSays, [&] {
      return Recognised(a.ClientHome(), kAliceSentence);
    })) << PaneText(a.ClientHome());

    // bob sees it as the subtitle in the bottom of alice's picture: her
    // flashes show where the picture is, the dark between them the red
    // letters. The recognition switched her banner on, at the top: after
    // the banner step a red band, well short of a flash.
    Box picture, subtitle;
    EXPECT_TRUE(waitUntil(
        [&] {
          const std::string png = Shot(who.bob, "speech-subtitle");
          const Box red = BoxOf(png, kRed, kVideoArea);
          if (red.pixels >= kPicture / 4) {
            picture = red;
            return false;
          }
          if (picture.pixels == 0 || red.pixels > kPicture / 6) return false;
          subtitle = BoxOf(png, kSubtitleRed,
                           Region{picture.left, picture.top + picture.Height() * 85 / 100, picture.right,
                                  picture.bottom + picture.Height() / 20});
          return subtitle.pixels > 30;
        },
        40s, 200ms))
        << "alice's picture " << picture.Text() << ", red in its bottom " << subtitle.Text();
    std::printf("alice's picture at bob: %s; the subtitle in it: %s\n", picture.Text().c_str(),
                subtitle.Text().c_str());

    // She stops it.
    ASSERT_TRUE(SpeechCommand(a, *who.alice.window, 0, "实时语音转文字"));
    a.X("xdotool key --delay 150 space");
    EXPECT_TRUE(waitUntil([&] { return Recognised(a.ClientHome(), "关闭实时语音识别"); }, 20s))
        << PaneText(a.ClientHome());
    // And takes off the banner the recognition put on her picture: the
    // dialog opens with the box as Client.ini has it (clear), "确定".
    Activate(who.alice);
    ASSERT_NO_FATAL_FAILURE(
        DataDrivers(*this).TakeBannerOff(hosts.alice, a, *who.alice.window, "speech-alice", false));

    // Text to speech ("实时文字转音频"): B's speaker carries it.
    const auto dialog = SpeechCommand(a, *who.alice.window, 1, "实时文字转音频");
    ASSERT_TRUE(dialog) << "no text to speech dialog";
    Recording atB;
    ASSERT_TRUE(atB.Start(hosts.b, "speaker"));
    ASSERT_TRUE(waitUntil([&] { return atB.Size() >= 8000; }, 5s));
    a.X("xdotool key --delay 150 ctrl+a BackSpace");
    a.X("xdotool type --delay 80 '" + kSpokenText + "'");
    const size_t from = atB.Size();
    a.X("xdotool key --delay 150 Tab space");
    EXPECT_TRUE(AnswerYes(a, 30s)) << "no \"文字转音频结束\"";
    waitUntil([&] { return atB.Size() >= from + rendering.size() + 16000; }, 10s);
    const HeardSpeech h = HowHeard(rendering, atB.Take(), from);
    std::printf("\"%s\" at B %.1f s after the button: correlation %.2f, %.1f dB\n", kSpokenText.c_str(),
                double(h.lag - from) / 16000, h.carried, h.energy);
    EXPECT_GT(h.energy, -45.0) << "the spoken text at B";
    EXPECT_GT(h.carried, 0.5) << "the spoken text at B";
    EXPECT_EQ(ClientSetting(a.ClientHome(), "ScreenAudioMode"), "0") << "alice's microphone again";
    a.X("xdotool windowactivate --sync " + dialog->id + " key alt+F4");
    EXPECT_TRUE(waitUntil([&] { return a.Windows("实时文字转音频").empty(); }, 10s, 100ms));
    Activate(who.alice);
  });
}

void WholeMeetingEndToEnd::LocalRecording() {
  Step("recording", [&] {
    // alice's room has its tone again, for her recording's sound.
    AlicesTone(true);
    const fs::path file = root.path() / "alice-meeting.mp4", part = file.string() + ".part";
    LocalRecordingEntry(a, *who.alice.window);
    ASSERT_TRUE(SaveAs(a, file)) << "no save dialog";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(PartGrows(file, 40'000, 30s)) << "the recording does not grow";
    EXPECT_FALSE(fs::exists(file));
    Shot(who.alice, "recording-running");
    waitUntil([&] { return std::chrono::steady_clock::now() - started > 15s; }, 20s, 100ms);

    LocalRecordingEntry(a, *who.alice.window);
    ASSERT_TRUE(AnswerYes(a)) << "no question before the stop";
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(file); }, 20s, 100ms)) << "the recording is not closed";
    EXPECT_FALSE(fs::exists(part));

    const auto probe = recordingtest::ProbeFile(file.string());
    ASSERT_TRUE(probe.ok);
    ASSERT_TRUE(probe.Stream("video") && probe.Stream("audio"));
    EXPECT_EQ(probe.Stream("video")->codec, "h264");
    EXPECT_EQ(probe.Stream("audio")->codec, "aac");
    std::printf("alice's recording: %s, %.2f s in the file for %.2f s recorded\n", probe.format.c_str(),
                probe.duration, recorded);
    EXPECT_NEAR(probe.duration, recorded, std::max(2.0, recorded * 0.15));
    // Her camera's flashes (its red on the dark) and her room's tone are in it.
    const auto flashes = recordingtest::FlashTimes(file.string(), 40);
    const auto sound = recordingtest::BeepTimes(file.string(), 0.01);
    std::printf("%zu flashes, sound from %.2f s\n", flashes.size(), sound.empty() ? -1.0 : sound.front());
    EXPECT_GE(flashes.size(), 5u);
    EXPECT_FALSE(sound.empty()) << "no sound in the recording";
    Activate(who.alice);
  });
}

}  // namespace wholemeeting
