// Makes a fixture of the recognition library's tests at build time: 16 kHz
// mono samples (raw, 16-bit) encoded into its 40 ms packets as the client
// encodes them, each written behind its length (16-bit little-endian).
//   make-asr-packets IN.raw OUT.asr
#include <opus/opus.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "speech/AsrPacket.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-asr-packets IN.raw OUT.asr\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 1;
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int status = OPUS_OK;
  OpusEncoder* encoder = opus_encoder_create(asr::kRateHz, 1, OPUS_APPLICATION_VOIP, &status);
  if (status != OPUS_OK || raw.empty()) return 1;
  opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(6));
  opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  const size_t chunk = asr::kPacketSamples * 2;
  std::vector<int16_t> pcm(asr::kPacketSamples);
  for (size_t at = 0; at + chunk <= raw.size(); at += chunk) {
    std::copy_n(raw.data() + at, chunk, reinterpret_cast<char*>(pcm.data()));
    unsigned char opus[asr::kMaxOpusBytes];
    const int length = opus_encode(encoder, pcm.data(), asr::kPacketSamples, opus, sizeof opus);
    if (length <= 0) return 1;
    const std::vector<uint8_t> packet = asr::BuildPacket({opus, static_cast<size_t>(length)});
    const unsigned char size[2] = {static_cast<unsigned char>(packet.size() & 0xFF),
                                   static_cast<unsigned char>(packet.size() >> 8)};
    out.write(reinterpret_cast<const char*>(size), 2);
    out.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
  }
  opus_encoder_destroy(encoder);
  return out.good() ? 0 : 1;
}
