#include "diz/relay/TcpChannelRecords.h"

#include "common/records/ProtocolRecords.h"

namespace tcpchannel {

void PutName(uint8_t* field, const std::string& name, size_t width) {
  std::memset(field, 0, width);
  if (width == 0) return;
  std::memcpy(field, name.data(), GbkFitLength(name, width - 1));
}

std::vector<uint8_t> MakeViewSync(TcpType type, int32_t kind, const std::string& name, bool flag,
                                  int32_t windowIndex) {
  uint8_t body[kViewSyncBody] = {};
  PutI32(body, kind);
  PutName(body + 4, name, 28);
  body[34] = flag ? 1 : 0;
  PutI32(body + 35, windowIndex);
  return MakeRecord(type, body, sizeof body);
}

}  // namespace tcpchannel
