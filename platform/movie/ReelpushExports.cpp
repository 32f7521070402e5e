// The exports of libReelpush.so (Reelpush.h) over one MoviePusher.
#include "movie/MoviePusher.h"
#include "movie/Reelpush.h"

#define REELPUSH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

movie::MoviePusher& Pusher() {
  static movie::MoviePusher pusher;
  return pusher;
}

}  // namespace

REELPUSH_EXPORT void Dll_SetMovieHwnd(void* surface) {
  Pusher().SetSurface(static_cast<render::VideoSurface*>(surface));
}
REELPUSH_EXPORT void Dll_play(const char* path, int mp3, void* sink) {
  Pusher().Play(path ? path : "", mp3 != 0, static_cast<const ReelpushSink*>(sink));
}
REELPUSH_EXPORT void Dll_Close(void) { Pusher().Close(); }
REELPUSH_EXPORT void Dll_SetIsClose(int flag) { Pusher().SetClosed(flag != 0); }
REELPUSH_EXPORT void Dll_SetIsRecordFile(int flag) { Pusher().SetRecordFile(flag != 0); }
REELPUSH_EXPORT int Dll_get_duration(void) { return Pusher().Duration(); }
REELPUSH_EXPORT int Dll_get_current_time(void) { return Pusher().Position(); }
REELPUSH_EXPORT void Dll_set_timePos(int seconds) { Pusher().Seek(seconds); }
REELPUSH_EXPORT int Dll_GetIsClose(void) { return Pusher().Closed() ? 1 : 0; }
REELPUSH_EXPORT int Dll_GetIsRecordFile(void) { return Pusher().RecordFile() ? 1 : 0; }
REELPUSH_EXPORT void Dll_toggle_pause(void) { Pusher().TogglePause(); }
REELPUSH_EXPORT int Dll_getIsMp3(void) { return Pusher().Mp3() ? 1 : 0; }
REELPUSH_EXPORT void Dll_set_SendData(int flag) { Pusher().SetSendData(flag != 0); }
