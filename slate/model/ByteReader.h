// A reader over received bytes that tests every length before it reads:
// each step answers whether the bytes were there, and nothing is read past
// the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "slate/model/ShapeBody.h"

namespace slate {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t Remaining() const { return m_size - m_pos; }
  std::size_t Position() const { return m_pos; }
  const uint8_t* Here() const { return m_data + m_pos; }

  // The bytes up to the next NUL, which is consumed; false (nothing
  // consumed) when no NUL lies within the rest.
  bool ReadCString(std::string& out) {
    if (Remaining() == 0) return false;
    const void* nul = std::memchr(Here(), 0, Remaining());
    if (!nul) return false;
    const std::size_t n = static_cast<const uint8_t*>(nul) - Here();
    out.assign(reinterpret_cast<const char*>(Here()), n);
    m_pos += n + 1;
    return true;
  }
  bool ReadInt32(int32_t& out) {
    if (Remaining() < 4) return false;
    out = GetInt32(Here());
    m_pos += 4;
    return true;
  }
  bool ReadBody(ShapeBody& out) {
    if (Remaining() < ShapeBody::kSize) return false;
    out = ShapeBody::Read(Here());
    m_pos += ShapeBody::kSize;
    return true;
  }
  bool Skip(std::size_t n) {
    if (Remaining() < n) return false;
    m_pos += n;
    return true;
  }

 private:
  const uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace slate
