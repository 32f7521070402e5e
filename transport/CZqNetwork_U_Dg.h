// One datagram of the reliable-datagram transport: its wire bytes (a 16-byte
// header and up to 1008 payload bytes) and the retransmission fields the
// sender keeps. Received datagrams are handed to the programs in batches;
// a program that takes one out of a batch frees it with `delete`.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "kernel/CZqKernel_List.h"

// The header that starts every datagram: four 32-bit little-endian words.
struct DatagramHeader {
  uint32_t id;    // the sender's own connection id
  uint32_t seq;   // data: sequence number; ack and window: next expected
  uint32_t type;  // bits 29-31 type, bits 0-28 the sender's free window
  uint32_t last;  // data: 1 on the last datagram of a message
};
static_assert(sizeof(DatagramHeader) == 16);

class CZqNetwork_U_Dg : public CZqKernel_List_Node<CZqNetwork_U_Dg> {
 public:
  enum TYPE : uint32_t {
    TYPE_CONNECT = 0,
    TYPE_CLOSE = 1,
    TYPE_DATA = 2,
    TYPE_ACK = 3,
    TYPE_WINDOW = 4,
  };
  static constexpr uint32_t kMaxLen = 1024;
  static constexpr uint32_t kHeaderLen = 16;
  static constexpr uint32_t kMaxPayload = kMaxLen - kHeaderLen;  // 1008
  static constexpr uint32_t kAckLen = 20;
  static constexpr uint32_t kTypeShift = 29;
  static constexpr uint32_t kWindowMask = 0x1fffffff;
  static constexpr uint32_t kDataWord = 0x40000000;   // type 2, window 0
  static constexpr uint32_t kCloseWord = 0x20000000;  // type 1, window 0
  // Word 12 of a close that answers a datagram of a connection the sender
  // does not know (it restarted, or dropped the connection): a connection
  // that is still connecting ignores it, since its connect may simply not
  // have arrived yet.
  static constexpr uint32_t kUnknownConnection = 1;

  CZqNetwork_U_Dg() = default;
  // A datagram belongs to one list or batch at a time; copies are not made.
  CZqNetwork_U_Dg(const CZqNetwork_U_Dg&) = delete;
  CZqNetwork_U_Dg& operator=(const CZqNetwork_U_Dg&) = delete;
  ~CZqNetwork_U_Dg() override = default;

  // Every datagram comes from, and goes back to, the transport's allocator,
  // so `delete` on a datagram taken from a batch is always right.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // Reads or writes the 32-bit word at byte offset `off` of the wire bytes.
  uint32_t Word(uint32_t off) const {
    uint32_t v;
    std::memcpy(&v, m_Buf + off, 4);
    return v;
  }
  void SetWord(uint32_t off, uint32_t v) { std::memcpy(m_Buf + off, &v, 4); }
  uint32_t Type() const { return Word(8) >> kTypeShift; }
  uint32_t Window() const { return Word(8) & kWindowMask; }
  uint32_t Last() const { return Word(12); }
  char* Payload() { return m_Buf + kHeaderLen; }
  const char* Payload() const { return m_Buf + kHeaderLen; }
  uint32_t PayloadLen() const { return m_nLen - kHeaderLen; }

  // Wire bytes, header included: 16 for an empty datagram, up to 1024.
  uint32_t m_nLen = kHeaderLen;
  // The wire bytes (left uninitialised by a new datagram).
  alignas(8) char m_Buf[kMaxLen];
  // Seconds since the last (re)transmission.
  double m_dTimer = 0.0;
  // sys::TickCount32 when Send queued the datagram.
  uint32_t m_nTick = 0;
  // Times the datagram was retransmitted.
  uint32_t m_nRetry = 0;
  // Microseconds of the monotonic clock at the last (re)transmission, for
  // the prompt timing's deadlines and round-trip samples.
  uint64_t m_nSentUs = 0;
  // The same at the first transmission, and at the first resend.
  uint64_t m_nFirstUs = 0;
  uint64_t m_nFirstResentUs = 0;
};

// A new datagram: length 16, unlinked, retransmission fields zero.
CZqNetwork_U_Dg* NewDg();
