// Fuzz entry of the message framer: the input is cut into datagram payloads
// (the first byte sets their size) and fed in batches of three datagrams;
// every message cut must lie inside the bytes fed and respect its limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transport/CZqNetwork_U_Dg.h"
#include "transport/CZqNetwork_U_Stuff.h"
#include "transport/framer/CZqNetwork_U_Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % CZqNetwork_U_Dg::kMaxPayload;
  ++data;
  --size;
  CZqNetwork_U_Parser_Signer table;
  for (uint16_t type = 0; type < 8; ++type) table.Sign(type, static_cast<uint16_t>(4 + type * 300));
  table.Sign(0xffff, 0xffff);
  CZqNetwork_U_Parser parser;
  size_t at = 0;
  while (at < size) {
    CZqNetwork_U_Stuff batch;
    for (int i = 0; i < 3 && at < size; ++i) {
      const size_t n = size - at < piece ? size - at : piece;
      CZqNetwork_U_Dg* dg = NewDg();
      std::memcpy(dg->Payload(), data + at, n);
      dg->m_nLen = static_cast<uint32_t>(CZqNetwork_U_Dg::kHeaderLen + n);
      batch.Push(dg);
      at += n;
    }
    const int ok = parser.Parser(&batch, &table);
    uint32_t count = 0;
    CZqNetwork_U_Parser_Msg** msgs = parser.Msgs(count);
    for (uint32_t i = 0; i < count; ++i) {
      const CZqNetwork_U_Parser_Msg* m = msgs[i];
      if (m->Len() < 4 || m->Len() > table.Query(m->Type())) std::abort();
      if (m->BodyLen() > 0) {
        volatile char last = m->Body()[m->BodyLen() - 1];  // the whole message lies in the buffer
        (void)last;
      }
    }
    if (!ok) break;
  }
  return 0;
}
