#include "image/ImageCodec.h"

#include <gif_lib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace image {
namespace {

struct TjDeleter {
  void operator()(void* handle) const {
    if (handle) tjDestroy(handle);
  }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

Result Fail(std::string why) { return {false, std::move(why)}; }

std::string TjError(void* handle) {
  const char* text = tjGetErrorStr2(handle);
  return text ? text : "unknown error";
}

}  // namespace

bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// --- JPEG -------------------------------------------------------------------

Result EncodeJpeg(const uint8_t* bgr, int width, int height, int stride, bool bottomUp, int quality,
                  std::vector<uint8_t>& out) {
  if (!bgr || !SizeAllowed(width, height) || stride < width * 3) return Fail("bad picture");
  TjHandle handle(tjInitCompress());
  if (!handle) return Fail("no JPEG compressor");
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int flags = bottomUp ? TJFLAG_BOTTOMUP : 0;
  const int q = std::clamp(quality, 1, 100);
  if (tjCompress2(handle.get(), bgr, width, stride, height, TJPF_BGR, &buffer, &size, TJSAMP_420, q, flags) !=
      0) {
    std::string why = TjError(handle.get());
    tjFree(buffer);
    return Fail(why);
  }
  out.assign(buffer, buffer + size);
  tjFree(buffer);
  return {true, {}};
}

std::optional<std::array<int, 2>> JpegSize(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  TjHandle handle(tjInitDecompress());
  if (!handle) return std::nullopt;
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data.data(), static_cast<unsigned long>(data.size()), &w, &h,
                          &subsampling, &colourspace) != 0)
    return std::nullopt;
  return std::array<int, 2>{w, h};
}

Result DecodeJpeg(std::span<const uint8_t> data, Bgr24& out) {
  if (data.empty()) return Fail("empty");
  TjHandle handle(tjInitDecompress());
  if (!handle) return Fail("no JPEG decompressor");
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data.data(), static_cast<unsigned long>(data.size()), &w, &h,
                          &subsampling, &colourspace) != 0)
    return Fail(TjError(handle.get()));
  if (!SizeAllowed(w, h)) return Fail("picture too large");
  Bgr24 picture;
  picture.width = w;
  picture.height = h;
  picture.stride = w * 3;
  picture.pixels.resize(size_t(picture.stride) * h);
  // A truncated picture only warns in libjpeg; here it is an error.
  if (tjDecompress2(handle.get(), data.data(), static_cast<unsigned long>(data.size()), picture.pixels.data(),
                    w, picture.stride, h, TJPF_BGR, TJFLAG_STOPONWARNING) != 0)
    return Fail(TjError(handle.get()));
  out = std::move(picture);
  return {true, {}};
}

// --- GIF --------------------------------------------------------------------

namespace {

struct GifWriteState {
  std::vector<uint8_t>* out;
};
int GifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* state = static_cast<GifWriteState*>(gif->UserData);
  state->out->insert(state->out->end(), bytes, bytes + n);
  return n;
}

struct GifReadState {
  std::span<const uint8_t> data;
  size_t at = 0;
};
int GifRead(GifFileType* gif, GifByteType* bytes, int n) {
  auto* state = static_cast<GifReadState*>(gif->UserData);
  const size_t left = state->data.size() - state->at;
  const size_t take = std::min<size_t>(left, n > 0 ? size_t(n) : 0);
  std::memcpy(bytes, state->data.data() + state->at, take);
  state->at += take;
  return static_cast<int>(take);
}

struct GifWriterCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    if (gif) EGifCloseFile(gif, &error);
  }
};
struct GifReaderCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};
struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error";
}

}  // namespace

Result EncodeGif(const uint8_t* indices, int width, int height, int stride, bool bottomUp,
                 std::span<const uint32_t> palette, std::vector<uint8_t>& out) {
  if (!indices || !SizeAllowed(width, height) || stride < width || palette.empty() || palette.size() > 256)
    return Fail("bad picture");
  int mapSize = 2;
  while (mapSize < int(palette.size())) mapSize *= 2;
  std::vector<GifColorType> colours(mapSize);
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i].Red = uint8_t(palette[i] >> 16);
    colours[i].Green = uint8_t(palette[i] >> 8);
    colours[i].Blue = uint8_t(palette[i]);
  }
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, colours.data()));
  if (!map) return Fail("no colour map");

  std::vector<uint8_t> bytes;
  GifWriteState state{&bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&state, GifWrite, &error));
  if (!gif) return Fail(GifError(error));
  EGifSetGifVersion(gif.get(), true);
  if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
    return Fail(GifError(gif->Error));
  // Indices beyond the palette would point outside the colour map.
  std::vector<GifPixelType> line(width);
  const int last = int(palette.size()) - 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indices + size_t(bottomUp ? height - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) line[x] = std::min<int>(row[x], last);
    if (EGifPutLine(gif.get(), line.data(), width) == GIF_ERROR) return Fail(GifError(gif->Error));
  }
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) return Fail(GifError(error));
  out = std::move(bytes);
  return {true, {}};
}

Result EncodeGif(const Indexed8& picture, std::vector<uint8_t>& out) {
  if (picture.pixels.size() < size_t(picture.width) * std::max(picture.height, 0)) return Fail("bad picture");
  const int colours = std::clamp(picture.colours, 1, 256);
  return EncodeGif(picture.pixels.data(), picture.width, picture.height, picture.width, false,
                   std::span<const uint32_t>(picture.palette.data(), colours), out);
}

Result DecodeGif(std::span<const uint8_t> data, Indexed8& out) {
  if (data.empty()) return Fail("empty");
  GifReadState state{data, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifReaderCloser> gif(DGifOpen(&state, GifRead, &error));
  if (!gif) return Fail(GifError(error));
  if (!SizeAllowed(gif->SWidth, gif->SHeight)) return Fail("picture too large");

  Indexed8 picture;
  picture.width = gif->SWidth;
  picture.height = gif->SHeight;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return Fail(GifError(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return Fail("no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return Fail(GifError(gif->Error));
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return Fail(GifError(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return Fail(GifError(gif->Error));
    const GifImageDesc& desc = gif->Image;
    if (!SizeAllowed(desc.Width, desc.Height)) return Fail("picture too large");
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map && map->ColorCount > 0 && map->Colors) {
      picture.colours = std::min(map->ColorCount, 256);
      for (int i = 0; i < picture.colours; ++i) {
        const GifColorType& c = map->Colors[i];
        picture.palette[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    } else {
      picture.colours = 256;
      for (int i = 0; i < 256; ++i) picture.palette[i] = uint32_t(i) * 0x010101u;
    }
    const uint8_t background = uint8_t(std::clamp(gif->SBackGroundColor, 0, 255));
    picture.pixels.assign(size_t(picture.width) * picture.height, background);
    std::vector<GifPixelType> line(desc.Width);
    // Interlaced pictures come in four passes of rows.
    std::vector<int> rows;
    rows.reserve(desc.Height);
    if (desc.Interlace) {
      static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return Fail(GifError(gif->Error));
      const int64_t top = int64_t(desc.Top) + y;
      if (top < 0 || top >= picture.height) continue;
      uint8_t* dst = picture.pixels.data() + size_t(top) * picture.width;
      for (int x = 0; x < desc.Width; ++x) {
        const int64_t left = int64_t(desc.Left) + x;
        if (left >= 0 && left < picture.width) dst[left] = line[x];
      }
    }
    out = std::move(picture);
    return {true, {}};
  }
}

}  // namespace image
