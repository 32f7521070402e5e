// Stand-ins of the two movie libraries for the client's tests: the same
// exports (built as libReelpushStandIn.so with MOVIE_STAND_IN_PUSH, as
// libReelviewStandIn.so without), each call written as a line the test
// reads through StandIn_Take, and for the sending library the state the
// test sets through StandIn_Set. Nothing is played or decoded.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#define STAND_IN extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::string g_calls;
#ifdef MOVIE_STAND_IN_PUSH
int g_closed = 1, g_record = 0, g_mp3 = 0, g_duration = 0, g_current = 0;
#endif

void Call(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls += line + "\n";
}

}  // namespace

// The calls since the last take, one a line.
STAND_IN int StandIn_Take(char* out, int capacity) {
  std::lock_guard<std::mutex> g(g_lock);
  const int n = static_cast<int>(std::min<size_t>(g_calls.size(), capacity > 0 ? capacity - 1 : 0));
  if (capacity > 0) {
    std::memcpy(out, g_calls.data(), n);
    out[n] = 0;
  }
  g_calls.clear();
  return n;
}

#ifdef MOVIE_STAND_IN_PUSH
STAND_IN void StandIn_Set(int closed, int record, int mp3, int duration, int current) {
  std::lock_guard<std::mutex> g(g_lock);
  g_closed = closed;
  g_record = record;
  g_mp3 = mp3;
  g_duration = duration;
  g_current = current;
}
STAND_IN void Dll_SetMovieHwnd(void* surface) { Call(surface ? "hwnd surface" : "hwnd none"); }
STAND_IN void Dll_play(const char* path, int mp3, void*) {
  Call("play " + std::string(path) + " " + std::to_string(mp3));
}
STAND_IN void Dll_Close(void) { Call("close"); }
STAND_IN void Dll_SetIsClose(int flag) {
  Call("isclose " + std::to_string(flag));
  std::lock_guard<std::mutex> g(g_lock);
  g_closed = flag;
}
STAND_IN void Dll_SetIsRecordFile(int flag) { Call("record " + std::to_string(flag)); }
STAND_IN int Dll_get_duration(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_duration;
}
STAND_IN int Dll_get_current_time(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_current;
}
STAND_IN void Dll_set_timePos(int seconds) { Call("seek " + std::to_string(seconds)); }
// Only the low byte counts: the high bytes are noise a caller must ignore.
STAND_IN int Dll_GetIsClose(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_closed | 0x5A00;
}
STAND_IN int Dll_GetIsRecordFile(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_record | 0x3300;
}
STAND_IN void Dll_toggle_pause(void) { Call("pause"); }
STAND_IN int Dll_getIsMp3(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_mp3 | 0x7700;
}
STAND_IN void Dll_set_SendData(int flag) { Call("send " + std::to_string(flag)); }
#else
STAND_IN void Dll_decode_init_audio(int d, int a, int b, int c, const uint8_t*, int length, int e,
                                    int device) {
  Call("init audio " + std::to_string(d) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
       std::to_string(c) + " " + std::to_string(length) + " " + std::to_string(e) + " " +
       std::to_string(device));
}
STAND_IN void Dll_decode_audio(const char* sender, const uint8_t*, int length, int value, int byte) {
  Call("audio " + std::string(sender) + " " + std::to_string(length) + " " + std::to_string(value) + " " +
       std::to_string(byte));
}
STAND_IN void Dll_decode_init_video(int a, int b, int c, const uint8_t*, int length, void* sink) {
  Call("init video " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
       std::to_string(length) + (sink ? " sink" : " nosink"));
}
STAND_IN void Dll_decode_video(const uint8_t*, int length, int sequence, int key) {
  Call("video " + std::to_string(length) + " " + std::to_string(sequence) + " " + std::to_string(key));
}
STAND_IN void Dll_SetHwnd(void* surface, int w, int h) {
  Call(std::string(surface ? "hwnd surface " : "hwnd none ") + std::to_string(w) + " " + std::to_string(h));
}
STAND_IN void Dll_Close(void) { Call("close"); }
#endif
