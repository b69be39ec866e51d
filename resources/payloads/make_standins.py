#!/usr/bin/env python3
"""Stand-ins for the planner's files, which we may not ship.

Every file of the shipped list is made here, from a fixed seed, with the
exact size the real one has and beginning as its kind does, so that the
installer, its tests and the benchmark handle bytes shaped like the real
ones: programs and libraries are PE images, the database starts with a
header page, the help document is a compound document, pictures are JPEGs
we draw ourselves, sounds are WAVE files that play. Bodies are made to
compress roughly as the real files do: neither all zeros nor all noise.

  make_standins.py --out DIR --admin ADMIN.exe --timoran TIMORAN.exe NAME...

writes DIR/NAME for each resource name given (upper case, as the script
names them). admin.exe and timoran.exe are real programs built by the
project; they are padded to size after their image.
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import math

SEED = 20061224

# Resource name: (decoded size, kind).
TABLE = {
    "ADM": (1070592, "program"),
    "TMN": (2185216, "program"),
    "TMB": (1064960, "database"),
    "ABO": (49152, "compound"),
    "JCW": (90454, "jpeg:coloredwaves"),
    "JGW": (41206, "jpeg:graywaves"),
    "JCU": (37257, "jpeg:cubes"),
    "JDR": (47907, "jpeg:drops"),
    "WBO": (50182, "wave:bom"),
    "WPO": (54392, "wave:pora"),
    "FIREBIRD_MSG": (148556, "messages"),
    "GDS32_DLL": (3784704, "library"),
    "IB_UTIL_DLL": (7680, "library"),
    "ICUDT30_DLL": (1568768, "library:data"),
    "ICUIN30_DLL": (417792, "library"),
    "ICUUC30_DLL": (675840, "library"),
    "FBINTL_CONF": (6758, "text:conf"),
    "FBINTL_DLL": (921600, "library"),
    "FBUDF_DLL": (12800, "library"),
    "FBUDF_SQL": (7318, "text:sql"),
    "FBUDF_TXT": (1471, "text:txt"),
    "IB_UDF2_SQL": (19886, "text:sql"),
    "IB_UDF_DLL": (11264, "library"),
    "IB_UDF_SQL": (19217, "text:sql"),
}


def rng_for(name):
    # One stream per file, so adding a file changes no other.
    return random.Random("%d:%s" % (SEED, name))


# ---------------------------------------------------------------- bodies

class CodeLike:
    """Machine-code-like bytes: a vocabulary of short byte strings drawn
    with a skewed frequency, mixed with some noise. `noise` sets how well it
    compresses."""

    def __init__(self, rng, noise, vocab=200):
        self.rng = rng
        self.noise = noise
        self.vocab = [bytes(rng.getrandbits(8) for _ in range(rng.randint(2, 9)))
                      for _ in range(vocab)]

    def make(self, size):
        rng, vocab, n = self.rng, self.vocab, len(self.vocab)
        out = bytearray()
        rand, noise = rng.random, self.noise
        while len(out) < size:
            if rand() < noise:
                out += rng.randbytes(rng.randint(1, 4))
            else:
                out += vocab[int(n * rand() ** 3)]
        return bytes(out[:size])


WORDS = ("database server client library message error field table index "
         "record page transaction user role function procedure trigger view "
         "character set collation blob array generator domain exception "
         "parameter value string integer date time timestamp numeric "
         "the of a is not for in on with by at from cannot invalid request "
         "attempt lock conflict deadlock update delete insert select").split()


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def fit(data, size, filler):
    """Cut or pad to exactly `size` bytes."""
    data = bytes(data)
    while len(data) < size:
        data += filler(size - len(data))
    return data[:size]


# --------------------------------------------------------------- PE images

def pe_library(rng, size, noise):
    """A 32-bit Windows DLL: DOS header and stub, PE header, three sections
    that together fill the file."""
    file_align, sect_align = 0x200, 0x1000
    headers = 0x400
    body = size - headers
    assert body > 0 and body % file_align == 0, size
    units = body // file_align
    text_units = max(1, units * 6 // 10)
    rdata_units = max(1, (units - text_units) * 2 // 3) if units > 2 else 0
    data_units = units - text_units - rdata_units
    sections = [(b".text", text_units, 0x60000020),
                (b".rdata", rdata_units, 0x40000040),
                (b".data", data_units, 0xC0000040)]
    sections = [s for s in sections if s[1] > 0]

    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<HHHHHHHHHHHHHH", dos, 2, 0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0, 0)
    struct.pack_into("<I", dos, 0x3C, 0x80)
    stub = b"\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21" \
           b"This program cannot be run in DOS mode.\r\r\n$"
    dos[0x40:0x40 + len(stub)] = stub

    rva = sect_align
    table = bytearray()
    raw = headers
    image_end = rva
    for name, units_, flags in sections:
        raw_size = units_ * file_align
        table += struct.pack("<8sIIIIIIHHI", name.ljust(8, b"\0"), raw_size, rva, raw_size,
                             raw, 0, 0, 0, 0, flags)
        raw += raw_size
        rva += (raw_size + sect_align - 1) // sect_align * sect_align
        image_end = rva
    code_size = sections[0][1] * file_align
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x14C, len(sections), 0x45000000, 0, 0, 0xE0,
                       0x2102 | 0x000C)
    opt = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
                      0x10B, 6, 0, code_size, body - code_size, 0, sect_align + 0x10,
                      sect_align, sect_align + code_size, 0x10000000, sect_align, file_align,
                      4, 0, 0, 0, 4, 0, 0, image_end, headers, 0, 2, 0,
                      0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    opt += bytes(16 * 8)
    head = bytes(dos) + coff + opt + bytes(table)
    head = head.ljust(headers, b"\0")
    gen = CodeLike(rng, noise)
    return head + gen.make(body)


def pad_program(path, size, rng, noise):
    """A program we built, with code-like bytes after its image, as a
    linker's debug data or an installer's overlay would sit there."""
    with open(path, "rb") as f:
        image = f.read()
    if len(image) > size:
        sys.exit("make_standins: %s is %d bytes, more than %d" % (path, len(image), size))
    return image + CodeLike(rng, noise).make(size - len(image))


# ---------------------------------------------------------------- database

def database(rng, size):
    """Pages of 4096 bytes; the first is the header page (type 1, page size
    and on-disk structure version where the server looks for them), the rest
    are sparsely filled data pages."""
    page = 4096
    assert size % page == 0
    head = bytearray(page)
    head[0] = 1
    struct.pack_into("<HH", head, 16, page, 0x800A)
    struct.pack_into("<IIIII", head, 20, 1, 0, 1, 1, 2)
    out = bytearray(head)
    for n in range(1, size // page):
        p = bytearray(page)
        p[0] = 5 if n > 4 else (2 if n == 1 else 3)
        struct.pack_into("<I", p, 4, n)
        fill = bytearray()
        for _ in range(rng.randint(0, 12)):
            fill += struct.pack("<HH", rng.getrandbits(16), rng.getrandbits(12))
            fill += ("%d|%s|%04d-%02d-%02d" % (n, words(rng, rng.randint(3, 12)),
                                                2004 + n % 3, 1 + n % 12, 1 + n % 28)).encode()
        start = page - len(fill) - 16
        p[start:start + len(fill)] = fill
        out += p
    return bytes(out)


# ---------------------------------------------------------------- document

def compound(rng, size):
    """An OLE compound document: the header sector, a FAT sector, a
    directory sector, then the text of the help in CP1251."""
    sector = 512
    n = size // sector - 1
    hdr = bytearray(sector)
    hdr[0:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", hdr, 24, 0x3E, 3, 0xFFFE, 9, 6)
    # Directory sectors (0 in version 3), FAT sectors, first directory
    # sector, transaction, mini-stream cut-off, no mini FAT, no DIFAT chain.
    struct.pack_into("<IIIIIIIII", hdr, 40, 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<I", hdr, 76, 0)  # DIFAT[0]: the FAT is sector 0
    for i in range(1, 109):
        struct.pack_into("<I", hdr, 76 + 4 * i, 0xFFFFFFFF)
    fat = bytearray(b"\xff" * sector)
    struct.pack_into("<I", fat, 0, 0xFFFFFFFD)  # the FAT's own sector
    struct.pack_into("<I", fat, 4, 0xFFFFFFFE)  # directory: one sector
    for s in range(2, n):
        struct.pack_into("<I", fat, 4 * s, s + 1 if s + 1 < n else 0xFFFFFFFE)
    dirs = bytearray(sector)

    def entry(i, name, kind, start, length):
        e = bytearray(128)
        u = name.encode("utf-16-le") + b"\0\0"
        e[0:len(u)] = u
        struct.pack_into("<HBB", e, 64, len(u), kind, 1)
        struct.pack_into("<III", e, 68, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF if i else 1)
        struct.pack_into("<II", e, 116, start, length)
        dirs[128 * i:128 * (i + 1)] = e

    entry(0, "Root Entry", 5, 0xFFFFFFFE, 0)
    entry(1, "WordDocument", 2, 2, (n - 2) * sector)
    lines = []
    while sum(len(l) for l in lines) < (n - 2) * sector:
        lines.append(("\u0422\u0438\u043c\u043e\u0440\u0430\u043d: " + words(rng, rng.randint(6, 14))
                      + ".\r\n").encode("cp1251"))
    body = b"".join(lines)
    return fit(bytes(hdr) + bytes(fat) + bytes(dirs) + body, size, lambda k: b"\0" * k)


# ---------------------------------------------------------------- messages

def messages(rng, size):
    """The server's message file: a binary header, then records of a code,
    a length and the text, in 1024-byte buckets with binary bookkeeping."""
    out = bytearray(b"\x01\x00MSG\x00\x04\x00")
    out += struct.pack("<IIII", 1, 1024, 0, 0).ljust(1024 - len(out), b"\0")
    code = 335544321
    gen = CodeLike(rng, 0.45, vocab=600)
    while len(out) < size:
        bucket = bytearray(gen.make(64))
        while len(bucket) < 1024 - 80:
            text = words(rng, rng.randint(3, 9)).encode()
            bucket += struct.pack("<IHB", code, len(text), rng.getrandbits(8)) + text
            code += rng.randint(1, 3)
        out += bucket.ljust(1024, b"\0")
    return bytes(out[:size])


# ---------------------------------------------------------------- text

def text_file(rng, size, flavour):
    lines = []
    total = 0
    n = 0
    while total < size:
        n += 1
        if flavour == "conf":
            name = "CS_%s_%d" % (rng.choice(["WIN", "DOS", "ISO", "KOI"]), 1250 + rng.randint(0, 20))
            block = ["<charset %s>" % name,
                     "\tintl_module\tfbintl",
                     "\tfunction\tcs_%s" % name.lower(),
                     "</charset>", ""]
            if n % 4 == 1:
                block = ["# %s" % words(rng, rng.randint(4, 10))] + block
        elif flavour == "sql":
            fn = "%s_%d" % (rng.choice(["ab", "div", "str", "date", "sub", "pad", "trim", "num"]), n)
            arg = rng.choice(["INTEGER", "DOUBLE PRECISION", "CSTRING(255)", "TIMESTAMP"])
            block = ["/*****************************************",
                     " *",
                     " *\t%s" % fn,
                     " *",
                     " *****************************************",
                     " * %s" % words(rng, rng.randint(5, 12)),
                     " *****************************************/",
                     "DECLARE EXTERNAL FUNCTION %s" % fn,
                     "\t%s, %s" % (arg, arg),
                     "\tRETURNS %s BY VALUE" % arg,
                     "\tENTRY_POINT '%s' MODULE_NAME 'udf';" % fn, ""]
        else:
            block = [words(rng, rng.randint(6, 12)).capitalize() + "."]
        for l in block:
            lines.append(l + "\r\n")
            total += len(l) + 2
    data = "".join(lines).encode("ascii")[:size]
    if not data.endswith(b"\r\n"):
        data = data[:-2] + b"\r\n"
    return data


# ---------------------------------------------------------------- pictures

def picture_pixels(art, w, h, rng):
    px = bytearray(w * h * 3)
    i = 0
    if art == "cubes":
        colours = [(rng.randint(40, 220), rng.randint(40, 220), rng.randint(40, 220)) for _ in range(6)]
    drops = [(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(8, 30)) for _ in range(9)]
    for y in range(h):
        for x in range(w):
            if art == "coloredwaves":
                a = math.sin(x / 23.0 + 2.5 * math.sin(y / 41.0))
                b = math.sin(y / 17.0 + 2.0 * math.cos(x / 53.0))
                c = (int(127 + 120 * a), int(127 + 120 * b), int(127 + 120 * math.sin((x + y) / 31.0)))
            elif art == "graywaves":
                v = int(127 + 60 * math.sin(x / 19.0 + 3 * math.sin(y / 37.0))
                        + 50 * math.sin(y / 11.0))
                c = (v, v, v)
            elif art == "cubes":
                cx, cy = x // 48, y // 42
                u, v = x % 48, y % 42
                face = 0 if v < 14 else (1 if u < 24 else 2)
                base = colours[(cx * 3 + cy + face) % 6]
                k = (0.6 + 0.2 * face) * (0.9 + 0.1 * math.sin((u + v) / 6.0))
                c = tuple(int(ch * k) for ch in base)
            else:  # drops
                s = 0.0
                for dx, dy, r in drops:
                    d = math.hypot(x - dx, y - dy)
                    s += math.sin(d / 4.0) * math.exp(-d / (r * 4))
                c = (int(60 + 40 * s), int(110 + 60 * s), int(170 + 70 * s))
            for ch in c:
                px[i] = max(0, min(255, ch))
                i += 1
    return px


PICTURE_SIZE = {"coloredwaves": (420, 315), "graywaves": (400, 300), "cubes": (384, 294),
                "drops": (360, 270)}


def jpeg(rng, size, art, work):
    """Our own drawing as a JFIF JPEG of exactly `size` bytes: the highest
    quality that leaves room, then a comment segment to make up the rest."""
    w, h = PICTURE_SIZE[art]
    ppm = os.path.join(work, art + ".ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(picture_pixels(art, w, h, rng))
    best = None
    lo, hi = 5, 100
    while lo <= hi:
        q = (lo + hi) // 2
        out = os.path.join(work, "%s-%d.jpg" % (art, q))
        subprocess.run(["convert", ppm, "-strip", "-quality", str(q), out], check=True)
        with open(out, "rb") as f:
            data = f.read()
        if len(data) + 4 <= size:
            best = data
            lo = q + 1
        else:
            hi = q - 1
    if best is None:
        sys.exit("make_standins: cannot fit %s into %d bytes" % (art, size))
    assert best[:2] == b"\xff\xd8" and best[2:4] == b"\xff\xe0"
    app0_end = 4 + struct.unpack(">H", best[4:6])[0]
    pad = size - len(best)
    comments = b""
    note = ("%s: drawn for the installer's test build. " % art).encode()
    while pad:
        # A comment segment costs four bytes besides its text; never leave
        # fewer than four bytes for the next one.
        n = min(pad, 65535 + 2)
        if pad - n and pad - n < 4:
            n -= 4
        body = (note * (n // len(note) + 1))[:n - 4]
        comments += b"\xff\xfe" + struct.pack(">H", len(body) + 2) + body
        pad -= n
    return best[:app0_end] + comments + best[app0_end:]


# ---------------------------------------------------------------- sounds

def wave(rng, size, sound):
    """RIFF WAVE, 16-bit PCM mono at 22050 Hz: a struck bell ("bom") or a
    two-note chime ("pora"), with a little noise as a recording has."""
    rate = 22050
    data_size = size - 44
    assert data_size > 0 and data_size % 2 == 0
    n = data_size // 2
    samples = bytearray()
    for i in range(n):
        t = i / rate
        if sound == "bom":
            v = math.exp(-2.5 * t) * (0.6 * math.sin(2 * math.pi * 196 * t)
                                      + 0.3 * math.sin(2 * math.pi * 392.7 * t)
                                      + 0.15 * math.sin(2 * math.pi * 591 * t))
        else:
            f = 659.3 if t < n / rate / 2 else 523.3
            tt = t if t < n / rate / 2 else t - n / rate / 2
            v = math.exp(-4 * tt) * (0.55 * math.sin(2 * math.pi * f * t)
                                     + 0.2 * math.sin(4 * math.pi * f * t))
        v = v * 20000 + rng.gauss(0, 40)
        samples += struct.pack("<h", max(-32768, min(32767, int(v))))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", size - 8) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
            + b"data" + struct.pack("<I", data_size) + bytes(samples))


# ---------------------------------------------------------------- main

def make(name, args, work):
    size, kind = TABLE[name]
    rng = rng_for(name)
    kind, _, flavour = kind.partition(":")
    if kind == "program":
        return pad_program(args.admin if name == "ADM" else args.timoran, size, rng,
                           0.15 if name == "ADM" else 0.05)
    if kind == "library":
        return pe_library(rng, size, 0.2 if flavour == "data" else 0.1)
    if kind == "database":
        return database(rng, size)
    if kind == "compound":
        return compound(rng, size)
    if kind == "jpeg":
        return jpeg(rng, size, flavour, work)
    if kind == "wave":
        return wave(rng, size, flavour)
    if kind == "messages":
        return messages(rng, size)
    if kind == "text":
        return text_file(rng, size, flavour)
    raise AssertionError(kind)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--admin", required=True)
    ap.add_argument("--timoran", required=True)
    ap.add_argument("names", nargs="+")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in args.names:
            if name not in TABLE:
                sys.exit("make_standins: no stand-in for the resource %s" % name)
            data = make(name, args, work)
            assert len(data) == TABLE[name][0], (name, len(data))
            path = os.path.join(args.out, name)
            tmp = path + ".part"
            with open(tmp, "wb") as f:
                f.write(data)
            os.replace(tmp, path)


if __name__ == "__main__":
    main()
