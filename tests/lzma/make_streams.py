#!/usr/bin/env python3
"""Writes streams/: streams of the payload's LZMA method made by Python's
lzma module (liblzma), each NAME.lzma beside the bytes it decodes to,
NAME.want. lzma_test decodes them on every build, Windows included.
Run again only to change the set: the files are kept in the repository.

  python3 tests/lzma/make_streams.py
"""
import lzma
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "streams")
UNKNOWN = 2**64 - 1


def text(n):
    words = ("the quick brown fox jumps over the lazy dog while seven wizards "
             "box and vexing quiz judges pack my box with five dozen jugs").split()
    rng = random.Random(7)
    out = []
    size = 0
    while size < n:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(4, 12))) + ".\r\n"
        out.append(line)
        size += len(line)
    return "".join(out).encode()[:n]


def x86_like(n):
    """Bytes with many CALL/JMP opcodes and near targets, as in code."""
    rng = random.Random(86)
    out = bytearray()
    while len(out) < n:
        r = rng.random()
        if r < 0.15:
            out += bytes([rng.choice((0xE8, 0xE9))]) + struct.pack("<i", rng.randint(-4000, 4000))
        elif r < 0.2:
            out += b"\xe8\xe8\x00\x00\xff"  # opcodes inside operands
        else:
            out += bytes(rng.choice((0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x5D, 0xC3, 0x00, 0xFF, 0x89, 0x45)) for _ in range(rng.randint(1, 6)))
    return bytes(out[:n])


def header(filt, lc, lp, pb, dictionary, size):
    return bytes([filt, (pb * 5 + lp) * 9 + lc]) + struct.pack("<IQ", dictionary, size)


def raw(data, preset=6, lc=3, lp=0, pb=2, dictionary=1 << 16, x86=False, known=True):
    filters = [{"id": lzma.FILTER_X86}] if x86 else []
    filters.append({"id": lzma.FILTER_LZMA1, "preset": preset, "lc": lc, "lp": lp, "pb": pb,
                    "dict_size": dictionary})
    body = lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)
    return header(1 if x86 else 0, lc, lp, pb, dictionary, len(data) if known else UNKNOWN) + body


def alone(data, preset=6):
    return b"\x00" + lzma.compress(data, format=lzma.FORMAT_ALONE, preset=preset)


CASES = {
    # xz's own .lzma files (size unknown, end marker) behind the filter byte.
    "alone_text": lambda: (text(10000), alone(text(10000))),
    "alone_empty": lambda: (b"", alone(b"")),
    "alone_one_byte": lambda: (b"Z", alone(b"Z")),
    # Raw LZMA1 with the size in the header and the end marker liblzma adds.
    "raw_text_lc0_lp2_pb0": lambda: (text(6000), raw(text(6000), lc=0, lp=2, pb=0)),
    "raw_text_lc4_lp0_pb4": lambda: (text(6000), raw(text(6000), lc=4, lp=0, pb=4)),
    "raw_random_preset0": lambda: (random.Random(1).randbytes(3000), raw(random.Random(1).randbytes(3000), preset=0)),
    "raw_zeros_preset9e": lambda: (bytes(20000), raw(bytes(20000), preset=9 | lzma.PRESET_EXTREME)),
    # A window smaller than the data: matches reach across its wrap.
    "raw_text_window_4k": lambda: (text(12000), raw(text(12000), dictionary=4096)),
    # The x86 branch converter, size known and not.
    "raw_x86_bcj": lambda: (x86_like(8000), raw(x86_like(8000), x86=True)),
    "raw_x86_bcj_size_unknown": lambda: (x86_like(3001), raw(x86_like(3001), x86=True, known=False)),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in CASES.items():
        want, stream = make()
        with open(os.path.join(OUT, name + ".lzma"), "wb") as f:
            f.write(stream)
        with open(os.path.join(OUT, name + ".want"), "wb") as f:
            f.write(want)


if __name__ == "__main__":
    main()
