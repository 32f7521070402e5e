// Builds expected record images byte by byte from their documented offsets,
// independently of the structs under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class Image {
 public:
  explicit Image(size_t size) : m_bytes(size, 0) {}
  Image& u8(size_t off, uint8_t v) {
    m_bytes.at(off) = v;
    return *this;
  }
  Image& i32(size_t off, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_bytes.at(off + i) = static_cast<uint8_t>(u >> (8 * i));
    return *this;
  }
  Image& u64(size_t off, uint64_t v) {
    for (int i = 0; i < 8; ++i) m_bytes.at(off + i) = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  Image& str(size_t off, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) m_bytes.at(off + i) = static_cast<uint8_t>(s[i]);
    return *this;
  }
  Image& fill(size_t off, size_t n, uint8_t v) {
    for (size_t i = 0; i < n; ++i) m_bytes.at(off + i) = v;
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  operator std::vector<uint8_t>() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};
