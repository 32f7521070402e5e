// A subscriber in a process of its own, for tests that freeze it: logs in,
// opens its audio and video connections, subscribes to PUBLISHER (again
// every 200 ms until a first record of each medium came) and prints one
// line per data record received ("a SEQ" or "v SEQ"), flushed. With
// "share" it opens its share connection instead, subscribes to the
// publisher's shared data and prints "s SEQ" per whiteboard record (SEQ at 40).
//   relay_test_member NAME PASSWORD ROOM PUBLISHER [share]
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/RelayClients.h"

using namespace relaytest;

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: relay_test_member NAME PASSWORD ROOM PUBLISHER\n", stderr);
    return 2;
  }
  testclient::Member m = testclient::JoinAsMember(argv[1], argv[2], argv[3]);
  if (!m.control || !m.control->WaitType(ControlType::AssignUserId)) return 1;
  if (argc > 5 && std::string(argv[5]) == "share") {
    auto share = MediaConnection(argv[1], m.login.token, kFilePort, MediaKind::Share);
    if (!share) return 1;
    auto subscribe = MediaRecord(MediaOp::Subscribe, MediaKind::Share, argv[4]);
    bool seen = false;
    for (;;) {
      if (!seen) share->Send(subscribe.data(), subscribe.size());
      auto r = share->WaitFor(
          [](const Record& x) { return x.size() >= 44 && x[1] == uint8_t(MediaKind::Whiteboard); },
          std::chrono::milliseconds(200));
      if (!r) {
        if (!share->IsOpen()) return 0;
        continue;
      }
      seen = true;
      int32_t seq = 0;
      std::memcpy(&seq, r->data() + 40, sizeof seq);
      std::printf("s %d\n", seq);
      std::fflush(stdout);
    }
  }
  auto audio = MediaConnection(argv[1], m.login.token, kAudioPort, MediaKind::Audio);
  auto video = MediaConnection(argv[1], m.login.token, kVideoPort, MediaKind::Video);
  if (!audio || !video) return 1;
  const std::string publisher = argv[4];
  auto watch = [&](ProtocolClient& c, MediaKind kind, char tag) {
    auto subscribe = MediaRecord(MediaOp::Subscribe, kind, publisher);
    bool seen = false;
    for (;;) {
      if (!seen) c.Send(subscribe.data(), subscribe.size());
      auto r = c.WaitFor([&](const Record& x) { return IsData(x, kind); }, std::chrono::milliseconds(200));
      if (!r) {
        if (!c.IsOpen()) return;
        continue;
      }
      seen = true;
      std::printf("%c %d\n", tag, SeqOf(*r));
      std::fflush(stdout);
    }
  };
  std::thread a([&] { watch(*audio, MediaKind::Audio, 'a'); });
  watch(*video, MediaKind::Video, 'v');
  a.join();
  return 0;
}
