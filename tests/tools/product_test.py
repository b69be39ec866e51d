"""An installer for one's own product: the product block's icon, side
picture, version and name read back from what mkinstall build writes, with
an independent PE reader (pefile) and Python's own LZMA and zlib; the
stub's resources unchanged, byte for byte, without the block; check's code
for each bad product header; init's block and its folders by variable.

usage: product_test.py MKINSTALL STUB UNINSTALLER_STUB   (the real stubs)
"""
import json
import lzma
import os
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

MKINSTALL, STUB, UNINSTALLER_STUB = sys.argv[1:4]
del sys.argv[1:4]

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = "3", "14", "16", "24"


def script(*lines):
    return b"\xef\xbb\xbf" + "\r\n".join(lines).encode("utf-8") + b"\r\n"


def pixel(x, y):
    """The test picture: each pixel's own colour, so a row read upside
    down or a channel swapped shows."""
    return (x * 2 % 256, y % 256, (x + y) * 3 % 256)  # r, g, b


def bmp(width, height, bits=24, top_down=False):
    """A BMP file as editors save one."""
    bpp = bits // 8
    stride = (width * bpp + 3) & ~3
    rows = []
    for row in range(height):
        y = row if top_down else height - 1 - row
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes([b, g, r] + ([255] if bpp == 4 else []))
        rows.append(bytes(line).ljust(stride, b"\0"))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                         len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data


def png(width, height, alpha=False):
    """A PNG file, RGB or RGBA (alpha 0 on the left half: laid over white)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y)) + (bytes([0 if x < width // 2 else 255]) if alpha else b"")

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def ico_image(size, fill):
    """A 32-bit icon image as .ico files hold it: header, pixels, mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = b"\0" * (((size + 31) // 32 * 4) * size)
    return header + bytes(fill) * (size * size) + mask


def ico(sizes):
    images = [ico_image(s, (s, 0x40, 0x80, 0xFF)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b"".join(images), images


def want_dib_rows(width, height, white_left=False):
    """The picture as the installer wants it: 24-bit rows, bottom-up."""
    stride = (width * 3 + 3) & ~3
    out = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = (255, 255, 255) if white_left and x < width // 2 else pixel(x, y)
            line += bytes([b, g, r])
        out += bytes(line).ljust(stride, b"\0")
    return bytes(out)


def unpack_picture(stored):
    """The side picture as stored: a filter byte (0, none), then an .lzma
    stream, which Python's own decoder reads."""
    assert stored[0] == 0, "the side picture runs through no filter"
    return lzma.decompress(stored[1:], format=lzma.FORMAT_ALONE)


def version_strings(pe):
    found = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                found.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return found


class Folder:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="product-")
        self.src = os.path.join(self.dir, "src")
        os.mkdir(self.src)
        self.put("app.exe", b"MZ program")

    def put(self, name, data):
        with open(os.path.join(self.src, name), "wb") as f:
            f.write(data)

    def script(self, *lines):
        path = os.path.join(self.dir, "setup.ini")
        with open(path, "wb") as f:
            f.write(script(*lines))
        return path

    def run(self, *args):
        return subprocess.run([MKINSTALL, *args], capture_output=True, cwd=self.dir)

    def build(self, *lines):
        path = self.script(*lines)
        out = os.path.join(self.dir, "setup.exe")
        r = self.run("build", path, "--src", self.src, "-o", out, "--stub", STUB,
                     "--uninstaller-stub", UNINSTALLER_STUB)
        if r.returncode != 0:
            raise AssertionError("build failed: " + r.stderr.decode(errors="replace"))
        return pefile.PE(out)

    def codes(self, *lines):
        r = self.run("check", self.script(*lines), "--src", self.src, "--json")
        return [(d["line"], d["severity"], d["code"]) for d in
                map(json.loads, r.stdout.decode().splitlines())], r.returncode

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


PAGE = ["<cf>", "!dst", "c:\\app\\", "!files", "app.exe | r:APP", "<end>"]


class ProductResources(unittest.TestCase):
    def setUp(self):
        self.f = Folder()
        self.addCleanup(self.f.close)
        self.stub = resources_of(pefile.PE(STUB))

    def test_without_the_block_every_stub_resource_stays(self):
        got = resources_of(self.f.build(*PAGE))
        for key, data in self.stub.items():
            self.assertIn(key, got)
            self.assertEqual(got[key], data, f"{key} changed")
        added = {k[0] for k in got if k not in self.stub}
        self.assertEqual(added, {"RT_RCDATA"}, "only the store is added")

    def test_icon_picture_version_and_manifest(self):
        icon_file, images = ico([16, 32, 48])
        self.f.put("app.ico", icon_file)
        self.f.put("side.bmp", bmp(100, 300))
        pe = self.f.build("<product>", "!name", "Заметки Acme", "!version", "2.5.0.17",
                          "!publisher", "Acme & Sons", "!icon", "app.ico", "!picture",
                          "side.bmp", "<end>", *PAGE)
        got = resources_of(pe)
        # Every image of the .ico, as the group lists it, and none of the stub's.
        icons = {k[1]: v for k, v in got.items() if k[0] == RT_ICON}
        self.assertEqual(sorted(icons.values()), sorted(images))
        groups = [v for k, v in got.items() if k[0] == RT_GROUP_ICON]
        self.assertEqual(len(groups), 1)
        reserved, kind, count = struct.unpack_from("<HHH", groups[0])
        self.assertEqual((reserved, kind, count), (0, 1, 3))
        for i in range(count):
            w, h, _, _, planes, bits, size, rid = struct.unpack_from("<BBBBHHIH", groups[0],
                                                                     6 + 14 * i)
            self.assertEqual((w, planes, bits), ([16, 32, 48][i], 1, 32))
            self.assertEqual(icons[str(rid)], images[i])
            self.assertEqual(size, len(images[i]))
        # The picture, packed as the stub's own is.
        dib = unpack_picture(got[("LZMA_BITMAP", "SIDEPICTURE", 1033)])
        self.assertEqual(struct.unpack_from("<IiiHHI", dib), (40, 100, 300, 1, 24, 0))
        self.assertEqual(dib[40:], want_dib_rows(100, 300))
        # The version resource.
        strings = version_strings(pe)
        self.assertEqual(strings.get("ProductName"), "Заметки Acme")
        self.assertEqual(strings.get("ProductVersion"), "2.5.0.17")
        self.assertEqual(strings.get("FileVersion"), "2.5.0.17")
        self.assertEqual(strings.get("CompanyName"), "Acme & Sons")
        self.assertEqual(strings.get("FileDescription"), "Заметки Acme setup")
        fixed = pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x20005, 17))
        # The manifest's identity and description.
        manifest = got[(RT_MANIFEST, "1", 1033)].decode("utf-8")
        self.assertIn('name="AcmeSons.Acme.Setup"', manifest)
        self.assertIn('version="2.5.0.17"', manifest)
        self.assertIn("<description>Заметки Acme setup</description>", manifest)
        self.assertNotIn("Timoran", manifest)
        self.assertIn('level="asInvoker"', manifest)
        self.assertNotIn("<!--", manifest, "the stub's comments are no part of a product's manifest")

    def test_pictures_in_each_form(self):
        cases = [
            ("bmp 24 bits bottom-up", "p.bmp", bmp(100, 300), False),
            ("bmp 24 bits top-down", "p.bmp", bmp(100, 300, top_down=True), False),
            ("bmp 32 bits", "p.bmp", bmp(100, 300, bits=32), False),
            ("png rgb", "p.png", png(100, 300), False),
            ("png with alpha, laid over white", "p.png", png(100, 300, alpha=True), True),
        ]
        for name, file, data, white_left in cases:
            with self.subTest(name):
                self.f.put(file, data)
                pe = self.f.build("<product>", "!name", "A", "!version", "1", "!picture", file,
                                  "<end>", *PAGE)
                dib = unpack_picture(resources_of(pe)[("LZMA_BITMAP", "SIDEPICTURE", 1033)])
                self.assertEqual(dib[40:], want_dib_rows(100, 300, white_left))
                # Without an !icon the stub's icon stays.
                got = resources_of(pe)
                for key in self.stub:
                    if key[0] in (RT_ICON, RT_GROUP_ICON):
                        self.assertEqual(got[key], self.stub[key])

    def test_uninstaller_payload(self):
        """`!uninstall y` adds the payload UNINSTALL.EXE with its digest line:
        the uninstaller's stub (its code, not the installer's) with the
        product's identity and the marker in place of the store; extract
        writes it as uninstall.exe. Without it, none; and no file line may
        take the name."""
        pe = self.f.build("<product>", "!name", "Acme", "!version", "3.1", "!uninstall", "y",
                          "<end>", *PAGE)
        store = {k[1]: v for k, v in resources_of(pe).items() if k[0] == "RT_RCDATA"}
        self.assertIn("UNINSTALL.EXE", store)
        self.assertIn(b"\r\nUNINSTALL.EXE ", b"\r\n" + store["DIGESTS"])
        out = os.path.join(self.f.dir, "x")
        r = self.f.run("extract", os.path.join(self.f.dir, "setup.exe"), out)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        uninstaller = pefile.PE(os.path.join(out, "uninstall.exe"))
        own = resources_of(uninstaller)
        self.assertEqual({k[1]: v for k, v in own.items() if k[0] == "RT_RCDATA"},
                         {"UNINSTALLER": b"install record 1"})
        self.assertEqual(version_strings(uninstaller)["ProductVersion"], "3.1")
        code = {s.Name: s.get_data() for s in uninstaller.sections if s.Name.startswith(b".text")}
        stub = pefile.PE(UNINSTALLER_STUB)
        self.assertTrue(code == {s.Name: s.get_data() for s in stub.sections
                                 if s.Name.startswith(b".text")},
                        "uninstall.exe is not the uninstaller stub's code")
        r = self.f.run("list", os.path.join(self.f.dir, "setup.exe"))
        self.assertIn("uninstall.exe  UNINSTALL.EXE", r.stdout.decode())

        store = {k[1] for k in resources_of(self.f.build(*PAGE)) if k[0] == "RT_RCDATA"}
        self.assertNotIn("UNINSTALL.EXE", store)
        codes, _rc = self.f.codes("<cf>", "!dst", "c:\\app\\", "!files",
                                  "app.exe | r:uninstall.exe", "<end>")
        self.assertIn((5, "error", "resource-name-reserved"), codes)

    def test_check_codes_of_the_product_headers(self):
        self.f.put("good.ico", ico([16])[0])
        self.f.put("bad.ico", b"\0\0\2\0\1\0" + b"\0" * 16)
        self.f.put("good.bmp", bmp(100, 300))
        self.f.put("small.png", png(50, 150))
        self.f.put("bad.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
        self.f.put("rle.bmp", bmp(100, 300)[:30] + struct.pack("<I", 1) + bmp(100, 300)[34:])

        def block(*headers):
            return ["<product>", *headers, "<end>", *PAGE]
        base = ["!name", "A", "!version", "1.0"]
        cases = [
            ("a good block", block(*base, "!icon", "good.ico", "!picture", "good.bmp"), []),
            ("no name", block("!version", "1.0"), [(1, "error", "product-name-missing")]),
            ("empty name", block("!name", "", "!version", "1"),
             [(3, "error", "product-name-missing")]),
            ("five numbers", block("!name", "A", "!version", "1.2.3.4.5"),
             [(5, "error", "product-version-bad")]),
            ("a letter", block("!name", "A", "!version", "1.0b"),
             [(5, "error", "product-version-bad")]),
            ("too large", block("!name", "A", "!version", "1.65536"),
             [(5, "error", "product-version-bad")]),
            ("no version", block("!name", "A"), [(1, "error", "product-version-bad")]),
            ("icon missing", block(*base, "!icon", "none.ico"),
             [(7, "error", "product-icon-missing")]),
            ("icon malformed", block(*base, "!icon", "bad.ico"),
             [(7, "error", "product-icon-malformed")]),
            ("picture missing", block(*base, "!picture", "none.png"),
             [(7, "error", "product-picture-missing")]),
            ("picture malformed", block(*base, "!picture", "bad.png"),
             [(7, "error", "product-picture-malformed")]),
            ("picture compressed", block(*base, "!picture", "rle.bmp"),
             [(7, "error", "product-picture-malformed")]),
            ("picture not a picture", block(*base, "!picture", "app.exe"),
             [(7, "error", "product-picture-malformed")]),
            ("picture of the wrong size", block(*base, "!picture", "small.png"),
             [(7, "error", "product-picture-size")]),
        ]
        for name, lines, want in cases:
            with self.subTest(name):
                got, rc = self.f.codes(*lines)
                self.assertEqual(got, want)
                self.assertEqual(rc, 1 if want else 0)

    def test_unknown_variable_is_warned(self):
        cases = [
            ("standard", "%LOCALAPPDATA%\\Programs\\App\\", []),
            ("any case", "%ProgramFiles%\\App\\", []),
            ("unknown", "%APPHOME%\\App\\", [(3, "warning", "unknown-variable")]),
            ("no variable", "c:\\100% sure\\", []),
        ]
        for name, dst, want in cases:
            with self.subTest(name):
                lines = list(PAGE)
                lines[2] = dst
                self.assertEqual(self.f.codes(*lines)[0], want)
        got, _ = self.f.codes("<start>", "!start", "y|%MYTOOLS%\\x.exe", "<end>")
        self.assertEqual(got, [(3, "warning", "unknown-variable")])


class InitWritesTheBlock(unittest.TestCase):
    def setUp(self):
        self.f = Folder()
        self.addCleanup(self.f.close)

    def init(self, *args):
        return subprocess.run([MKINSTALL, "init", self.f.src, *args], capture_output=True)

    def test_block_and_defaults(self):
        r = self.init("--version", "3.1", "--publisher", "Acme")
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode("cp1251")
        self.assertTrue(text.startswith("<product>\r\n!name\r\nsrc\r\n!version\r\n3.1\r\n"
                                        "!publisher\r\nAcme\r\n<end>\r\n<cf>\r\n"), text)
        r = self.init()
        self.assertIn("!version\r\n1.0\r\n<end>", r.stdout.decode("cp1251"))
        self.assertNotIn("!publisher", r.stdout.decode("cp1251"))
        self.assertEqual(self.init("--version", "1.x").returncode, 2)

    def test_folder_by_variable(self):
        r = self.init("--dst", "%LOCALAPPDATA%\\Programs\\App")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("!dst\r\n%LOCALAPPDATA%\\Programs\\App\\\r\n", r.stdout.decode("cp1251"))
        r = self.init("--dst", "%NOSUCHNAME%\\App")
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"NOSUCHNAME", r.stderr)

    def test_show_prints_the_product(self):
        r = self.init("--version", "3.1", "--publisher", "Acme", "-o",
                      os.path.join(self.f.dir, "s.ini"))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.f.run("show", "s.ini")
        self.assertIn("version:    3.1", r.stdout.decode())
        self.assertIn("publisher:  Acme", r.stdout.decode())
        r = self.f.run("show", "--json", "s.ini")
        first = json.loads(r.stdout.decode().splitlines()[0])
        self.assertEqual(first["page"], "destination")
        self.assertEqual(first["product"]["version"], "3.1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
