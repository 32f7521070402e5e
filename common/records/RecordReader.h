// Checked reading of records that arrive from the network. Every read is
// bounded by the received length; the first failure sticks, so a parser reads
// its fields one after the other and tests ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

enum class RecordError : uint8_t {
  None = 0,
  TooShort,      // shorter than its type needs
  TooLong,       // longer than its type allows
  Unterminated,  // a zero-terminated text without its zero inside its field
  BadCount,      // a count larger than the record holds, or negative
};

const char* DescribeRecordError(RecordError error);

class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
  explicit RecordReader(std::span<const uint8_t> bytes) : RecordReader(bytes.data(), bytes.size()) {}

  bool ok() const { return m_error == RecordError::None; }
  RecordError error() const { return m_error; }
  size_t size() const { return m_size; }
  void fail(RecordError error) {
    if (m_error == RecordError::None) m_error = error;
  }

  // Fails with TooShort unless the record holds at least n bytes.
  bool need(size_t n) {
    if (m_size < n) fail(RecordError::TooShort);
    return ok();
  }
  bool atMost(size_t n) {
    if (m_size > n) fail(RecordError::TooLong);
    return ok();
  }

  // Copies the record's first bytes over the trivially copyable image `out`:
  // at least minSize bytes must be there; bytes past the end of a shorter
  // record keep what `out` held (a zeroed image reads them as 0).
  template <class T>
  bool image(T& out, size_t minSize = sizeof(T)) {
    if (!need(minSize)) return false;
    std::memcpy(static_cast<void*>(&out), m_data, m_size < sizeof(T) ? m_size : sizeof(T));
    return true;
  }

  uint8_t u8(size_t offset) {
    if (!need(offset + 1)) return 0;
    return m_data[offset];
  }
  int32_t i32(size_t offset) {
    if (!need(offset + 4)) return 0;
    uint32_t v = uint32_t(m_data[offset]) | uint32_t(m_data[offset + 1]) << 8 |
                 uint32_t(m_data[offset + 2]) << 16 | uint32_t(m_data[offset + 3]) << 24;
    return static_cast<int32_t>(v);
  }

  // A fixed-width name: the bytes up to the first zero or the field width,
  // whichever comes first. A name that fills its field is not terminated.
  std::string name(size_t offset, size_t width) {
    if (!need(offset + width)) return {};
    const char* p = reinterpret_cast<const char*>(m_data + offset);
    return std::string(p, ::strnlen(p, width));
  }

  // A zero-terminated text in a field of `width` bytes (cut at the record's
  // end when the record is shorter): fails with Unterminated when no zero
  // lies inside the field and the record.
  std::string text(size_t offset, size_t width) {
    if (!need(offset)) return {};
    size_t avail = m_size - offset < width ? m_size - offset : width;
    const char* p = reinterpret_cast<const char*>(m_data + offset);
    size_t n = ::strnlen(p, avail);
    if (n == avail) {
      fail(RecordError::Unterminated);
      return {};
    }
    return std::string(p, n);
  }

  // The text from `offset` to the first zero or the end of the record.
  std::string textToEnd(size_t offset) {
    if (!need(offset)) return {};
    const char* p = reinterpret_cast<const char*>(m_data + offset);
    return std::string(p, ::strnlen(p, m_size - offset));
  }

  // The bytes from `offset` to the end of the record.
  std::span<const uint8_t> rest(size_t offset) {
    if (!need(offset)) return {};
    return {m_data + offset, m_size - offset};
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  RecordError m_error = RecordError::None;
};
