#!/usr/bin/env python3
"""Payloads for the Windows tests of the store and the copy engine.

  make_fixtures.py --mkinstall MKINSTALL --out DIR

DIR/raw.bin: 300,000 text-like bytes from a fixed seed; DIR/packed.lzw: the
same packed by mkinstall; DIR/damaged.lzw: the packed stream cut in half,
which the decoder must refuse; DIR/fixtures.rc naming all three.
"""

import argparse
import os
import random
import subprocess

ap = argparse.ArgumentParser()
ap.add_argument("--mkinstall", required=True)
ap.add_argument("--out", required=True)
args = ap.parse_args()
os.makedirs(args.out, exist_ok=True)

rng = random.Random(4242)
words = [bytes(rng.choice(b"abcdefghijklmnop") for _ in range(rng.randint(2, 8)))
         for _ in range(300)]
data = bytearray()
while len(data) < 300000:
    data += rng.choice(words) + (b"\r\n" if rng.random() < 0.1 else b" ")
raw = os.path.join(args.out, "raw.bin")
packed = os.path.join(args.out, "packed.lzw")
damaged = os.path.join(args.out, "damaged.lzw")
with open(raw, "wb") as f:
    f.write(bytes(data[:300000]))
subprocess.run([args.mkinstall, "compress", raw, packed], check=True)
with open(packed, "rb") as f:
    stream = f.read()
with open(damaged, "wb") as f:
    f.write(stream[:len(stream) // 2])


def path(p):
    return '"%s"' % os.path.abspath(p)


with open(os.path.join(args.out, "fixtures.rc"), "w") as f:
    f.write("LANGUAGE 0x19, 0x01\n")
    f.write("RAW_PAYLOAD \"RT_RCDATA\" DISCARDABLE %s\n" % path(raw))
    f.write("PACKED_PAYLOAD \"RT_RCDATA\" DISCARDABLE %s\n" % path(packed))
    f.write("DAMAGED_PAYLOAD \"RT_RCDATA\" DISCARDABLE %s\n" % path(damaged))
    # The store looks under the type name only: the numeric RCDATA (10)
    # must stay invisible to it, also for a name both types hold.
    f.write("TWIN \"RT_RCDATA\" BEGIN \"by name\" END\n")
    f.write("TWIN RCDATA BEGIN \"by number\" END\n")
    f.write("NUMERIC_ONLY RCDATA BEGIN \"by number\" END\n")
    f.write("EMPTY_PAYLOAD \"RT_RCDATA\" BEGIN END\n")
    # The store is read in the packager's language only: a payload in
    # another one is not found (and makes the store one the installer
    # refuses, which payload_store_test.cpp sees as well).
    f.write("LANGUAGE 0x09, 0x01\n")
    f.write("ENGLISH_ONLY \"RT_RCDATA\" BEGIN \"english\" END\n")
