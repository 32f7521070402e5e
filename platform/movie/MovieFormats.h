// The blocks the movie libraries and the client pass between them: the
// 240-byte stream parameters (the payload of the stream reply on the
// wire), the 244-byte half of them that the sending library hands over,
// and its two packet structures. Little-endian, packed, as on the wire.
//
// The values are the sending library's own choice; here they are
//   video A codec id (FFmpeg's AVCodecID), B width, C height;
//   audio D codec id, A sample rate, B channels, C sample format (FFmpeg's
//   AVSampleFormat), E frame size (samples per packet, 0 when it varies).
// Codec data (FFmpeg's extradata) fits in 100 bytes: H.264 and HEVC travel
// as Annex B with their parameter sets in band and carry none.
#ifndef TANDORA_PLATFORM_MOVIE_MOVIEFORMATS_H
#define TANDORA_PLATFORM_MOVIE_MOVIEFORMATS_H

#include <stddef.h>
#include <stdint.h>

#define MOVIE_CODEC_DATA_MAX 100
#define MOVIE_VIDEO_PACKET_MAX 500000
#define MOVIE_AUDIO_PACKET_MAX 20000

#pragma pack(push, 1)

typedef struct MovieStreamParams {
  int32_t videoA;                          /* 0 */
  int32_t audioA;                          /* 4 */
  int32_t audioB;                          /* 8 */
  int32_t audioC;                          /* 12 */
  int32_t audioD;                          /* 16 */
  int32_t videoB;                          /* 20 */
  int32_t videoC;                          /* 24 */
  uint8_t videoData[MOVIE_CODEC_DATA_MAX]; /* 28 */
  int32_t videoDataLength;                 /* 128 */
  uint8_t audioData[MOVIE_CODEC_DATA_MAX]; /* 132 */
  int32_t audioDataLength;                 /* 232 */
  int32_t audioE;                          /* 236 */
} MovieStreamParams;

/* One half of the parameters: the codec data of either half at 28 with its
 * length at 128, and at 240 0 for the audio half, non-zero for the video. */
typedef struct MovieStreamInfo {
  MovieStreamParams params;
  int32_t isVideo; /* 240 */
} MovieStreamInfo;

typedef struct MovieVideoPacket {
  uint8_t data[MOVIE_VIDEO_PACKET_MAX];
  int32_t length;   /* 500,000 */
  int32_t keyFrame; /* 500,004 */
} MovieVideoPacket;

typedef struct MovieAudioPacket {
  uint8_t data[MOVIE_AUDIO_PACKET_MAX];
  int32_t length;      /* 20,000 */
  int32_t streamValue; /* 20,004: the packet's presentation time in ms */
  uint8_t streamByte;  /* 20,008: 0 */
} MovieAudioPacket;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MovieStreamParams) == 240, "stream parameters");
static_assert(offsetof(MovieStreamParams, videoDataLength) == 128, "video codec data length");
static_assert(offsetof(MovieStreamParams, audioData) == 132, "audio codec data");
static_assert(offsetof(MovieStreamParams, audioE) == 236, "audio value E");
static_assert(sizeof(MovieStreamInfo) == 244, "stream information");
static_assert(offsetof(MovieVideoPacket, length) == 500000, "video packet length");
static_assert(offsetof(MovieAudioPacket, streamByte) == 20008, "audio packet stream byte");
#endif

#endif
