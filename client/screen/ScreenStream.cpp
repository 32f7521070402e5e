#include "client/screen/ScreenStream.h"

#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

namespace screen {

std::vector<uint8_t> MakeScreenStreamRecord(int32_t sequence, bool keyFrame, const std::string& sharer,
                                            std::span<const uint8_t> payload) {
  MediaHeader head(MediaOp::Data, MediaKind::Screen);
  head.flagA = 0;  // the rows are bottom-up
  head.flagB = keyFrame ? 1 : 0;
  head.value = sequence;
  // 29 bytes at most, so that the field keeps its terminating zero.
  SetTerminatedText(head.nameA, CZqKernel_String::UTF82Ansi(sharer));
  std::vector<uint8_t> record(kStreamHead + payload.size());
  std::memcpy(record.data(), &head, kStreamHead);
  if (!payload.empty()) std::memcpy(record.data() + kStreamHead, payload.data(), payload.size());
  return record;
}

}  // namespace screen
