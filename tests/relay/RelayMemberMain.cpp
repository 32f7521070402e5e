// A subscriber in a process of its own, for tests that freeze it: logs in,
// opens its audio and video connections, subscribes to PUBLISHER (again
// every 200 ms until a first record of each medium came) and prints one
// line per data record received ("a SEQ" or "v SEQ"), flushed.
//   relay_test_member NAME PASSWORD ROOM PUBLISHER
#include <cstdio>
#include <thread>

#include "relay/RelayClients.h"

using namespace relaytest;

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: relay_test_member NAME PASSWORD ROOM PUBLISHER\n", stderr);
    return 2;
  }
  testclient::Member m = testclient::JoinAsMember(argv[1], argv[2], argv[3]);
  if (!m.control || !m.control->WaitType(ControlType::AssignUserId)) return 1;
  auto audio = MediaConnection(argv[1], kAudioPort, MediaKind::Audio);
  auto video = MediaConnection(argv[1], kVideoPort, MediaKind::Video);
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
