// A stand-in for the speech-recognition library in the client's tests: the
// three exports of speech/Asr.h, which record what the client calls, and
// StandIn_* exports through which a test reads the record, chooses the
// start's answer and has text posted to the client's sink.
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/Asr.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Packet {
  std::vector<uint8_t> bytes;
  int length;
  std::chrono::steady_clock::time_point at;
};

std::mutex g_lock;
std::vector<Packet> g_packets;
const AsrSink* g_sink = nullptr;
int g_answer = 1, g_starts = 0, g_closes = 0;
std::string g_credentials;

}  // namespace

STANDIN_EXPORT int Dll_ASR_start(void* window, const char* appid, const char* secretId,
                                 const char* secretKey) {
  std::lock_guard lock(g_lock);
  ++g_starts;
  g_credentials =
      appid ? std::string(appid) + "|" + (secretId ? secretId : "") + "|" + (secretKey ? secretKey : "")
            : "(none)";
  g_sink = g_answer ? static_cast<const AsrSink*>(window) : nullptr;
  return g_answer;
}

STANDIN_EXPORT void Dll_ASR_data(const char* packet, int length) {
  std::lock_guard lock(g_lock);
  g_packets.push_back(
      {std::vector<uint8_t>(packet, packet + std::max(length, 0)), length, std::chrono::steady_clock::now()});
}

STANDIN_EXPORT void Dll_ASR_Close(void) {
  std::lock_guard lock(g_lock);
  ++g_closes;
  g_sink = nullptr;
}

STANDIN_EXPORT void StandIn_Reset(int answer) {
  std::lock_guard lock(g_lock);
  g_packets.clear();
  g_answer = answer;
  g_starts = g_closes = 0;
  g_credentials.clear();
}

STANDIN_EXPORT int StandIn_Count() {
  std::lock_guard lock(g_lock);
  return static_cast<int>(g_packets.size());
}

// Packet `i`: its bytes into `out` (at most `capacity`); the length argument.
STANDIN_EXPORT int StandIn_Packet(int i, uint8_t* out, int capacity) {
  std::lock_guard lock(g_lock);
  if (i < 0 || i >= static_cast<int>(g_packets.size())) return -1;
  const Packet& p = g_packets[static_cast<size_t>(i)];
  std::memcpy(out, p.bytes.data(), std::min<size_t>(p.bytes.size(), static_cast<size_t>(capacity)));
  return p.length;
}

STANDIN_EXPORT int StandIn_Starts() {
  std::lock_guard lock(g_lock);
  return g_starts;
}

STANDIN_EXPORT int StandIn_Closes() {
  std::lock_guard lock(g_lock);
  return g_closes;
}

STANDIN_EXPORT int StandIn_Credentials(char* out, int capacity) {
  std::lock_guard lock(g_lock);
  std::strncpy(out, g_credentials.c_str(), static_cast<size_t>(capacity));
  return static_cast<int>(g_credentials.size());
}

// Posts `gbk` to the sink of the running start; false without one.
STANDIN_EXPORT int StandIn_Post(const char* gbk) {
  std::lock_guard lock(g_lock);
  if (!g_sink) return 0;
  g_sink->post(g_sink->context, gbk);
  return 1;
}
