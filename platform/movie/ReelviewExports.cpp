// The exports of libReelview.so (Reelview.h) over one MovieViewer.
#include "movie/MovieViewer.h"
#include "movie/Reelview.h"

#define REELVIEW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

movie::MovieViewer& Viewer() {
  static movie::MovieViewer viewer;
  return viewer;
}

}  // namespace

REELVIEW_EXPORT void Dll_decode_init_audio(int audioD, int audioA, int audioB, int audioC,
                                           const uint8_t* codecData, int codecLength, int audioE,
                                           int outputDevice) {
  Viewer().InitAudio(audioD, audioA, audioB, audioC, codecData, codecLength, audioE, outputDevice);
}
REELVIEW_EXPORT void Dll_decode_audio(const char*, const uint8_t* data, int length, int, int) {
  Viewer().Audio(data, length);
}
REELVIEW_EXPORT void Dll_decode_init_video(int videoA, int videoB, int videoC, const uint8_t* codecData,
                                           int codecLength, void* sink) {
  Viewer().InitVideo(videoA, videoB, videoC, codecData, codecLength, static_cast<const ReelviewSink*>(sink));
}
REELVIEW_EXPORT void Dll_decode_video(const uint8_t* data, int length, int, int keyFrame) {
  Viewer().Video(data, length, keyFrame != 0);
}
REELVIEW_EXPORT void Dll_SetHwnd(void* surface, int, int) {
  Viewer().SetSurface(static_cast<render::VideoSurface*>(surface));
}
REELVIEW_EXPORT void Dll_Close(void) { Viewer().Close(); }
