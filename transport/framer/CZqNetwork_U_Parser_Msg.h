// One message cut by CZqNetwork_U_Parser: a view into the framer's buffer,
// never copied out. u16 type, u16 total length including these 4 bytes,
// both little-endian, then the body. Byte fields only, so a message may sit
// at any address.
#pragma once

#include <cstdint>

struct CZqNetwork_U_Parser_Msg {
  static constexpr uint16_t kHeaderLen = 4;

  uint16_t Type() const { return static_cast<uint16_t>(m_Type[0] | (m_Type[1] << 8)); }
  // Total length, header included.
  uint16_t Len() const { return static_cast<uint16_t>(m_Len[0] | (m_Len[1] << 8)); }
  const char* Body() const { return reinterpret_cast<const char*>(this) + kHeaderLen; }
  uint16_t BodyLen() const { return static_cast<uint16_t>(Len() - kHeaderLen); }

  uint8_t m_Type[2];
  uint8_t m_Len[2];
};
static_assert(sizeof(CZqNetwork_U_Parser_Msg) == 4 && alignof(CZqNetwork_U_Parser_Msg) == 1);
