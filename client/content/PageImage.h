// A page picture as the document view shows and sends it: JPEG and GIF
// through the image layer (platform/image, with its size bounds), BMP and
// smooth resampling through QImage, and the enabled flag that says whether
// a page is shown. Not thread-safe: its owner's image lock guards it.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class PageImage {
 public:
  enum class Format { None, Jpeg, Gif, Bmp };
  // Files larger than this are not read.
  static constexpr uintmax_t kMaxFileBytes = 64u << 20;

  // The picture from encoded bytes or a file in `format`; false (and the
  // picture unchanged) when it does not decode.
  bool Decode(std::span<const uint8_t> data, Format format);
  bool LoadFile(const std::string& path, Format format);
  // Encoded in `format` (None and Bmp as JPEG); empty when there is no
  // picture. `quality` is JPEG's.
  std::vector<uint8_t> Encode(Format format, int quality = kDefaultQuality) const;
  void FromQImage(const QImage& picture, Format format);
  // Resampled smoothly to `width` x `height` (at least 1 x 1).
  void Resample(int width, int height);
  void Clear();

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool on) { m_enabled = on; }
  bool IsNull() const { return m_picture.isNull(); }
  int Width() const { return m_picture.width(); }
  int Height() const { return m_picture.height(); }
  // The format it was loaded in (None for a picture made in memory).
  Format GetFormat() const { return m_format; }
  const QImage& Picture() const { return m_picture; }

  static constexpr int kDefaultQuality = 85;

 private:
  QImage m_picture;  // Format_RGB32
  Format m_format = Format::None;
  bool m_enabled = false;
};
