#include "transport/framer/CZqNetwork_U_Parser_Signer.h"

void CZqNetwork_U_Parser_Signer::Sign(uint16_t type, uint16_t max) {
  if (type >= m_Max.size()) m_Max.resize(static_cast<size_t>(type) + 1, 0);
  m_Max[type] = max;
}
