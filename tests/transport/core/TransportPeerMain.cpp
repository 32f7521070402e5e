// A peer process for the transport tests: connects to 127.0.0.1:<port>,
// prints "connected" and echoes every message until the connection ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/TimingUnderTest.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CZqNetwork::Init();
  wirelaytest::EndpointUnderTest net;
  sockaddr_in any{};
  CZqNetwork::IPPort2Addr("127.0.0.1", 0, &any);
  if (!net.Init(&any)) return 3;
  sockaddr_in to{};
  CZqNetwork::IPPort2Addr("127.0.0.1", static_cast<unsigned short>(std::atoi(argv[1])), &to);
  CZqNetwork_U_Socket* s = net.Connect(&to, "peer", 4, 0, 1);
  if (s == nullptr || s->State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) return 4;
  std::printf("connected\n");
  std::fflush(stdout);
  CZqNetwork_U_Stuff batch;
  std::string msg;
  while (s->Recv(&batch, 1)) {
    CZqNetwork_U_Dg** dgs = nullptr;
    const uint32_t n = batch.Dgs(dgs);
    for (uint32_t i = 0; i < n; ++i) {
      msg.append(dgs[i]->Payload(), dgs[i]->PayloadLen());
      if (dgs[i]->Last() == 1) {
        s->Send(msg.data(), static_cast<uint32_t>(msg.size()), 1);
        msg.clear();
      }
    }
  }
  net.Close(s);
  net.Quit();
  CZqNetwork::Quit();
  return 0;
}
