// Stand-ins for the peers this build could not find a library for.
#include "BenchPeer.h"

namespace bench {
#ifndef BENCH_HAVE_ENET
std::unique_ptr<BenchPeer> makeEnetPeer() { return nullptr; }
#endif
#ifndef BENCH_HAVE_UDT
std::unique_ptr<BenchPeer> makeUdtPeer() { return nullptr; }
#endif
#ifndef BENCH_HAVE_WIRELAY
std::unique_ptr<BenchPeer> makeWirelayPeer(bool) { return nullptr; }
#endif
}  // namespace bench
