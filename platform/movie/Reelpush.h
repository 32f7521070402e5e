/* The movie-sending library libReelpush.so: it opens a file, plays it on
 * the caller's surface and the default sound device, and, while sending is
 * on, hands every encoded packet of the file and its stream parameters to
 * the caller. The client loads it by its absolute path beside the program
 * and finds these thirteen C exports, in this order.
 *
 * One playing state for the whole process: every export drives the same
 * file. The exports may be called from any thread.
 *
 * Dll_SetMovieHwnd: the render::VideoSurface* the pictures go to (null:
 *   none, as for music). The caller keeps it alive until it sets another
 *   or Dll_Close returns; nothing is drawn on it after that.
 * Dll_play (path in UTF-8, MP3 flag 0 movie / 1 music, sink): plays the
 *   file on the library's thread (a playing one is closed first). From
 *   there the sink's `send` gets, in order: REELPUSH_STREAMINFO with the
 *   audio half, then the video half (a movie with a picture), then
 *   REELPUSH_STARTED with the MP3 flag, then REELPUSH_VIDEOPACKET and
 *   REELPUSH_AUDIOPACKET as each packet's presentation time comes (while
 *   sending is on and the library is not closed). A file that cannot be
 *   played gets `notice` with the reason and REELPUSH_STOPPED. The data a
 *   call points to is valid for that call only. The sink must stay valid
 *   until Dll_Close returns (or the next Dll_play).
 * Dll_Close: ends the file being played and waits for its thread: no sink
 *   call comes after it returns.
 * Dll_SetIsClose (1): stop playing and handing packets over; (0) allowed.
 * Dll_SetIsRecordFile: 1 while a local recording is played.
 * Dll_get_duration / Dll_get_current_time: whole seconds (0 when none).
 * Dll_set_timePos: seek to that second.
 * Dll_GetIsClose, Dll_GetIsRecordFile, Dll_getIsMp3: flags (low byte).
 * Dll_toggle_pause: pause or resume.
 * Dll_set_SendData: 1 hand packets over, 0 play locally only. */
#ifndef TANDORA_PLATFORM_MOVIE_REELPUSH_H
#define TANDORA_PLATFORM_MOVIE_REELPUSH_H

#include <stdint.h>

#include "movie/MovieFormats.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The messages a sink gets (the window messages of the sending dialogs). */
#define REELPUSH_STREAMINFO 1324  /* data: const MovieStreamInfo* */
#define REELPUSH_VIDEOPACKET 1325 /* data: const MovieVideoPacket* */
#define REELPUSH_AUDIOPACKET 1326 /* data: const MovieAudioPacket* */
#define REELPUSH_STARTED 1327     /* value: the MP3 flag */
#define REELPUSH_STOPPED 1337     /* the file does not play (any more) */

typedef struct ReelpushSink {
  void* context;
  /* On the library's thread; keep it short (copy and post). */
  void (*send)(void* context, unsigned message, intptr_t value, const void* data);
  /* On the library's thread: why a file does not play or send (UTF-8). */
  void (*notice)(void* context, const char* text);
} ReelpushSink;

void Dll_SetMovieHwnd(void* surface);
void Dll_play(const char* path, int mp3, void* sink);
void Dll_Close(void);
void Dll_SetIsClose(int flag);
void Dll_SetIsRecordFile(int flag);
int Dll_get_duration(void);
int Dll_get_current_time(void);
void Dll_set_timePos(int seconds);
int Dll_GetIsClose(void);
int Dll_GetIsRecordFile(void);
void Dll_toggle_pause(void);
int Dll_getIsMp3(void);
void Dll_set_SendData(int flag);

typedef void (*Reelpush_SetMovieHwnd_fn)(void*);
typedef void (*Reelpush_play_fn)(const char*, int, void*);
typedef void (*Reelpush_Close_fn)(void);
typedef void (*Reelpush_SetFlag_fn)(int);
typedef int (*Reelpush_GetInt_fn)(void);
typedef void (*Reelpush_SetInt_fn)(int);
typedef void (*Reelpush_Void_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
