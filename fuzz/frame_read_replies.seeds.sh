#!/usr/bin/env bash
# Makes the seed inputs of fuzz_frame_read_replies in the folder given: replies of a recorder to
# "readframes" as the harness reads them (a byte for the number of requests and the bytes before the
# reply, then the reply: block lengths, a NUL, the blocks). Made at run time: no sample files are kept.
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out" <<'PY'
import struct, sys, os

def record(length, flags, seconds, device=3, channel=15, codec=b"H264", width=640, height=480):
    header = bytearray(220)
    struct.pack_into("<IIII", header, 0, length, width, height, flags | 0x8000)
    header[16:20] = codec
    struct.pack_into("<H", header, 218, 32)
    extended = struct.pack("<IiiII", 1, seconds, 0, device, channel) + bytes(12)
    return bytes(header) + extended + bytes([0x41]) * length

def reply(blocks):
    return " ".join(str(len(b)) for b in blocks).encode() + b"\0" + b"".join(blocks)

zeros = bytes(32)
chain = record(10, 3, 2000) + record(20, 2, 2001) + record(30, 0, 2002)
seeds = {
    "one-chain": bytes([0]) + reply([chain + zeros]),
    "two-blocks-behind-bytes": bytes([1 | (5 << 2)]) + reply([chain + zeros, zeros]),
    "hidden-camera": bytes([0]) + reply([record(10, 2, 2000) + record(10, 0, 2001, channel=1, device=1) + zeros]),
    "audio-and-old": bytes([1]) + reply([record(8, 0x4000, 2000, codec=b"PCM6", width=8000, height=16) + zeros,
                                         record(8, 0, 10) + zeros]),
}
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(data)
PY
