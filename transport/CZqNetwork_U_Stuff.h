// A batch of received datagrams, filled by CZqNetwork_U_Socket::Recv. The
// batch owns what it holds: the next Recv or the destructor frees it. A
// program that frees datagrams itself calls Clear afterwards.
#pragma once

#include <cstdint>

#include "kernel/CZqKernel_Vector.h"
#include "transport/CZqNetwork_U_Dg.h"

class CZqNetwork_U_Stuff {
 public:
  CZqNetwork_U_Stuff() = default;
  ~CZqNetwork_U_Stuff();
  // One owner per datagram: a batch moves (the source ends empty) but is
  // never copied, so no datagram can be freed twice.
  CZqNetwork_U_Stuff(const CZqNetwork_U_Stuff&) = delete;
  CZqNetwork_U_Stuff& operator=(const CZqNetwork_U_Stuff&) = delete;
  CZqNetwork_U_Stuff(CZqNetwork_U_Stuff&& o) noexcept;
  CZqNetwork_U_Stuff& operator=(CZqNetwork_U_Stuff&& o) noexcept;

  // The held datagrams in order of arrival; valid until the next Recv,
  // Push, Clear or destruction.
  CZqNetwork_U_Dg** Dgs(uint32_t& count) const {
    count = m_nCount;
    return m_Dgs.Data();
  }
  uint32_t Dgs(CZqNetwork_U_Dg**& dgs) const {
    dgs = m_Dgs.Data();
    return m_nCount;
  }
  uint32_t Count() const { return m_nCount; }
  // Total payload bytes of the held datagrams.
  uint32_t Bytes() const { return m_nBytes; }
  // Appends a datagram (the batch takes it over). False only when memory
  // ran out; the datagram is then freed.
  bool Push(CZqNetwork_U_Dg* dg);
  // Forgets the held datagrams without freeing them.
  void Clear() {
    m_nCount = 0;
    m_nBytes = 0;
  }
  // Frees the held datagrams and the array.
  void Free();

 private:
  CZqKernel_Vector<CZqNetwork_U_Dg*, 1> m_Dgs;
  uint32_t m_nCount = 0;
  uint32_t m_nBytes = 0;
};
