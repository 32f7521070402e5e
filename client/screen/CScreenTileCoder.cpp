#include "client/screen/CScreenTileCoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/screen/TileCodings.h"
#include "desktop/Convert.h"
#include "image/ImageCodec.h"

namespace {

constexpr size_t kInfoHeader = 40;

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A DIB's header: the 40-byte info header, then the colour table.
std::vector<uint8_t> DibHeader(int width, int height, int bits, std::span<const uint32_t> palette) {
  const int stride = bits == 8 ? desktop::Stride8(width) : desktop::Stride24(width);
  std::vector<uint8_t> dib(kInfoHeader + 4 * palette.size());
  uint8_t* h = dib.data();
  Put32(h, 40);
  Put32(h + 4, uint32_t(width));
  Put32(h + 8, uint32_t(height));
  Put16(h + 12, 1);
  Put16(h + 14, uint16_t(bits));
  Put32(h + 16, 0);  // no compression
  Put32(h + 20, uint32_t(stride) * uint32_t(height));
  for (size_t i = 0; i < palette.size(); ++i) Put32(h + kInfoHeader + 4 * i, palette[i] & 0xFFFFFF);
  return dib;
}

struct Dib8 {
  int width = 0, height = 0, stride = 0;
  const uint8_t* palette = nullptr;  // 256 RGBQUADs
  const uint8_t* rows = nullptr;     // bottom-up
};

bool ReadDib8(std::span<const uint8_t> dib, Dib8& out) {
  if (dib.size() < CScreenTileCoder::kHeaderSize || Get32(dib.data()) != 40 || Get16(dib.data() + 14) != 8)
    return false;
  const int32_t w = int32_t(Get32(dib.data() + 4)), h = int32_t(Get32(dib.data() + 8));
  if (!image::SizeAllowed(w, h)) return false;
  out.width = w, out.height = h, out.stride = desktop::Stride8(w);
  if (dib.size() - CScreenTileCoder::kHeaderSize < size_t(out.stride) * h) return false;
  out.palette = dib.data() + kInfoHeader;
  out.rows = dib.data() + CScreenTileCoder::kHeaderSize;
  return true;
}

bool CodeJpeg(std::span<const uint8_t> dib, int quality, std::vector<uint8_t>& out) {
  Dib8 d;
  if (!ReadDib8(dib, d)) return false;
  // Through 16-bit colour first (five bits a channel), as the tiles' JPEG
  // form has always been.
  std::vector<uint8_t> bgr(size_t(d.width) * 3 * d.height);
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* s = d.rows + size_t(y) * d.stride;
    uint8_t* o = bgr.data() + size_t(y) * d.width * 3;
    for (int x = 0; x < d.width; ++x) {
      const uint8_t* c = d.palette + 4 * s[x];
      o[3 * x] = c[0] & 0xF8, o[3 * x + 1] = c[1] & 0xF8, o[3 * x + 2] = c[2] & 0xF8;
    }
  }
  return image::EncodeJpeg(bgr.data(), d.width, d.height, d.width * 3, true, quality & 0xFF, out).ok;
}

bool CodeGif(std::span<const uint8_t> dib, std::vector<uint8_t>& out) {
  Dib8 d;
  if (!ReadDib8(dib, d)) return false;
  std::array<uint32_t, 256> palette;
  for (int i = 0; i < 256; ++i) palette[i] = Get32(d.palette + 4 * i) & 0xFFFFFF;
  return image::EncodeGif(d.rows, d.width, d.height, d.stride, true, palette, out).ok;
}

}  // namespace

CScreenTileCoder::CScreenTileCoder(std::shared_ptr<desktop::XConnection> display, ScreenTileSink& sink,
                                   int width, int height)
    : m_x(std::move(display)), m_sink(sink) {
  if (m_x) {
    m_source = std::make_unique<desktop::ScreenSource>(m_x);
    m_screenWidth = m_x->Width();
    m_screenHeight = m_x->Height();
  } else {
    m_screenWidth = width;
    m_screenHeight = height;
  }
  m_tileWidth = m_screenWidth / kColumns;
  m_tileHeight = m_screenHeight / kRows;
  sys::MutexLock lock(m_lock);
  if (m_tileWidth <= 0 || m_tileHeight <= 0) return;
  for (int i = 0; i < kColumns; ++i)
    for (int j = 0; j < kRows; ++j) {
      Tile t;
      t.column = i, t.row = j;
      t.x0 = i * m_tileWidth, t.x1 = t.x0 + m_tileWidth;
      t.y0 = j * m_tileHeight, t.y1 = t.y0 + m_tileHeight;
      m_tiles.push_back(std::move(t));
    }
}

CScreenTileCoder::~CScreenTileCoder() = default;

void CScreenTileCoder::SetMode(int mode) {
  if (mode != 0 && (mode < 10 || mode > 14)) return;
  sys::MutexLock lock(m_lock);
  m_mode = mode;
}

int CScreenTileCoder::Mode() const {
  sys::MutexLock lock(m_lock);
  return m_mode;
}

void CScreenTileCoder::SetJpegQuality(int quality) {
  sys::MutexLock lock(m_lock);
  m_jpegQuality = quality;
}

int CScreenTileCoder::TileCount() const {
  sys::MutexLock lock(m_lock);
  return int(m_tiles.size());
}

size_t CScreenTileCoder::DibSize() const {
  return kHeaderSize + size_t(desktop::Stride8(m_tileWidth)) * m_tileHeight;
}

void CScreenTileCoder::SetPictureSourceForTesting(std::function<bool(desktop::Picture&)> source) {
  sys::MutexLock lock(m_lock);
  m_pictureSource = std::move(source);
}

std::array<uint8_t, 81> CScreenTileCoder::HeaderText(int passes, int column, int row, long reserved,
                                                     long dibSize, long codedSize) {
  std::array<uint8_t, 81> text{};
  std::snprintf(reinterpret_cast<char*>(text.data()), text.size(), "%d;%d;%d;%ld;%ld;%ld;", passes, column,
                row, reserved, dibSize, codedSize);
  return text;
}

bool CScreenTileCoder::CodeTile(int mode, int jpegQuality, std::span<const uint8_t> dib,
                                std::vector<uint8_t>& out, int& passes) {
  passes = 1;
  switch (mode) {
    case 0:
      out.assign(dib.begin(), dib.end());
      return true;
    case 10:
      return CodeJpeg(dib, jpegQuality, out);
    case 11: {
      // Coded again while that still shrinks; every buffer grows as the
      // coding needs, so a pass longer than its input overruns nothing.
      passes = 0;
      size_t limit = dib.size() + 1536;
      std::vector<uint8_t> data(dib.begin(), dib.end());
      out.clear();
      size_t estimate = screen::HuffmanCodedSize(data);
      while (estimate < limit) {
        screen::HuffmanEncode(data, out);
        data = out;
        limit = out.size();
        ++passes;
        estimate = screen::HuffmanCodedSize(data);
      }
      if (passes == 0) out.assign(dib.begin(), dib.end());
      return true;
    }
    case 12:
      screen::RunLengthEncode(dib, out);
      return true;
    case 13: {
      std::vector<uint8_t> runs;
      screen::RunLengthEncode(dib, runs);
      screen::HuffmanEncode(runs, out);
      return true;
    }
    case 14:
      return CodeGif(dib, out);
    default:
      return false;
  }
}

bool CScreenTileCoder::DecodeTile(int mode, int passes, std::span<const uint8_t> coded,
                                  std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  switch (mode) {
    case 0:
      if (coded.size() > limit) return false;
      out.assign(coded.begin(), coded.end());
      return true;
    case 11: {
      if (passes < 0 || passes > 16) return false;
      std::vector<uint8_t> data(coded.begin(), coded.end());
      // Inner passes decode to the next pass's block, which may be larger
      // than the DIB by at most the tree and the last word.
      const size_t passLimit = limit + 2048;
      for (int i = 0; i < passes; ++i) {
        if (!screen::HuffmanDecode(data, out, i + 1 == passes ? limit : passLimit)) return false;
        data.swap(out);
      }
      if (data.size() > limit) return false;
      out.swap(data);
      return true;
    }
    case 12:
      return screen::RunLengthDecode(coded, out, limit);
    case 13: {
      std::vector<uint8_t> runs;
      // The run-length block of a DIB is at most 9/8 of it and a word.
      if (!screen::HuffmanDecode(coded, runs, limit + limit / 8 + 8)) return false;
      return screen::RunLengthDecode(runs, out, limit);
    }
    case 10: {
      image::Bgr24 picture;
      if (!image::DecodeJpeg(coded, picture).ok) return false;
      const int stride = desktop::Stride24(picture.width);
      if (size_t(stride) * picture.height + kInfoHeader > limit) return false;
      out = DibHeader(picture.width, picture.height, 24, {});
      out.resize(kInfoHeader + size_t(stride) * picture.height, 0);
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(out.data() + kInfoHeader + size_t(picture.height - 1 - y) * stride,
                    picture.pixels.data() + size_t(y) * picture.stride, size_t(picture.width) * 3);
      return true;
    }
    case 14: {
      image::Indexed8 picture;
      if (!image::DecodeGif(coded, picture).ok) return false;
      const int stride = desktop::Stride8(picture.width);
      if (kHeaderSize + size_t(stride) * picture.height > limit) return false;
      std::array<uint32_t, 256> palette{};
      std::copy(picture.palette.begin(), picture.palette.begin() + std::clamp(picture.colours, 0, 256),
                palette.begin());
      out = DibHeader(picture.width, picture.height, 8, palette);
      out.resize(kHeaderSize + size_t(stride) * picture.height, 0);
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(out.data() + kHeaderSize + size_t(picture.height - 1 - y) * stride,
                    picture.pixels.data() + size_t(y) * picture.width, size_t(picture.width));
      return true;
    }
    default:
      return false;
  }
}

bool CScreenTileCoder::grabScreen() {
  if (m_pictureSource)
    return m_pictureSource(m_picture) && m_picture.width >= m_screenWidth &&
           m_picture.height >= m_screenHeight;
  if (!m_source) return false;
  return m_source->Grab({0, 0, m_screenWidth, m_screenHeight}, m_picture) !=
         desktop::ScreenSource::Grabbed::Failed;
}

void CScreenTileCoder::grabTile(Tile& tile) {
  const int w = tile.x1 - tile.x0, h = tile.y1 - tile.y0;
  const size_t size = DibSize();
  if (tile.current.size() != size) {
    tile.current = DibHeader(w, h, 8, desktop::Palette8());
    tile.current.resize(size, 0);
  }
  std::span<uint8_t> rows(tile.current.data() + kHeaderSize, size - kHeaderSize);
  if (!desktop::ToPaletted8(m_picture, {tile.x0, tile.y0, w, h}, rows)) {
    tile.changed = false;
    return;
  }
  if (!tile.grabbed) {
    tile.previous = tile.work = tile.current;
    tile.grabbed = true;
    tile.changed = true;
    return;
  }
  tile.changed = std::memcmp(tile.current.data() + kHeaderSize, tile.previous.data() + kHeaderSize,
                             size - kHeaderSize) != 0;
  if (tile.changed) tile.previous = tile.work = tile.current;
}

int CScreenTileCoder::SendChangedTiles(int argument) {
  sys::MutexLock lock(m_lock);
  if (!m_sink.ScreenConnected()) return 1;
  if (m_tiles.empty() || !grabScreen()) return 0;
  int changed = 0;
  for (Tile& t : m_tiles) {
    grabTile(t);
    if (t.changed) ++changed;
  }
  if (changed == 0) return 0;
  int sent = 0;
  for (Tile& t : m_tiles) {
    if (!t.changed) continue;
    ++sent;
    int passes = 1;
    if (!CodeTile(m_mode, m_jpegQuality, t.work, t.coded, passes)) {
      // A picture coder that fails leaves the tile raw rather than lost.
      t.coded = t.work;
    }
    const auto header = HeaderText(passes, t.column, t.row, 0, long(t.work.size()), long(t.coded.size()));
    m_sink.SendTile(header, sent == changed, uint8_t(argument), t.coded);
    t.coded.clear();
  }
  return changed;
}
