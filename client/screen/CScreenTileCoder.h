// The client's second screen coder: the primary screen cut into a grid of
// 8 x 4 tiles, each grabbed as an 8-bit paletted DIB (40-byte header, 256
// colours, rows bottom-up), and the tiles that changed since the last
// sweep coded by one of six modes and sent as kind-33 records on the
// screen connection. The main window creates it; nothing drives a sweep
// today (its timer stays unstarted), and no server relays kind 33.
//
// Modes: 0 raw, 10 JPEG (16-bit colour first), 11 Huffman repeated while
// it shrinks, 12 run-length, 13 run-length then Huffman, 14 GIF.
// DecodeTile undoes the lossless ones (0, 11, 12, 13) and decodes the
// pictures of 10 and 14.
//
// Threads: a sweep holds the coder's lock throughout; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/Picture.h"
#include "desktop/ScreenSource.h"
#include "desktop/XConnection.h"
#include "sys/Mutex.h"

// Where the coder's records go (the conference core's SendScreenTileData).
class ScreenTileSink {
 public:
  virtual ~ScreenTileSink() = default;
  virtual bool ScreenConnected() = 0;
  // One tile: the 81-byte header text field, the last-tile flag, the
  // sweep's argument and the coded tile.
  virtual bool SendTile(std::span<const uint8_t, 81> header, bool lastTile, uint8_t argument,
                        std::span<const uint8_t> coded) = 0;
};

class CScreenTileCoder {
 public:
  static constexpr int kColumns = 8, kRows = 4;
  static constexpr int kHeaderSize = 40 + 4 * 256;  // 1064

  // The grid is cut from the screen's size (or `width` x `height` when the
  // display is null, for tests that feed pictures).
  CScreenTileCoder(std::shared_ptr<desktop::XConnection> display, ScreenTileSink& sink, int width = 0,
                   int height = 0);
  ~CScreenTileCoder();
  CScreenTileCoder(const CScreenTileCoder&) = delete;
  CScreenTileCoder& operator=(const CScreenTileCoder&) = delete;

  // One sweep: the number of changed tiles (all sent), or 1 without a
  // screen connection (then nothing is grabbed or sent).
  int SendChangedTiles(int argument);

  void SetMode(int mode);  // 0, 10, 11, 12, 13 or 14; others are refused
  int Mode() const;
  void SetJpegQuality(int quality);
  int TileCount() const;
  int TileWidth() const { return m_tileWidth; }
  int TileHeight() const { return m_tileHeight; }
  size_t DibSize() const;

  // One tile's DIB coded by `mode` into `out`; `passes` as the header
  // carries it. False only when a picture coder failed.
  static bool CodeTile(int mode, int jpegQuality, std::span<const uint8_t> dib, std::vector<uint8_t>& out,
                       int& passes);
  // The inverse for the lossless modes (the DIB again, `passes` from the
  // header for mode 11), and for 10 and 14 the decoded picture as a DIB of
  // the same form (24-bit rows for JPEG). False on damaged input or a DIB
  // larger than `limit`.
  static bool DecodeTile(int mode, int passes, std::span<const uint8_t> coded, std::vector<uint8_t>& out,
                         size_t limit);
  // The header text "%d;%d;%d;%ld;%ld;%ld;" in its 81-byte field.
  static std::array<uint8_t, 81> HeaderText(int passes, int column, int row, long reserved, long dibSize,
                                            long codedSize);

  // Test seam: the screen picture comes from here instead of the display.
  void SetPictureSourceForTesting(std::function<bool(desktop::Picture&)> source);

 private:
  struct Tile {
    int column = 0, row = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::vector<uint8_t> current, previous, work;
    std::vector<uint8_t> coded;
    bool grabbed = false, changed = false;
  };
  bool grabScreen() REQUIRES(m_lock);
  void grabTile(Tile& tile) REQUIRES(m_lock);

  std::shared_ptr<desktop::XConnection> m_x;
  std::unique_ptr<desktop::ScreenSource> m_source;
  ScreenTileSink& m_sink;
  int m_screenWidth = 0, m_screenHeight = 0;
  int m_tileWidth = 0, m_tileHeight = 0;
  mutable sys::Mutex m_lock;
  int m_mode GUARDED_BY(m_lock) = 14;
  int m_jpegQuality GUARDED_BY(m_lock) = 60;
  std::vector<Tile> m_tiles GUARDED_BY(m_lock);
  desktop::Picture m_picture GUARDED_BY(m_lock);
  std::function<bool(desktop::Picture&)> m_pictureSource GUARDED_BY(m_lock);
};
