// Cuts the payload of received transport datagrams into typed,
// length-prefixed messages (CZqNetwork_U_Parser_Msg). Payloads are appended
// batch by batch; a message split over datagrams or batches comes out whole
// once its last byte arrived. A length that is too short, or longer than
// its type may be, stops the framer for good: the peer is out of step.
#pragma once

#include <cstdint>

#include "kernel/CZqKernel_Vector.h"
#include "transport/CZqNetwork_U_Stuff.h"
#include "transport/framer/CZqNetwork_U_Parser_Msg.h"
#include "transport/framer/CZqNetwork_U_Parser_Signer.h"

class CZqNetwork_U_Parser {
 public:
  CZqNetwork_U_Parser() = default;
  // The buffers have one owner: a framer moves but is not copied.
  CZqNetwork_U_Parser(const CZqNetwork_U_Parser&) = delete;
  CZqNetwork_U_Parser& operator=(const CZqNetwork_U_Parser&) = delete;
  CZqNetwork_U_Parser(CZqNetwork_U_Parser&& o) noexcept;
  CZqNetwork_U_Parser& operator=(CZqNetwork_U_Parser&& o) noexcept;
  ~CZqNetwork_U_Parser() = default;

  // Appends the batch's payloads and cuts every complete message. 0 on a
  // bad length (Msgs then holds the messages before it), on every call
  // after that, and when memory ran out; else 1.
  int Parser(const CZqNetwork_U_Stuff* batch, const CZqNetwork_U_Parser_Signer* table);
  // The messages cut by the last Parser call; valid until the next call.
  CZqNetwork_U_Parser_Msg** Msgs(uint32_t& count) const {
    count = m_nMsgs;
    return m_Msgs.Data();
  }
  uint32_t Count() const { return m_nMsgs; }
  // Bytes of an incomplete message waiting for the next batch.
  uint32_t Waiting() const { return m_nBytes; }
  bool Failed() const { return m_bFailed; }

 private:
  bool Append(const char* data, uint32_t size);

  uint32_t m_nBytes = 0;  // bytes waiting from m_nOffset on
  CZqKernel_Vector<char> m_Buf;
  uint32_t m_nOffset = 0;
  uint32_t m_nMsgs = 0;
  CZqKernel_Vector<CZqNetwork_U_Parser_Msg*> m_Msgs;
  bool m_bFailed = false;
};
