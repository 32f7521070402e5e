// The whiteboard's records beside the shape record: the selection record
// (moves, recolourings, erasures), the 75-byte pointer record, the state
// blob and the whiteboard file. Each is built and read here only; the
// readers take any bytes and keep to the lengths they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slate/model/ShapeBody.h"

namespace slate {

using Bytes = std::vector<uint8_t>;

// How much of a shape a record carries.
enum class RecordForm {
  Full,    // id, NUL, body, trailer
  Entry,   // id, NUL, body
  IdOnly,  // id, NUL
};

// An empty id, the mode, then entries: ids (delete) or ids with bodies
// (modify). One with no entries is never written.
struct SelectionRecord {
  static constexpr uint8_t kModify = 0;
  static constexpr uint8_t kDelete = 1;

  struct Entry {
    std::string id;
    ShapeBody body;  // modify only
  };

  uint8_t mode = kModify;
  std::vector<Entry> entries;

  // Starts a record: the two bytes before the entries.
  static Bytes Begin(uint8_t mode) { return Bytes{0, mode}; }
  // Reads as far as whole entries go: an unterminated id (delete) or a
  // partial entry (modify) ends the reading. False for fewer than 3 bytes
  // or a first byte that is not the empty id.
  static bool Parse(const uint8_t* data, std::size_t size, SelectionRecord& out);
};

struct PointerRecord {
  static constexpr std::size_t kSize = 75;
  ShapeBody body;  // kind 2, type 8, pen colour blue, the rest 0
  int32_t visible = 0;
  int32_t x = 0;
  int32_t y = 0;

  PointerRecord();
  Bytes Write() const;
  // Any id: the type of the body decides. Needs a NUL, the body of type 8
  // and its twelve further bytes.
  static bool Parse(const uint8_t* data, std::size_t size, PointerRecord& out);
};

// For every shape in id order an int32 length and that many bytes of its
// full record; no header, no count, no terminator.
struct SlateData {
  static void Append(Bytes& blob, const Bytes& record);
  // The records of a blob up to where it ends: fewer than 4 bytes left, a
  // length of 0 or less, or fewer bytes left than the length.
  static std::vector<Bytes> Split(const uint8_t* data, std::size_t size);
};

// The whiteboard file (".slate"): exactly a state blob.
struct SlateFile {
  // Files larger than this are refused instead of read into memory.
  static constexpr std::size_t kMaxBytes = 256u << 20;
  static constexpr const char* kExtension = "slate";
  // 0 or an errno value (EFBIG beyond kMaxBytes).
  static int Read(const std::string& path, Bytes& out);
  // Written under a temporary name in the same folder, then renamed: a
  // failed save leaves the old file whole. 0 or an errno value.
  static int Write(const std::string& path, const Bytes& blob);
};

}  // namespace slate
