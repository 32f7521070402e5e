#include "client/content/PageImage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "image/ImageCodec.h"

bool PageImage::Decode(std::span<const uint8_t> data, Format format) {
  if (data.empty()) return false;
  QImage decoded;
  switch (format) {
    case Format::Jpeg: {
      image::Bgr24 bgr;
      if (!image::DecodeJpeg(data, bgr).ok) return false;
      decoded = QImage(bgr.pixels.data(), bgr.width, bgr.height, bgr.stride, QImage::Format_BGR888)
                    .convertToFormat(QImage::Format_RGB32);
      break;
    }
    case Format::Gif: {
      image::Indexed8 gif;
      if (!image::DecodeGif(data, gif).ok) return false;
      QImage indexed(gif.pixels.data(), gif.width, gif.height, gif.width, QImage::Format_Indexed8);
      QList<QRgb> table;
      for (int i = 0; i < gif.colours; ++i) table.push_back(0xFF000000u | gif.palette[size_t(i)]);
      indexed.setColorTable(table);
      decoded = indexed.convertToFormat(QImage::Format_RGB32);
      break;
    }
    case Format::Bmp: {
      QImage bmp;
      // The size bound of the layer holds for BMP too, read from its header.
      if (data.size() >= 26) {
        int32_t w = 0, h = 0;
        std::memcpy(&w, data.data() + 18, 4);
        std::memcpy(&h, data.data() + 22, 4);
        if (!image::SizeAllowed(w, h < 0 ? -int64_t(h) : h)) return false;
      }
      if (!bmp.loadFromData(data.data(), static_cast<int>(data.size()), "BMP")) return false;
      decoded = bmp.convertToFormat(QImage::Format_RGB32);
      break;
    }
    case Format::None:
      return false;
  }
  if (decoded.isNull()) return false;
  m_picture = std::move(decoded);
  m_format = format;
  return true;
}

bool PageImage::LoadFile(const std::string& path, Format format) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return false;
  return Decode(bytes, format);
}

std::vector<uint8_t> PageImage::Encode(Format format, int quality) const {
  std::vector<uint8_t> out;
  if (m_picture.isNull()) return out;
  if (format == Format::Gif) {
    const QImage indexed = m_picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    std::vector<uint32_t> palette;
    for (QRgb c : indexed.colorTable()) palette.push_back(c & 0x00FFFFFFu);
    if (palette.empty()) palette.push_back(0);
    if (!image::EncodeGif(indexed.constBits(), indexed.width(), indexed.height(),
                          static_cast<int>(indexed.bytesPerLine()), false, palette, out)
             .ok)
      out.clear();
    return out;
  }
  const QImage bgr = m_picture.convertToFormat(QImage::Format_BGR888);
  if (!image::EncodeJpeg(bgr.constBits(), bgr.width(), bgr.height(), static_cast<int>(bgr.bytesPerLine()),
                         false, quality, out)
           .ok)
    out.clear();
  return out;
}

void PageImage::FromQImage(const QImage& picture, Format format) {
  m_picture = picture.convertToFormat(QImage::Format_RGB32);
  m_format = format;
}

void PageImage::Resample(int width, int height) {
  if (m_picture.isNull()) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == m_picture.width() && height == m_picture.height()) return;
  m_picture = m_picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PageImage::Clear() {
  m_picture = QImage();
  m_format = Format::None;
}
