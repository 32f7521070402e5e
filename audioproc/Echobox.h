// The exports of the audio-processing plug-in `Echobox` (libEchobox.so).
// The client cleans its microphone with them: 10 ms frames of 16 kHz mono
// 16-bit audio go through one process-wide processor (echo cancellation,
// noise suppression, high-pass filter, optional gain control).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define ECHOBOX_EXPORT __attribute__((visibility("default")))

// Samples in one frame: 10 ms at 16 kHz, one channel.
enum { kEchoboxFrameSamples = 160, kEchoboxSampleRateHz = 16000 };

// Runs one near-end (microphone) frame through the processor. `out` always
// receives 160 samples: the processed frame, or `in` unchanged when the
// processor is missing or the frame could not be processed. `in` and `out`
// may be the same buffer.
ECHOBOX_EXPORT void Dll_Echo_capture(short* in, short* out);
// Gives one far-end (loudspeaker) frame to the echo canceller as reference.
ECHOBOX_EXPORT void Dll_Echo_playback(short* in);
// Echo cancellation on (non-zero) or off.
ECHOBOX_EXPORT void Dll_AEC_Set(int on);
// Noise suppression on or off; `level` 0 low, 1 moderate, 2 high, 3 very
// high; a larger value keeps the level in force.
ECHOBOX_EXPORT void Dll_NS_Set(int on, unsigned int level);
// Automatic gain control on or off.
ECHOBOX_EXPORT void Dll_AGC2_Set(int on);
// All switches at once, in one configuration change, with the rules above.
ECHOBOX_EXPORT void Dll_AllSet(int aec, int ns, unsigned int level, int agc2);

// Pointer types of the exports, for the client's loader.
typedef void (*Dll_Echo_capture_t)(short*, short*);
typedef void (*Dll_Echo_playback_t)(short*);
typedef void (*Dll_AEC_Set_t)(int);
typedef void (*Dll_NS_Set_t)(int, unsigned int);
typedef void (*Dll_AGC2_Set_t)(int);
typedef void (*Dll_AllSet_t)(int, int, unsigned int, int);

#ifdef __cplusplus
}
#endif
