// The timing the transport tests run their endpoints under. CTest runs every
// transport test twice: as it is (the default timing) and with
// TANDORA_WIRELAY_TIMING=plain, so that each behaviour is checked under both.
#pragma once

#include <cstdlib>
#include <cstring>

#include "transport/CZqNetwork_U.h"

namespace wirelaytest {

inline CZqNetwork_U::TIMING TimingUnderTest() {
  const char* v = std::getenv("TANDORA_WIRELAY_TIMING");
  return v != nullptr && std::strcmp(v, "plain") == 0 ? CZqNetwork_U::TIMING_PLAIN
                                                      : CZqNetwork_U::TIMING_PROMPT;
}

// An endpoint set to the timing under test.
class EndpointUnderTest : public CZqNetwork_U {
 public:
  EndpointUnderTest() { SetTiming(TimingUnderTest()); }
};

}  // namespace wirelaytest
