// A type-72, 83, 84, 97 or 98 request as a client sends it: the 76-byte head
// with the sub-operation, the name fields (UTF-8 here, code page 936 on the
// wire) and the flag, then the payload in code page 936 and, unless
// `terminated` is false, one zero.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

inline std::string AdminRequestRecord(uint8_t type, uint8_t sub, const std::string& payloadUtf8 = {},
                                      const std::string& name = {}, const std::string& text = {},
                                      uint8_t flag = 0, bool terminated = true) {
  ControlPacket p{static_cast<ControlType>(type)};
  p.p43 = sub;
  p.p41 = flag;
  SetNameUtf8(p.nameA, name);
  SetNameUtf8(p.nameB, text);
  std::string out(reinterpret_cast<const char*>(&p), sizeof p);
  out += CZqKernel_String::UTF82Ansi(payloadUtf8);
  if (terminated) out += '\0';
  return out;
}
