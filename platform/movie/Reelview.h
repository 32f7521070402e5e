/* The movie-viewing library libReelview.so: it rebuilds the sender's
 * decoders from the stream parameters, decodes the packets received from
 * the network on a thread of its own, draws the pictures on the caller's
 * surface and plays the sound on an output device. The client loads it by
 * its absolute path beside the program and finds these six C exports, in
 * this order. One viewing state for the whole process; the exports may be
 * called from any thread.
 *
 * Dll_decode_init_audio (audio values D, A, B, C, codec data, its length,
 *   E, output device): the audio decoder made anew; the device is an index
 *   into the sound server's sinks (the default sink when out of range).
 * Dll_decode_audio (sender, data, length, stream value, stream byte): one
 *   packet queued for decoding (dropped while no audio decoder is made).
 * Dll_decode_init_video (video values A, B, C, codec data, its length,
 *   sink): the video decoder made anew; the sink's `post` gets
 *   REELVIEW_SHOWWINDOW with the picture's width and height, asking for a
 *   surface. The sink must stay valid until Dll_Close returns.
 * Dll_decode_video (data, length, sequence, key-frame flag): one packet
 *   queued for decoding; after a packet was lost the decoder waits for the
 *   next key frame.
 * Dll_SetHwnd (surface, width, height): the render::VideoSurface* the
 *   pictures go to (null: none); the caller keeps it alive until it sets
 *   another or Dll_Close returns.
 * Dll_Close: decoding and playing stop, the decoders and the thread go.
 *
 * Nothing from the network is trusted: lengths are clamped (codec data to
 * 100 bytes, packets to their structures' sizes), values out of range make
 * no decoder, and data that does not decode is dropped. */
#ifndef TANDORA_PLATFORM_MOVIE_REELVIEW_H
#define TANDORA_PLATFORM_MOVIE_REELVIEW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REELVIEW_SHOWWINDOW 1259

typedef struct ReelviewSink {
  void* context;
  /* On the caller's or the library's thread; keep it short (post). */
  void (*post)(void* context, unsigned message, intptr_t wParam, intptr_t lParam);
} ReelviewSink;

void Dll_decode_init_audio(int audioD, int audioA, int audioB, int audioC, const uint8_t* codecData,
                           int codecLength, int audioE, int outputDevice);
void Dll_decode_audio(const char* sender, const uint8_t* data, int length, int streamValue, int streamByte);
void Dll_decode_init_video(int videoA, int videoB, int videoC, const uint8_t* codecData, int codecLength,
                           void* sink);
void Dll_decode_video(const uint8_t* data, int length, int sequence, int keyFrame);
void Dll_SetHwnd(void* surface, int width, int height);
void Dll_Close(void);

typedef void (*Reelview_init_audio_fn)(int, int, int, int, const uint8_t*, int, int, int);
typedef void (*Reelview_audio_fn)(const char*, const uint8_t*, int, int, int);
typedef void (*Reelview_init_video_fn)(int, int, int, const uint8_t*, int, void*);
typedef void (*Reelview_video_fn)(const uint8_t*, int, int, int);
typedef void (*Reelview_SetHwnd_fn)(void*, int, int);
typedef void (*Reelview_Close_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
