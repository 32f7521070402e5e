// ENet: reliable, ordered packets on one channel. Each host is serviced by
// one thread only, as the library requires.
#include <enet/enet.h>

#include <cstring>
#include <thread>

#include "BenchPeer.h"

namespace bench {
namespace {

// Fragments queued on the sender before it waits for acknowledgements, so
// the queue (which has no limit of its own) stays bounded.
constexpr std::size_t kMaxQueuedCommands = 256;

struct HostDeleter {
  void operator()(ENetHost* h) const { enet_host_destroy(h); }
};
using HostPtr = std::unique_ptr<ENetHost, HostDeleter>;

class EnetPeer : public BenchPeer {
 public:
  EnetPeer() { m_ready = enet_initialize() == 0; }
  ~EnetPeer() override {
    if (m_ready) enet_deinitialize();
  }
  std::string name() const override { return "enet"; }

  BulkResult bulk(std::chrono::milliseconds duration) override {
    BulkResult r;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> stop{false};
    ENetAddress addr{};
    HostPtr server = makeServer(addr, r.error);
    if (!server) return r;
    std::thread serverThread([&] {
      serve(server.get(), stop, [&](ENetEvent& ev) {
        received += ev.packet->dataLength;
        enet_packet_destroy(ev.packet);
      });
    });
    std::thread clientThread([&] {
      HostPtr client(enet_host_create(nullptr, 1, 1, 0, 0));
      ENetPeer* peer = client ? connect(client.get(), addr) : nullptr;
      if (!peer) return;
      std::vector<char> buf(kBulkWriteBytes, 'x');
      ENetEvent ev;
      while (!stop) {
        while (enet_list_size(&peer->outgoingCommands) < kMaxQueuedCommands)
          enet_peer_send(peer, 0, enet_packet_create(buf.data(), buf.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_service(client.get(), &ev, 1);
      }
    });
    const double rate = measureRate(received, duration);
    stop = true;
    clientThread.join();
    serverThread.join();
    return bulkResult(rate);
  }

  RttResult roundTrip(std::chrono::milliseconds duration) override {
    RttResult r;
    std::atomic<bool> stop{false};
    ENetAddress addr{};
    HostPtr server = makeServer(addr, r.error);
    if (!server) return r;
    std::thread serverThread([&] {
      serve(server.get(), stop, [&](ENetEvent& ev) {
        enet_peer_send(ev.peer, 0, ev.packet);  // the peer now owns the packet
        enet_host_flush(server.get());
      });
    });
    std::vector<double> samples;
    {
      HostPtr client(enet_host_create(nullptr, 1, 1, 0, 0));
      ENetPeer* peer = client ? connect(client.get(), addr) : nullptr;
      if (!peer) r.error = "connect failed";
      char msg[kRttMessageBytes] = {};
      const auto end = Clock::now() + duration;
      while (peer && Clock::now() < end) {
        const auto t = Clock::now();
        enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
        ENetEvent ev;
        bool answered = false;
        while (!answered && Clock::now() < end + kSetupTimeout) {
          const int got = enet_host_service(client.get(), &ev, 100);
          if (got > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(ev.packet);
            answered = true;
          } else if (got > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            break;
          }
        }
        if (!answered) break;
        samples.push_back(elapsedUs(t));
      }
    }
    stop = true;
    serverThread.join();
    RttResult s = summarise(samples, 0);
    if (!r.error.empty() && !s.ok) s.error = r.error;
    return s;
  }

  PacedResult paced(const PacedSpec& spec, std::chrono::milliseconds duration) override {
    PacedResult r;
    std::atomic<bool> stop{false};
    ENetAddress addr{};
    HostPtr server = makeServer(addr, r.error);
    if (!server) return r;
    PacedSchedule schedule(spec, duration);
    std::vector<double> delays;
    std::atomic<std::size_t> received{0};
    std::thread serverThread([&] {
      serve(server.get(), stop, [&](ENetEvent& ev) {
        const double d =
            schedule.delayUs(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength);
        if (d >= 0) delays.push_back(d);
        received = delays.size();
        enet_packet_destroy(ev.packet);
      });
    });
    {
      HostPtr client(enet_host_create(nullptr, 1, 1, 0, 0));
      ENetPeer* peer = client ? connect(client.get(), addr) : nullptr;
      if (!peer) r.error = "connect failed";
      std::vector<char> record(spec.recordBytes, 'r');
      ENetEvent ev;
      // The host is serviced between records, so that its acknowledgements
      // and resends run while the stream waits for its next record.
      for (std::size_t i = 0; peer && i < schedule.count(); ++i) {
        schedule.waitAndStamp(i, record.data());
        enet_peer_send(peer, 0, enet_packet_create(record.data(), record.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client.get());
        const auto next = Clock::now() + std::chrono::milliseconds(1000 / spec.perSecond - 2);
        while (Clock::now() < next) enet_host_service(client.get(), &ev, 1);
      }
      const auto end = Clock::now() + kPacedDrain;
      while (peer && received < schedule.count() && Clock::now() < end)
        enet_host_service(client.get(), &ev, 1);
    }
    stop = true;
    serverThread.join();
    PacedResult s = summarisePaced(delays, schedule.count());
    if (!r.error.empty() && !s.ok) s.error = r.error;
    return s;
  }

 private:
  // Services the server host until `stop`, handing each received packet on.
  template <typename OnReceive>
  static void serve(ENetHost* host, const std::atomic<bool>& stop, OnReceive onReceive) {
    ENetEvent ev;
    while (!stop)
      if (enet_host_service(host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) onReceive(ev);
  }

  HostPtr makeServer(ENetAddress& addr, std::string& error) const {
    if (!m_ready) {
      error = "enet_initialize failed";
      return nullptr;
    }
    ENetAddress bindAddr{};
    enet_address_set_host(&bindAddr, "127.0.0.1");
    bindAddr.port = 0;
    HostPtr h(enet_host_create(&bindAddr, 1, 1, 0, 0));
    if (!h || enet_socket_get_address(h->socket, &addr) != 0) {
      error = "enet_host_create failed";
      return nullptr;
    }
    return h;
  }

  static ENetPeer* connect(ENetHost* client, const ENetAddress& addr) {
    ENetPeer* peer = enet_host_connect(client, &addr, 1, 0);
    if (!peer) return nullptr;
    const auto end = Clock::now() + kSetupTimeout;
    ENetEvent ev;
    while (Clock::now() < end) {
      if (enet_host_service(client, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return peer;
    }
    return nullptr;
  }

  bool m_ready = false;
};

}  // namespace

std::unique_ptr<BenchPeer> makeEnetPeer() { return std::make_unique<EnetPeer>(); }

}  // namespace bench
