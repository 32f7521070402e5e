// What the media tests of two hosts share (the movie, speech and
// recording tests and the whole meeting's media steps): the streaming
// menu and its file dialog, the movie viewer's colours and a tone in a
// recording of a sink; espeak-ng's sentences played into a microphone and
// the recognised text in the client's pane, the recognition dialog and
// how well a rendering came through; the local recording's menu entry and
// the save dialog.
#pragma once

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "MeetingScreens.h"
#include "common/util/CIniFile.h"
#include "support/EchoSignals.h"

namespace mediadrivers {

using namespace std::chrono_literals;
using meetinghosts::Host;
using meetingscreens::Place;
using testsupport::waitUntil;

// --- Movies

inline const std::string kViewerTitle = "远程流媒体播放（双击视频全屏）";

// The movie colours in their order (make-movies.sh: red, green, blue,
// yellow, magenta, cyan), -1 for none of them.
inline int MovieColourOf(QRgb p) {
  auto high = [](int v) { return v > 150; };
  auto low = [](int v) { return v < 90; };
  const int r = qRed(p), g = qGreen(p), b = qBlue(p);
  const bool rows[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int i = 0; i < 6; ++i)
    if ((rows[i][0] ? high(r) : low(r)) && (rows[i][1] ? high(g) : low(g)) && (rows[i][2] ? high(b) : low(b)))
      return i;
  return -1;
}
constexpr int kMovieYellow = 3;

// The movie colour at the centre of the window at `p` in the screenshot.
inline int ColourAtCentre(const std::string& png, const Place& p) {
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return -1;
  return MovieColourOf(image.pixel(p.x + p.width / 2, p.y + p.height / 2));
}

// Power of `hz` relative to the signal's whole power (Goertzel), of 16 kHz
// samples.
inline double ToneShare(const echotest::Samples& s, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / 16000);
  double a = 0, b = 0, total = 0;
  for (int16_t v : s) {
    const double c = v + k * a - b;
    b = a;
    a = c;
    total += double(v) * v;
  }
  const double power = a * a + b * b - k * a * b;
  return total > 0 ? 2 * power / (total * double(s.size())) : 0;
}

// The last `count` samples of a recording's file (16 kHz mono s16le) that
// is still being written, fewer when it is shorter.
inline echotest::Samples LastSamples(const std::filesystem::path& file, size_t count) {
  const std::string bytes = testsupport::readFile(file);
  const size_t samples = bytes.size() / 2, n = std::min(samples, count);
  echotest::Samples out(n);
  std::memcpy(out.data(), bytes.data() + (samples - n) * 2, n * 2);
  return out;
}

// A second of the recording so far in which `hz` carries most of the
// sound, within `timeout`.
inline bool HearsTone(const meetingscreens::Recording& r, double hz,
                      std::chrono::milliseconds timeout = 20s) {
  double best = 0;
  const bool heard = waitUntil(
      [&] {
        const echotest::Samples last = LastSamples(r.file, 16000);
        if (last.size() < 16000) return false;
        best = std::max(best, ToneShare(last, hz));
        return best > 0.8;
      },
      timeout, 250ms);
  // How steady the sound was: the tenths of a second of the last five
  // seconds whose own share of `hz` falls below 0.9 (a gap or a jump).
  const echotest::Samples recent = LastSamples(r.file, 80000);
  int rough = 0, tenths = 0;
  for (size_t at = 0; at + 1600 <= recent.size(); at += 1600, ++tenths) {
    const echotest::Samples tenth(recent.begin() + at, recent.begin() + at + 1600);
    rough += ToneShare(tenth, hz) < 0.9;
  }
  std::printf("%.0f Hz: at best %.2f of a second's sound; %d of %d tenths rough\n", hz, best, rough, tenths);
  return heard;
}

// An entry of "流媒体播放(&B)", `downs` Down keys from its first (which
// the menu opens on), until the window `title` shows; the window, activated.
inline std::optional<testx11::Window> OpenStreaming(const Host& host, const testx11::Window& main,
                                                    const std::string& title, int downs) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string keys = "alt+b";
    for (int i = 0; i < downs; ++i) keys += " Down";
    host.X("xdotool windowactivate --sync " + main.id + " key --delay 250 " + keys + " Return");
    if (auto w = meetingscreens::WaitForWindowOn(host, title, 4s)) return w;
    host.X("xdotool key --delay 250 Escape Escape");
  }
  return std::nullopt;
}
// The movie dialog's "播放" (its window activated).
inline void PressPlay(const Host& host, const testx11::Window& dialog) {
  host.X("xdotool mousemove --window " + dialog.id + " 345 499 click 1");
}
// The file dialog ("打开") answered with `path`.
inline bool ChooseFile(const Host& host, const std::string& path) {
  if (!meetingscreens::WaitForWindowOn(host, "打开", 15s)) return false;
  host.X("xdotool sleep 0.5 type --delay 30 '" + path + "'");
  host.X("xdotool key Return");
  return true;
}

// --- Speech

// A sentence of espeak-ng's for a host's microphone, as a file of raw
// 16 kHz samples in `folder`; its samples in `samples` when given.
inline std::filesystem::path SpeechFile(const std::filesystem::path& folder, const std::string& voice,
                                        const std::string& text, echotest::Samples* samples = nullptr) {
  static int made = 0;  // each sentence a file of its own
  echotest::SignalMaker maker(folder);
  echotest::Samples s;
  EXPECT_TRUE(maker.Speech(voice, text, s)) << maker.Error();
  s = echotest::Normalised(s, 0.5);
  if (samples) *samples = s;
  const std::filesystem::path file = folder / ("sentence-" + std::to_string(++made) + ".raw");
  testsupport::writeFile(file, std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2));
  return file;
}

// Plays the file into the host's microphone until `heard` holds.
inline bool SayIntoMicrophoneUntil(const Host& host, const std::filesystem::path& file,
                                   const std::function<bool()>& heard,
                                   std::chrono::milliseconds timeout = 60s) {
  return waitUntil(
      [&] {
        meetinghosts::Child mouth;
        mouth.Start({"pacat", "--playback", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d",
                     "mic", file.string()},
                    -1, {{"PULSE_SERVER", host.pulseServer}});
        const bool done = waitUntil(heard, 8s, 200ms);
        mouth.Stop();
        return done;
      },
      timeout, 1ms);
}

// A client's text pane as its chat history keeps it, its line ends as they
// were.
inline std::string PaneText(const std::filesystem::path& clientHome) {
  const std::string history =
      CZqKernel_String::Ansi2UTF8(testsupport::readFile(clientHome / "chatMessage.xml"));
  return std::regex_replace(std::regex_replace(history, std::regex("&#13;"), "\r"), std::regex("&#10;"),
                            "\n");
}
// The recognised `text` in the client's pane, under its heading.
inline bool Recognised(const std::filesystem::path& clientHome, const std::string& text) {
  return PaneText(clientHome).find("语音识别文字\r\n" + text + "\r\n") != std::string::npos;
}
// The recognised text as the client's transcript keeps it.
inline std::string Transcript(const std::filesystem::path& clientHome) {
  return CZqKernel_String::Ansi2UTF8(testsupport::readFile(clientHome / "RealtimeText.txt"));
}
inline std::string ClientSetting(const std::filesystem::path& clientHome, const std::string& key) {
  return CIniFile((clientHome / "Client.ini").string()).ReadString("Client", key, "");
}

// One of the commands of the menu "语音文字转换" (the one after "数据功能")
// of the main window: its first (speech to text, "实时语音转文字") or
// second (text to speech, "实时文字转音频") entry. Its dialog, activated.
inline std::optional<testx11::Window> SpeechCommand(const Host& host, const testx11::Window& main, int entry,
                                                    const std::string& dialogTitle) {
  std::string keys = "alt+f Right";
  for (int i = 0; i < entry; ++i) keys += " Down";
  host.X("xdotool windowactivate --sync " + main.id + " key --delay 300 " + keys + " Return");
  return meetingscreens::WaitForWindowOn(host, dialogTitle);
}
// The recognition dialog filled in the first time: the three credentials,
// the own speech as the source, the subtitle ticked; its start button has
// the focus next ("Tab space" starts).
inline void FillRecognitionDialog(const Host& host) {
  host.X("xdotool type --delay 80 'app-1'");
  host.X("xdotool key --delay 150 Tab");
  host.X("xdotool type --delay 80 'id-1'");
  host.X("xdotool key --delay 150 Tab");
  host.X("xdotool type --delay 80 'key-1'");
  host.X("xdotool key --delay 150 Tab Down Tab space");
}

// How a rendering of speech came through in what a sink's recording heard
// from sample `from` on: where it begins, the likeness of each part of it
// to the rendering, the energy heard.
struct HeardSpeech {
  size_t lag = 0;
  double carried = 0, energy = -100;
};
inline HeardSpeech HowHeard(const echotest::Samples& rendering, const echotest::Samples& heard, size_t from) {
  HeardSpeech h;
  if (heard.size() <= from + rendering.size()) return h;
  h.lag = echotest::Align(rendering, heard, from, heard.size() - rendering.size()).first;
  h.carried = echotest::Carried(rendering, heard, std::max(from, h.lag > 4000 ? h.lag - 4000 : 0));
  h.energy = echotest::EnergyDb(heard, from, heard.size());
  return h;
}

// --- Recording

// "录像(&R)" > "本地录制" > its one enabled entry (开始录制 while idle,
// 停止录制 while recording).
inline void LocalRecordingEntry(const Host& host, const testx11::Window& main) {
  host.X("xdotool windowactivate --sync " + main.id + " key --delay 300 alt+r Down Right Return");
}
// The save dialog ("另存为") answered with `file`.
inline bool SaveAs(const Host& host, const std::filesystem::path& file) {
  if (!meetingscreens::WaitForWindowOn(host, "另存为")) return false;
  host.X("xdotool key --delay 100 ctrl+a BackSpace");
  host.X("xdotool type --delay 60 '" + file.string() + "'");
  host.X("xdotool key Return");
  return true;
}

// A recording under way: its temporary file (the final name with ".part")
// has grown past `bytes` within `timeout`.
inline bool PartGrows(const std::filesystem::path& file, std::uintmax_t bytes,
                      std::chrono::milliseconds timeout) {
  const std::filesystem::path part = file.string() + ".part";
  return waitUntil(
      [&] {
        std::error_code e;
        return std::filesystem::file_size(part, e) > bytes && !e;
      },
      timeout, 200ms);
}

}  // namespace mediadrivers
