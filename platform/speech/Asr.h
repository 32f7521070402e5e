/* The speech-recognition library libASR.so: the client loads it by its
 * absolute path beside the program and finds these three C exports.
 *
 * Dll_ASR_start begins recognition. `window` is the caller's AsrSink, which
 * must stay valid until Dll_ASR_Close returns: each recognised sentence is
 * handed to sink->post(sink->context, text), text in code page 936 and
 * valid only for that call, on the thread that is in Dll_ASR_data at the
 * time; nothing is posted after Dll_ASR_Close has returned. The three
 * credentials are those of a recognition service: when given they must
 * all be non-empty; null ones mean none (the local recogniser's start).
 * Returns 1 when recognition runs, 0 when it cannot start (no sink, an
 * empty credential, the model or the grammar missing or unreadable); a
 * start while running starts afresh.
 *
 * Dll_ASR_data takes one packet of 40 ms of speech: the four characters
 * "opus", L as a 16-bit little-endian number, and one opus packet of L
 * bytes (at most 4000) of 640 samples at 16 kHz; `length` is 6 + L. A
 * packet of any other shape is dropped, as is everything while
 * recognition is not running.
 *
 * Dll_ASR_Close ends recognition and frees what the start made. The three
 * may be called from any thread; they are serialised inside. */
#ifndef TANDORA_PLATFORM_SPEECH_ASR_H
#define TANDORA_PLATFORM_SPEECH_ASR_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AsrSink {
  void* context;
  void (*post)(void* context, const char* text);
} AsrSink;

int Dll_ASR_start(void* window, const char* appid, const char* secretId, const char* secretKey);
void Dll_ASR_data(const char* packet, int length);
void Dll_ASR_Close(void);

typedef int (*Dll_ASR_start_fn)(void* window, const char* appid, const char* secretId, const char* secretKey);
typedef void (*Dll_ASR_data_fn)(const char* packet, int length);
typedef void (*Dll_ASR_Close_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
