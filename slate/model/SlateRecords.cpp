#include "slate/model/SlateRecords.h"

#include <string_view>

#include "common/util/AtomicFile.h"
#include "slate/model/ByteReader.h"

namespace slate {

bool SelectionRecord::Parse(const uint8_t* data, std::size_t size, SelectionRecord& out) {
  out = SelectionRecord{};
  if (size < 3 || data[0] != 0) return false;
  out.mode = data[1];
  ByteReader r(data + 2, size - 2);
  while (r.Remaining() > 0) {
    Entry e;
    if (!r.ReadCString(e.id)) break;
    if (out.mode == kDelete) {
      out.entries.push_back(std::move(e));
      continue;
    }
    if (!r.ReadBody(e.body)) break;
    out.entries.push_back(std::move(e));
  }
  return true;
}

PointerRecord::PointerRecord() {
  body.kind = kKindShape;
  body.type = kTypePointer;
  body.pen.colour = kColourBlue;
}

Bytes PointerRecord::Write() const {
  Bytes out(kSize, 0);
  std::copy(kPointerId.begin(), kPointerId.end(), out.begin());
  ShapeBody b = body;
  b.kind = kKindShape;
  b.Write(out.data() + 7);
  PutInt32(out.data() + 63, visible);
  PutInt32(out.data() + 67, x);
  PutInt32(out.data() + 71, y);
  return out;
}

bool PointerRecord::Parse(const uint8_t* data, std::size_t size, PointerRecord& out) {
  ByteReader r(data, size);
  std::string id;
  ShapeBody body;
  if (!r.ReadCString(id) || !r.ReadBody(body) || body.type != kTypePointer) return false;
  PointerRecord p;
  p.body = body;
  if (!r.ReadInt32(p.visible) || !r.ReadInt32(p.x) || !r.ReadInt32(p.y)) return false;
  out = p;
  return true;
}

void SlateData::Append(Bytes& blob, const Bytes& record) {
  const std::size_t at = blob.size();
  blob.resize(at + 4 + record.size());
  PutInt32(blob.data() + at, static_cast<int32_t>(record.size()));
  std::copy(record.begin(), record.end(), blob.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

std::vector<Bytes> SlateData::Split(const uint8_t* data, std::size_t size) {
  std::vector<Bytes> records;
  ByteReader r(data, size);
  int32_t n = 0;
  while (r.ReadInt32(n)) {
    if (n <= 0 || r.Remaining() < static_cast<std::size_t>(n)) break;
    records.emplace_back(r.Here(), r.Here() + n);
    r.Skip(static_cast<std::size_t>(n));
  }
  return records;
}

int SlateFile::Read(const std::string& path, Bytes& out) {
  std::string bytes;
  const int rc = atomicfile::ReadWhole(path, bytes, kMaxBytes);
  if (rc != 0) return rc;
  out.assign(bytes.begin(), bytes.end());
  return 0;
}

int SlateFile::Write(const std::string& path, const Bytes& blob) {
  return atomicfile::Replace(path, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

}  // namespace slate
