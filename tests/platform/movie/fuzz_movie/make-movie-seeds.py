#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_movie_stream (MovieStreamFuzz.cpp says
the input's form) from tiny streams ffmpeg makes: H.264, HEVC and MPEG-4
pictures, AAC and MP3 sound, each with its parameter block, and a few
broken ones. Run once by hand; the seeds are committed:
    tests/platform/movie/fuzz_movie/make-movie-seeds.py corpus"""
import os
import struct
import subprocess
import sys
import tempfile

H264, HEVC, MPEG4, AAC, MP3, FLTP = 27, 173, 12, 86018, 86017, 8


def params(video=(0, 0, 0, b""), audio=(0, 0, 0, 0, 0, b"")):
    va, vb, vc, vdata = video
    ad, aa, ab, ac, ae, adata = audio
    block = struct.pack("<7i", va, aa, ab, ac, ad, vb, vc)
    block += vdata.ljust(100, b"\0")[:100] + struct.pack("<i", len(vdata))
    block += adata.ljust(100, b"\0")[:100] + struct.pack("<i", len(adata)) + struct.pack("<i", ae)
    assert len(block) == 240
    return block


def packet(kind, data, length=None):
    return bytes([kind]) + struct.pack("<I", len(data) if length is None else length) + data


def ffmpeg(tmp, name, *args):
    out = os.path.join(tmp, name)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def main(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = ["-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=0.3"]
        h264 = ffmpeg(tmp, "a.h264", *src, "-c:v", "libx264", "-bf", "0", "-g", "10", "-frames:v", "1", "-f", "h264")
        hevc = ffmpeg(tmp, "a.hevc", *src, "-c:v", "libx265", "-x265-params", "log-level=error:bframes=0",
                      "-frames:v", "1", "-f", "hevc")
        m4v = ffmpeg(tmp, "a.m4v", *src, "-c:v", "mpeg4", "-bf", "0", "-frames:v", "1", "-f", "m4v")
        tone = ["-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=0.1"]
        adts = ffmpeg(tmp, "a.aac", *tone, "-c:a", "aac", "-ac", "1", "-f", "adts")
        mp3 = ffmpeg(tmp, "a.mp3", *tone, "-c:a", "libmp3lame", "-ac", "1", "-write_xing", "0", "-id3v2_version",
                     "0", "-f", "mp3")
    aac = (AAC, 48000, 1, FLTP, 1024, b"\x11\x88")
    seeds = {
        "h264-aac": params((H264, 64, 36, b""), aac) + packet(2, h264) + packet(0, adts[:400]),
        "hevc": params((HEVC, 64, 36, b""), aac) + packet(2, hevc),
        "mpeg4": params((MPEG4, 64, 36, b""), aac) + packet(2, m4v) + packet(1, m4v[len(m4v) // 2:]),
        "mp3-music": params(audio=(MP3, 48000, 1, FLTP, 1152, b"")) + packet(0, mp3[:417]) + packet(0, mp3[417:834]),
        "reinit-between": params((H264, 64, 36, b""), aac) + packet(2, h264[:200]) + packet(3, b"") +
        packet(2, h264),
        "header-only": params((H264, 64, 36, b""), aac),
        "long-length": params((H264, 64, 36, b""), aac) + packet(2, h264[:50], length=0x7FFFFFFF),
        "wild-values": params((H264, -1, 100000, b"x" * 100), (AAC, -5, 99, 77, -1, b"y" * 100)),
        "short": b"\x1b\0\0\0",
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "corpus")
