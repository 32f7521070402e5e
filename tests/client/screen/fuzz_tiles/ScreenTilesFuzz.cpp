// Outside input of the screen coders' readers: a tile record's coded bytes
// given to the decoder of each mode, and the JPEG and GIF readers of the
// picture layer. The first byte picks the reader, the second the passes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "client/screen/CScreenTileCoder.h"
#include "client/screen/TileCodings.h"
#include "image/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> body(data + 2, size - 2);
  const size_t limit = 1 << 20;
  std::vector<uint8_t> out;
  switch (data[0] % 8) {
    case 0:
      screen::HuffmanDecode(body, out, limit);
      break;
    case 1:
      screen::RunLengthDecode(body, out, limit);
      break;
    case 2: {
      image::Bgr24 picture;
      image::DecodeJpeg(body, picture);
      break;
    }
    case 3: {
      image::Indexed8 picture;
      image::DecodeGif(body, picture);
      break;
    }
    default: {
      static constexpr int kModes[] = {0, 11, 12, 13};
      CScreenTileCoder::DecodeTile(kModes[data[0] % 4], data[1] % 4, body, out, limit);
      break;
    }
  }
  return 0;
}
