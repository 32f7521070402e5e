// Fixtures of the video tests: a media host that records what the engines
// tell it, test pictures, encoded streams made with libavcodec, and picture
// comparison.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/media/video/MediaHost.h"

namespace videotest {

class FakeHost : public MediaHost {
 public:
  int DecodeMode() const override { return decodeMode.load(); }
  void DisableHardwareDecoding() override {
    decodeMode.store(0);
    disabled.fetch_add(1);
  }
  void PostSystemMessage(const std::string& text) override;
  void SendScreenSize(int width, int height, std::stop_token) override;
  bool IsWindowFullScreen() const override { return fullScreen.load(); }
  void SetMjpegEncode() override { mjpegSet.fetch_add(1); }
  void ShowMessage(const std::string& caption, const std::string& text) override;
  render::TextPainter* GetTextPainter() override { return painter; }

  std::vector<std::string> Messages() const;
  std::vector<std::pair<int, int>> ScreenSizes() const;
  std::vector<std::pair<std::string, std::string>> Boxes() const;

  std::atomic<int> decodeMode{0};
  std::atomic<int> disabled{0};
  std::atomic<bool> fullScreen{false};
  std::atomic<int> mjpegSet{0};
  render::TextPainter* painter = nullptr;

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_messages;
  std::vector<std::pair<int, int>> m_sizes;
  std::vector<std::pair<std::string, std::string>> m_boxes;
};

// A BGR24 picture that differs from frame to frame: gradients and a block
// that moves with `index`.
std::vector<uint8_t> Pattern(int width, int height, int index);

struct EncodedPacket {
  std::vector<uint8_t> data;
  bool key = false;
};
// `frames` pictures of Pattern encoded by the named libavcodec encoder
// ("libx264", "libx265", "mpeg4") with a key frame every `gop` frames.
std::vector<EncodedPacket> EncodeStream(const std::string& encoder, int width, int height, int frames,
                                        int gop);
// One picture as a JPEG sample, the way an MJPEG camera sends it.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& bgr, int width, int height);

// PSNR of the luma-weighted colours of a BGRX picture against a BGR24 one.
double Psnr(const std::vector<uint8_t>& bgrx, const std::vector<uint8_t>& bgr, int width, int height);

}  // namespace videotest
