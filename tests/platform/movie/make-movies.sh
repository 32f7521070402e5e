#!/usr/bin/env bash
# The movie tests' media, made by ffmpeg at build time into folder $1:
#   movie12.mp4      12 s, 640x360 H.264 at 25 fps, a new colour every
#                    second (red, green, blue, yellow, magenta, cyan, twice)
#                    with the frame number drawn on it; AAC 1 kHz, 48 kHz mono
#   movie3.mp4       the first 3 s of it
#   movie12-hevc.mkv the same as HEVC in Matroska
#   tone440.mp3      12 s of 440 Hz
#   music8.mp3       8 s of 440 Hz
#   bigextradata.mkv a video codec (HuffYUV) whose codec data exceeds 100 bytes
#   truncated.mp4    the first 150,000 bytes of movie12.mp4 (no index)
set -euo pipefail
out=$1
mkdir -p "$out"
ff=(ffmpeg -nostdin -v error -y)
colours=(0xD01010 0x10D010 0x1010D0 0xD0D010 0xD010D0 0x10D0D0)
inputs=""
chain=""
for i in $(seq 0 11); do
  c=${colours[$((i % 6))]}
  inputs+="color=c=${c}:s=640x360:r=25:d=1[c$i];"
  chain+="[c$i]"
done
counter="drawtext=text='%{frame_num}':x=24:y=24:fontsize=40:fontcolor=white:box=1:boxcolor=black"
movie() {
  "${ff[@]}" -filter_complex "${inputs}${chain}concat=n=12:v=1:a=0$1[v]" \
    -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=12" \
    -map "[v]" -map 0:a -c:v libx264 -preset veryfast -bf 0 -g 25 -pix_fmt yuv420p \
    -c:a aac -b:a 64k -ac 1 -t 12 "$out/movie12.mp4.tmp.mp4"
}
# The frame counter needs a font; without one the colours alone are enough.
movie ",$counter" || movie ""
mv "$out/movie12.mp4.tmp.mp4" "$out/movie12.mp4"
"${ff[@]}" -i "$out/movie12.mp4" -t 3 -c copy "$out/movie3.tmp.mp4"
mv "$out/movie3.tmp.mp4" "$out/movie3.mp4"
"${ff[@]}" -i "$out/movie12.mp4" -c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=25 \
  -c:a copy "$out/movie12-hevc.tmp.mkv"
mv "$out/movie12-hevc.tmp.mkv" "$out/movie12-hevc.mkv"
"${ff[@]}" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=12" -c:a libmp3lame -b:a 128k \
  "$out/tone440.tmp.mp3"
mv "$out/tone440.tmp.mp3" "$out/tone440.mp3"
"${ff[@]}" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=8" -c:a libmp3lame -b:a 128k \
  "$out/music8.tmp.mp3"
mv "$out/music8.tmp.mp3" "$out/music8.mp3"
"${ff[@]}" -f lavfi -i "testsrc=size=320x240:rate=10:duration=2" -c:v huffyuv -pix_fmt yuv422p \
  "$out/bigextradata.tmp.mkv"
mv "$out/bigextradata.tmp.mkv" "$out/bigextradata.mkv"
head -c 150000 "$out/movie12.mp4" >"$out/truncated.tmp.mp4"
mv "$out/truncated.tmp.mp4" "$out/truncated.mp4"
