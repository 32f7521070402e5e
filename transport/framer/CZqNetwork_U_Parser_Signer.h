// The framer's table of message types: for each type the largest total
// length a message of that type may have. A type never signed has 0, so
// every message of it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CZqNetwork_U_Parser_Signer {
 public:
  // Enters or replaces the largest total length of `type`.
  void Sign(uint16_t type, uint16_t max);
  // The largest total length of `type`; 0 when it was never signed.
  uint16_t Query(uint16_t type) const { return type < m_Max.size() ? m_Max[type] : 0; }

 private:
  std::vector<uint16_t> m_Max;  // indexed by type, as long as the largest signed type
};
