// Everything a board reads from outside: a received record, a state blob
// or a whiteboard file (the first byte chooses), applied to a board that
// already holds shapes. Nothing may read past the input, and the board's
// state blob must read back into an equal board.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "slate/model/SlateBoard.h"

namespace {

void checkAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define check(c) checkAt((c), __LINE__)

void put(slate::Bytes& out, int32_t v) {
  uint8_t b[4];
  slate::PutInt32(b, v);
  out.insert(out.end(), b, b + 4);
}

slate::Bytes record(const char* id, int32_t type, std::initializer_list<int32_t> trailer) {
  slate::Bytes out(id, id + std::char_traits<char>::length(id) + 1);
  slate::ShapeBody b;
  b.kind = slate::kKindShape;
  b.type = type;
  b.start = {5, 5};
  b.end = {60, 40};
  b.pen.widthX = b.pen.widthY = 2;
  b.page = 1;
  const std::size_t at = out.size();
  out.resize(at + slate::ShapeBody::kSize);
  b.Write(out.data() + at);
  for (int32_t v : trailer) put(out, v);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // An exactly sized copy, so that any read past the end is seen.
  const std::vector<uint8_t> input(data + 1, data + size);
  const uint8_t* d = input.empty() ? nullptr : input.data();

  slate::SlateBoard board;
  board.SetName("F");
  board.SetIdCounter(1);
  for (const slate::Bytes& r :
       {record("F:00000001", slate::kTypeLine, {}),
        record("F:00000002", slate::kTypePen, {5, 5, 60, 40, 30, 20}),
        record("F:00000003", slate::kTypeText, {0x00636261}), record("G:1", slate::kTypeEllipse, {})})
    board.ApplyRecord(r.data(), r.size());
  board.Shapes().begin()->second->SetSelected(true);

  switch (data[0] % 3) {
    case 0:
      board.ApplyRecord(d, input.size());
      break;
    case 1:
      board.ApplySlateData(d, input.size());
      break;
    default:
      board.LoadFileBytes(d, input.size());
      break;
  }

  const slate::Bytes blob = board.SlateData();
  slate::SlateBoard again;
  again.ApplySlateData(blob.data(), blob.size());
  check(again.Shapes().size() == board.Shapes().size());
  check(again.SlateData() == blob);
  return 0;
}
