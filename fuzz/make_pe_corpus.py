#!/usr/bin/python3
"""Writes the PE fuzzer's seed inputs into fuzz/corpus/pe/: a small
installer built by mkinstall from the packager tests' stub, and crafted
copies of it, one per way a hostile file has been seen to hurt a reader.

  make_pe_corpus.py MKINSTALL STUB.exe
"""
import os
import struct
import subprocess
import sys
import tempfile

MKINSTALL, STUB = sys.argv[1:3]
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "pe")


def build(lines, files):
    tmp = tempfile.mkdtemp()
    for name, data in files.items():
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(data)
    ini = os.path.join(tmp, "setup.ini")
    with open(ini, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    out = os.path.join(tmp, "setup.exe")
    subprocess.run([MKINSTALL, "build", ini, "--src", tmp, "-o", out, "--stub", STUB], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return bytearray(open(out, "rb").read())


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def put32(b, o, v):
    struct.pack_into("<I", b, o, v & 0xFFFFFFFF)


class Layout:
    def __init__(self, b):
        self.b = b
        self.pe = u32(b, 0x3C)
        self.opt = self.pe + 24
        self.nsec = struct.unpack_from("<H", b, self.pe + 6)[0]
        self.sec = self.opt + struct.unpack_from("<H", b, self.pe + 20)[0]
        rva = u32(b, self.opt + 96 + 16)
        for i in range(self.nsec):
            h = self.sec + 40 * i
            va, raw, ptr = u32(b, h + 12), u32(b, h + 16), u32(b, h + 20)
            if va <= rva < va + max(u32(b, h + 8), raw):
                self.root = ptr + rva - va

    def entry(self, dir_off, i):
        return self.root + dir_off + 16 + 8 * i

    def child(self, dir_off, i):
        return u32(self.b, self.entry(dir_off, i) + 4) & 0x7FFFFFFF


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {"a%02d.txt" % i: (b"payload %d " % i) * 30 for i in range(12)}
    lines = [b"<cf>", b"!info", b"\x1b[2J\xd3\xf1\xf2\xe0\xed\xee\xe2\xea\xe0", b"!files"]
    lines += [b"a%02d.txt | \\d\\ | r:P%02d%s" % (i, i, b" | lzw" if i % 2 else b"") for i in range(12)]
    lines += [b"<end>"]
    good = build(lines, files)
    seeds = {"installer": good, "stub": bytearray(open(STUB, "rb").read())}

    def crafted(name, change):
        b = bytearray(good)
        change(Layout(b))
        seeds[name] = b

    def shared_data(l):  # every payload at the first one's data entry
        store = l.child(0, 0)
        n = struct.unpack_from("<H", l.b, l.root + store + 12)[0]
        first = u32(l.b, l.entry(l.child(store, 0), 0) + 4)
        for i in range(n):
            put32(l.b, l.entry(l.child(store, i), 0) + 4, first)

    crafted("shared-data-entry", shared_data)
    crafted("directory-loop", lambda l: put32(l.b, l.entry(l.child(0, 0), 0) + 4, 0x80000000))
    crafted("long-name", lambda l: struct.pack_into("<H", l.b, l.root + (u32(l.b, l.entry(0, 0)) & 0x7FFFFFFF), 60000))
    crafted("headers-wrap", lambda l: put32(l.b, l.opt + 60, 0xFFFFFFF0))
    crafted("section-past-4gb", lambda l: (put32(l.b, l.sec + 40 * (l.nsec - 1) + 12, 0xFFFFF000),
                                          put32(l.b, l.sec + 40 * (l.nsec - 1) + 8, 0x10000)))
    crafted("sections-out-of-order", lambda l: put32(l.b, l.sec + 40 + 12, 0))
    crafted("odd-file-alignment", lambda l: put32(l.b, l.opt + 36, 0x300))
    crafted("deep-tree", lambda l: put32(l.b, l.entry(l.child(l.child(0, 0), 0), 0) + 4,
                                         0x80000000 | l.child(l.child(0, 0), 1)))
    crafted("data-above-language", lambda l: put32(l.b, l.entry(0, 0) + 4, u32(l.b, l.entry(l.child(l.child(0, 0), 0), 0) + 4)))
    crafted("name-past-end", lambda l: put32(l.b, l.entry(0, 0), 0xFFFFFF00))
    crafted("dir-count-huge", lambda l: struct.pack_into("<HH", l.b, l.root + 12, 0xFFFF, 0xFFFF))

    def foreign_name(l):
        at = l.b.find("P00".encode("utf-16-le"))
        l.b[at:at + 2] = "\u4e2d".encode("utf-16-le")
    crafted("name-outside-cp1251", foreign_name)

    def truncated_payload(l):
        at = l.b.find(b"payload 1 ")
        l.b[at - 8:at - 4] = b"\xff\xff\xff\xff"
    crafted("damaged-payload", truncated_payload)
    for name, b in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(b)
    print("%d seeds in %s" % (len(seeds), OUT))


if __name__ == "__main__":
    main()
