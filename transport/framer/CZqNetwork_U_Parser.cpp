#include "transport/framer/CZqNetwork_U_Parser.h"

#include <cstring>
#include <utility>

CZqNetwork_U_Parser::CZqNetwork_U_Parser(CZqNetwork_U_Parser&& o) noexcept
    : m_nBytes(std::exchange(o.m_nBytes, 0)),
      m_Buf(std::move(o.m_Buf)),
      m_nOffset(std::exchange(o.m_nOffset, 0)),
      m_nMsgs(std::exchange(o.m_nMsgs, 0)),
      m_Msgs(std::move(o.m_Msgs)),
      m_bFailed(std::exchange(o.m_bFailed, false)) {}

CZqNetwork_U_Parser& CZqNetwork_U_Parser::operator=(CZqNetwork_U_Parser&& o) noexcept {
  if (this != &o) {
    m_nBytes = std::exchange(o.m_nBytes, 0);
    m_Buf = std::move(o.m_Buf);
    m_nOffset = std::exchange(o.m_nOffset, 0);
    m_nMsgs = std::exchange(o.m_nMsgs, 0);
    m_Msgs = std::move(o.m_Msgs);
    m_bFailed = std::exchange(o.m_bFailed, false);
  }
  return *this;
}

bool CZqNetwork_U_Parser::Append(const char* data, uint32_t size) {
  if (size == 0) return true;
  const uint64_t needed = static_cast<uint64_t>(m_nOffset) + m_nBytes + size;
  if (needed > UINT32_MAX / 2 || !m_Buf.Reserve(static_cast<uint32_t>(needed))) return false;
  std::memcpy(m_Buf.Data() + m_nOffset + m_nBytes, data, size);
  m_nBytes += size;
  return true;
}

int CZqNetwork_U_Parser::Parser(const CZqNetwork_U_Stuff* batch, const CZqNetwork_U_Parser_Signer* table) {
  m_nMsgs = 0;
  if (m_bFailed || table == nullptr) {
    m_bFailed = true;
    return 0;
  }
  // The messages of the previous call are given up: move what waits to the
  // front so the buffer does not creep.
  if (m_nOffset > 0) {
    std::memmove(m_Buf.Data(), m_Buf.Data() + m_nOffset, m_nBytes);
    m_nOffset = 0;
  }
  if (batch != nullptr) {
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch->Dgs(count);
    for (uint32_t i = 0; i < count; ++i) {
      const CZqNetwork_U_Dg* dg = dgs[i];
      if (dg == nullptr) continue;
      if (dg->m_nLen < CZqNetwork_U_Dg::kHeaderLen || dg->m_nLen > CZqNetwork_U_Dg::kMaxLen ||
          !Append(dg->Payload(), dg->PayloadLen())) {
        m_bFailed = true;
        return 0;
      }
    }
  }
  while (m_nBytes >= CZqNetwork_U_Parser_Msg::kHeaderLen) {
    auto* msg = reinterpret_cast<CZqNetwork_U_Parser_Msg*>(m_Buf.Data() + m_nOffset);
    const uint16_t len = msg->Len();
    if (len < CZqNetwork_U_Parser_Msg::kHeaderLen || len > table->Query(msg->Type())) {
      // The framer stays at the bad message; those before it are whole.
      m_bFailed = true;
      return 0;
    }
    if (m_nBytes < len) break;  // the rest comes with a later batch
    if (!m_Msgs.Reserve(m_nMsgs + 1)) {
      m_bFailed = true;
      return 0;
    }
    m_Msgs.Data()[m_nMsgs++] = msg;
    m_nOffset += len;
    m_nBytes -= len;
  }
  return 1;
}
