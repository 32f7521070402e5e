// Outside input of the video path: a record from the video connection, read
// as a video record and given to a receiving engine (the decoders of its
// tag) and to a screen engine, the way the channels hand them over.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "client/media/video/CMediaEngine.h"
#include "client/media/video/MediaHost.h"
#include "common/records/VideoRecord.h"
#include "render/MemorySurface.h"

namespace {

class NoHost : public MediaHost {
 public:
  int DecodeMode() const override { return 0; }
  void DisableHardwareDecoding() override {}
  void PostSystemMessage(const std::string&) override {}
  void SendScreenSize(int, int, std::stop_token) override {}
  bool IsWindowFullScreen() const override { return false; }
  void SetMjpegEncode() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  render::TextPainter* GetTextPainter() override { return nullptr; }
};

struct Engines {
  NoHost host;
  render::MemorySurface surface{{64, 48}};
  CMediaEngine video{&host, std::string("no hardware")};
  CMediaEngine screen{&host, std::string("no hardware")};
  int32_t sequence = 0;
  Engines() {
    video.Renderer().SetWindow(&surface);
    screen.Renderer().SetWindow(&surface);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engines e;
  const auto record = ReadVideoRecord({data, size});
  if (!record) return 0;
  const int n = int(record->payload.size());
  // Every record as a key frame in order, so each reaches its decoder.
  e.video.PushVideoPacket(record->payload.data(), n, nullptr, record->publisher, record->codecFlag,
                          ++e.sequence, 1);
  e.screen.PushScreenPacket(record->payload.data(), n, record->codecFlag, e.sequence, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (e.video.VideoQueueLength() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return 0;
}
