// The tests' reach into the stand-in recognition library (AsrStandIn.cpp):
// the same file the client under test loads, opened a second time (the
// loader hands back the same library), with its record and switches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BuildPath.h"
#include "sys/PluginLibrary.h"

namespace speechtest {

class StandIn {
 public:
  StandIn() {
    EXPECT_TRUE(m_library.Load(ASR_STAND_IN_PATH,
                               {"StandIn_Reset", "StandIn_Count", "StandIn_Packet", "StandIn_Starts",
                                "StandIn_Closes", "StandIn_Credentials", "StandIn_Post"},
                               {}, sys::PluginLibrary::Unload::Never))
        << m_library.Error();
  }
  static const char* Path() { return ASR_STAND_IN_PATH; }

  // Forgets what it recorded; later starts answer `answer` (1 started).
  void Reset(int answer = 1) { call<void (*)(int)>("StandIn_Reset")(answer); }
  int Count() { return call<int (*)()>("StandIn_Count")(); }
  int Starts() { return call<int (*)()>("StandIn_Starts")(); }
  int Closes() { return call<int (*)()>("StandIn_Closes")(); }
  // Packet `i`'s bytes; `length` the length the client gave.
  std::vector<uint8_t> Packet(int i, int* length = nullptr) {
    std::vector<uint8_t> out(8192);
    const int n = call<int (*)(int, uint8_t*, int)>("StandIn_Packet")(i, out.data(), int(out.size()));
    if (length) *length = n;
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
  }
  // "appid|id|key", or "(none)" for a start without credentials.
  std::string Credentials() {
    char text[256] = {};
    call<int (*)(char*, int)>("StandIn_Credentials")(text, sizeof text - 1);
    return text;
  }
  bool Post(const std::string& gbk) { return call<int (*)(const char*)>("StandIn_Post")(gbk.c_str()) != 0; }

 private:
  template <class F>
  F call(const char* name) {
    return m_library.Get<F>(name);
  }
  sys::PluginLibrary m_library;
};

}  // namespace speechtest
