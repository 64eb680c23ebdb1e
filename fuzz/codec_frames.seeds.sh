#!/usr/bin/env bash
# Makes the seed inputs of fuzz_codec_frames in the folder given: one small frame of each codec type
# that the ffmpeg tool can encode here, framed as the harness reads them (type byte, prepared size in
# 16-pixel units, 16-bit little-endian length, frame). Made at run time: no sample files are kept.
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seed NAME TYPE-BYTE SIZE [ffmpeg output options...]: encodes one frame of a test pattern.
seed() {
    local name=$1 type=$2 size=$3
    shift 3
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 1 "$@" "$work/$name.frame"
    python3 - "$work/$name.frame" "$out/$name" "$type" "$size" <<'PY'
import struct, sys
frame = open(sys.argv[1], "rb").read()
if sys.argv[2].endswith("vp8"):
    frame = frame[32 + 12:]  # the container's file and frame headers
width, height = (int(v) for v in sys.argv[4].split("x"))
with open(sys.argv[2], "wb") as seed:
    seed.write(bytes([int(sys.argv[3]), width // 16, height // 16]))
    seed.write(struct.pack("<H", len(frame)) + frame)
PY
}

seed mpeg4 0 48x32 -c:v mpeg4 -f m4v
seed mpeg2 1 48x32 -c:v mpeg2video -f mpeg2video
seed mpeg2-direct 129 48x32 -c:v mpeg2video -pix_fmt yuv422p -f mpeg2video
seed mpeg1 2 48x32 -c:v mpeg1video -f mpeg1video
seed mjpeg 3 48x32 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg
seed mjpeg-libavcodec 12 48x32 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg
seed h263 4 128x96 -c:v h263 -f h263
seed h264 5 48x32 -c:v libx264 -f h264
seed h264-direct 133 48x32 -c:v libx264 -f h264
seed h264-444 5 48x32 -c:v libx264 -pix_fmt yuv444p -f h264
seed hyuv 7 48x32 -c:v ffvhuff -pix_fmt yuv422p -f rawvideo
seed vp8 8 48x32 -c:v libvpx -f ivf
seed png 11 48x32 -c:v png -f image2pipe
seed png-gray 11 48x32 -c:v png -pix_fmt gray16be -f image2pipe
