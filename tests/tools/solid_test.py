"""mkinstall init --solid, build --solid, check, list and extract on solid
blocks: the block read back with Python's own LZMA decoder and table
reader, files round-tripped, damage and lines out of place refused.

usage: solid_test.py MKINSTALL STUB
"""
import lzma
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_resources import resources_of  # noqa: E402

MKINSTALL, STUB = sys.argv[1:3]
del sys.argv[1:3]


def run(*args, epoch=None):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = epoch
    return subprocess.run([MKINSTALL, *args], capture_output=True, env=env)


def sample(size, seed):
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefgh") for _ in range(rng.randint(3, 9))) for _ in range(40)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


# Files alike enough that one stream packs them far smaller than each alone.
BASE = sample(60000, 1)
FILES = {
    "a.dll": BASE + b"one",
    "sub/b.dll": b"two" + BASE,
    "sub/empty.txt": b"",
    "c.dat": sample(5000, 2),
}
DATE = 1500000000


def parse_block(stored):
    """The block's table and files, read here from the format alone."""
    assert stored[0] & 0x80, "no solid flag"
    # Past our filter byte the block is an .lzma file.
    decoded = lzma.decompress(stored[1:], format=lzma.FORMAT_ALONE)
    (length,) = struct.unpack_from("<I", decoded, 0)
    at = 4
    (count,) = struct.unpack_from("<I", decoded, at)
    at += 4
    members = []
    for _ in range(count):
        size, crc, flag, date, n = struct.unpack_from("<QIBqH", decoded, at)
        at += 23
        members.append((decoded[at:at + n].decode("utf-8"), size, crc, date if flag else None))
        at += n
    assert at == 4 + length
    files = []
    for name, size, crc, date in members:
        data = decoded[at:at + size]
        assert zlib.crc32(data) == crc, name
        files.append((name, data, date))
        at += size
    assert at == len(decoded)
    return files


class Solid(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="solid-")
        cls.src = os.path.join(cls.tmp, "src")
        for name, data in FILES.items():
            path = os.path.join(cls.src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (DATE, DATE))
        cls.script = os.path.join(cls.tmp, "setup.ini")
        r = run("init", cls.src, "--solid", "-o", cls.script)
        assert r.returncode == 0, r.stderr.decode()
        cls.exe = os.path.join(cls.tmp, "setup.exe")
        r = run("build", cls.script, "--src", cls.src, "-o", cls.exe, "--stub", STUB, "--solid")
        assert r.returncode == 0, r.stderr.decode()
        cls.table = r.stdout.decode()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def store(self, path):
        return {n: d for (t, n, _), d in resources_of(pefile.PE(path)).items() if t == "RT_RCDATA"}

    def test_init_writes_one_resource_for_every_file(self):
        with open(self.script, "rb") as f:
            lines = [l for l in f.read().decode("cp1251").split("\r\n") if " | r:" in l]
        self.assertEqual(len(lines), len(FILES))
        self.assertEqual({l.rsplit(" | ", 2)[1:] == ["r:SOLID", "lzma"] for l in lines}, {True})
        self.assertNotEqual(run("init", self.src, "--solid", "--method", "lzw").returncode, 0)
        shown = run("show", self.script).stdout.decode()
        self.assertIn("resource SOLID (solid block with --solid: 4 of 4)", shown)

    def test_the_block_holds_every_file_in_line_order_and_is_smaller(self):
        store = self.store(self.exe)
        self.assertEqual(sorted(store), ["DIGESTS", "RULES", "SOLID"])
        files = parse_block(store["SOLID"])
        self.assertEqual([n for n, _, _ in files], ["a.dll", "c.dat", "\\sub\\b.dll", "\\sub\\empty.txt"])
        for name, data, date in files:
            self.assertEqual(data, FILES[name.lstrip("\\").replace("\\", "/")], name)
            self.assertEqual(date, DATE, name)
        # One file each packs both copies of BASE; the block, one.
        per_file = os.path.join(self.tmp, "per-file.ini")
        r = run("init", self.src, "--method", "lzma", "-o", per_file)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        other = os.path.join(self.tmp, "per-file.exe")
        r = run("build", per_file, "--src", self.src, "-o", other, "--stub", STUB)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        packed = sum(len(d) for n, d in self.store(other).items() if n not in ("DIGESTS", "RULES"))
        self.assertLess(len(store["SOLID"]) * 10, packed * 7)
        self.assertIn("(solid block)", self.table)
        self.assertIn("lzma (in block)", self.table)

    def test_list_verify_and_extract_round_trip(self):
        r = run("list", "--verify", self.exe)
        text = r.stdout.decode()
        self.assertEqual(r.returncode, 0, text + r.stderr.decode())
        self.assertIn("verify: all 1 payload(s) match", text)
        for name in ("\\sub\\b.dll", "(solid block)", "4 files"):
            self.assertIn(name, text)
        dest = os.path.join(self.tmp, "x")
        r = run("extract", self.exe, dest)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("4 file(s) written", r.stdout.decode())
        for name, data in FILES.items():
            path = os.path.join(dest, name)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data, name)
            self.assertEqual(os.stat(path).st_mtime, DATE, name)

    def test_a_flipped_bit_is_refused_and_nothing_written(self):
        with open(self.exe, "rb") as f:
            image = bytearray(f.read())
        block = self.store(self.exe)["SOLID"]
        at = image.find(block)
        self.assertGreater(at, 0)
        image[at + len(block) // 2] ^= 0x10
        bad = os.path.join(self.tmp, "flipped.exe")
        with open(bad, "wb") as f:
            f.write(image)
        r = run("list", "--verify", bad)
        self.assertEqual(r.returncode, 1)
        self.assertIn("verify: failed", r.stdout.decode())
        dest = os.path.join(self.tmp, "x-flipped")
        r = run("extract", bad, dest)
        self.assertEqual(r.returncode, 1)
        self.assertIn("SOLID", r.stderr.decode())
        self.assertEqual([f for _, _, fs in os.walk(dest) for f in fs], [])

    def test_lines_out_of_place(self):
        def script_with(*lines):
            path = os.path.join(self.tmp, "hand.ini")
            with open(path, "wb") as f:
                f.write(("<cf>\r\n!dst\r\nc:\\x\\\r\n!files\r\n" + "\r\n".join(lines) +
                         "\r\n<end>\r\n").encode("cp1251"))
            return path
        apart = script_with("a.dll | r:S | lzma", "c.dat | r:S | lzma", "sub\\b.dll | r:T | lzma",
                            "sub\\empty.txt | r:S | lzma")
        r = run("check", apart, "--src", self.src, "--solid")
        self.assertEqual(r.returncode, 1)
        self.assertIn(":8: error: resource 'S' is the solid block of lines 5-6", r.stderr.decode())
        # Lines of other methods naming the block: each its own error.
        methods = script_with("a.dll | r:S | lzma", "c.dat | r:S | lzma", "sub\\b.dll | r:S",
                              "sub\\empty.txt | r:S | lzw")
        r = run("check", methods, "--src", self.src, "--solid")
        self.assertEqual(r.returncode, 1)
        for line in (7, 8):
            self.assertIn(":%d: error: resource 'S' is the solid block of lines 5-6" % line,
                          r.stderr.decode())
        # Without --solid two files under one name stay the error they were.
        r = run("check", apart, "--src", self.src)
        self.assertEqual(r.returncode, 1)
        self.assertIn("would hold two different files", r.stderr.decode())
        # A member line moved in the installer's script: the table no longer
        # names it there, and list and extract say so.
        with open(self.exe, "rb") as f:
            image = bytearray(f.read())
        rules = self.store(self.exe)["RULES"]
        lines = rules.split(b"\r\n")
        i = next(k for k, l in enumerate(lines) if l.startswith(b"a.dll"))
        j = next(k for k, l in enumerate(lines) if l.startswith(b"c.dat"))
        lines[i], lines[j] = lines[j], lines[i]
        swapped = b"\r\n".join(lines)
        self.assertEqual(len(swapped), len(rules))
        at = image.find(rules)
        image[at:at + len(rules)] = swapped
        bad = os.path.join(self.tmp, "swapped.exe")
        with open(bad, "wb") as f:
            f.write(image)
        r = run("list", bad)
        self.assertEqual(r.returncode, 1)
        self.assertIn("its file 1 is 'a.dll', its line names 'c.dat'", r.stdout.decode())
        dest = os.path.join(self.tmp, "x-swapped")
        self.assertEqual(run("extract", bad, dest).returncode, 1)
        self.assertEqual([f for _, _, fs in os.walk(dest) for f in fs], [])

    def test_source_date_epoch_bounds_the_dates_in_the_block(self):
        out = os.path.join(self.tmp, "epoch.exe")
        r = run("build", self.script, "--src", self.src, "-o", out, "--stub", STUB, "--solid",
                epoch=str(DATE - 100))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual({d for _, _, d in parse_block(self.store(out)["SOLID"])}, {DATE - 100})

    def test_solid_changes_nothing_without_shared_lines(self):
        per_file = os.path.join(self.tmp, "plain.ini")
        self.assertEqual(run("init", self.src, "-o", per_file).returncode, 0)
        outs = []
        for extra in ([], ["--solid"]):
            out = os.path.join(self.tmp, "plain%d.exe" % len(extra))
            r = run("build", per_file, "--src", self.src, "-o", out, "--stub", STUB, *extra)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            with open(out, "rb") as f:
                outs.append(f.read())
        self.assertEqual(outs[0], outs[1])


if __name__ == "__main__":
    unittest.main()
