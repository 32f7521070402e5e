#include "transport/CZqNetwork_U_Stuff.h"

#include <utility>

CZqNetwork_U_Stuff::~CZqNetwork_U_Stuff() { Free(); }

CZqNetwork_U_Stuff::CZqNetwork_U_Stuff(CZqNetwork_U_Stuff&& o) noexcept
    : m_Dgs(std::move(o.m_Dgs)),
      m_nCount(std::exchange(o.m_nCount, 0)),
      m_nBytes(std::exchange(o.m_nBytes, 0)) {}

CZqNetwork_U_Stuff& CZqNetwork_U_Stuff::operator=(CZqNetwork_U_Stuff&& o) noexcept {
  if (this != &o) {
    Free();
    m_Dgs = std::move(o.m_Dgs);
    m_nCount = std::exchange(o.m_nCount, 0);
    m_nBytes = std::exchange(o.m_nBytes, 0);
  }
  return *this;
}

bool CZqNetwork_U_Stuff::Push(CZqNetwork_U_Dg* dg) {
  if (dg == nullptr) return false;
  if (!m_Dgs.Reserve(m_nCount + 1)) {
    delete dg;
    return false;
  }
  m_Dgs.Data()[m_nCount++] = dg;
  m_nBytes += dg->m_nLen - CZqNetwork_U_Dg::kHeaderLen;
  return true;
}

void CZqNetwork_U_Stuff::Free() {
  CZqNetwork_U_Dg** p = m_Dgs.Data();
  for (uint32_t i = 0; i < m_nCount; ++i) delete p[i];
  m_Dgs.Release();
  m_nCount = 0;
  m_nBytes = 0;
}
