// The tests' peers of the server keep what came with a close: a record the
// far end sends just before it closes the connection reaches the test
// even when the peer reads it only after the close.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ProtocolClient.h"
#include "support/TcpChannelClient.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"

using namespace std::chrono_literals;
using namespace testclient;

namespace {

// One listening endpoint on loopback.
struct FarEnd {
  FarEnd() {
    CZqNetwork::Init();
    sockaddr_in any{};
    CZqNetwork::IPPort2Addr("127.0.0.1", 0, &any);
    net.Init(&any);
    sockaddr_in bound{};
    net.LocalAddr(&bound);
    port = ntohs(bound.sin_port);
    net.Listen(1);
  }
  ~FarEnd() {
    net.Quit();
    CZqNetwork::Quit();
  }
  CZqNetwork_U_Socket* Accept() {
    CZqNetwork_U_Socket* s = nullptr;
    testsupport::waitUntil(
        [&] {
          uint32_t n = 0;
          CZqNetwork_U_Socket** got = net.Accepts(n);
          if (n > 0) s = got[0];
          return s != nullptr;
        },
        5s);
    return s;
  }

  CZqNetwork_U net;
  uint16_t port = 0;
};

// A peer of either kind, seen through the calls the case needs.
struct Peer {
  const char* name;
  std::vector<uint8_t> record;  // what the far end sends before it closes
  std::function<void(bool)> pause;
  std::function<bool(uint16_t)> connect;
  std::function<bool()> open;
  std::function<bool()> received;  // the record is in the peer's queue
  std::function<bool()> closed;
};

TEST(TestPeersTest, TheRecordThatComesWithTheCloseIsKept) {
  ProtocolClient control;
  TcpChannelClient channel;
  ControlPacket refusal(ControlType::LoginRequest);
  SetName(refusal.nameA, "refused");
  const std::vector<uint8_t> refusalBytes(reinterpret_cast<const uint8_t*>(&refusal),
                                          reinterpret_cast<const uint8_t*>(&refusal) + sizeof refusal);
  const Peer peers[] = {
      {"control", refusalBytes, [&](bool p) { control.PauseReading(p); },
       [&](uint16_t port) { return control.Connect("127.0.0.1", port); }, [&] { return control.IsOpen(); },
       [&] { return control.WaitType(ControlType::LoginRequest, 5s).has_value(); },
       [&] { return control.WaitClosed(5s); }},
      {"second channel", tcpchannel::MakeRecord(TcpType::WrongPassword, std::vector<uint8_t>{0}),
       [&](bool p) { channel.PauseReading(p); }, [&](uint16_t port) { return channel.Connect(port); },
       [&] { return channel.IsOpen(); },
       [&] { return channel.WaitType(TcpType::WrongPassword, 5s).has_value(); },
       [&] { return channel.WaitClosed(5s); }},
  };
  for (const Peer& peer : peers) {
    FarEnd far;
    // The peer reads nothing until the close has arrived: then the record
    // and the close come to its reader together.
    peer.pause(true);
    ASSERT_TRUE(peer.connect(far.port)) << peer.name;
    CZqNetwork_U_Socket* s = far.Accept();
    ASSERT_NE(s, nullptr) << peer.name;
    ASSERT_EQ(s->Send(reinterpret_cast<const char*>(peer.record.data()),
                      static_cast<uint32_t>(peer.record.size()), 1),
              1);
    // Acknowledged, so in the peer's hands, then closed.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          std::scoped_lock lock(s->m_SendLock, s->m_UnackLock);
          return s->m_SendQueue.First() == nullptr && s->m_Unacked.First() == nullptr;
        },
        5s));
    far.net.Close(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !peer.open(); }, 5s)) << peer.name;
    peer.pause(false);
    EXPECT_TRUE(peer.received()) << peer.name;
    EXPECT_TRUE(peer.closed()) << peer.name;
  }
}

}  // namespace
