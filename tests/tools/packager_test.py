"""mkinstall build, check, list and extract, seen from outside: an
independent PE reader (pefile, objdump) must accept what build writes,
signing must survive, and every check must name its line.

usage: packager_test.py MKINSTALL STUB_DIR WINE_RUN WINE_ROOT
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
import zlib

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_resources import resources_of  # noqa: E402

MKINSTALL, STUB_DIR, WINE_RUN, WINE_ROOT = sys.argv[1:5]
SANITIZED = os.environ.get("PACK_SANITIZED", "OFF").upper() in ("ON", "1", "TRUE")
STUB32 = os.path.join(STUB_DIR, "test_stub_i686.exe")
STUB64 = os.path.join(STUB_DIR, "test_stub_x86_64.exe")
STUB_DEBUG = os.path.join(STUB_DIR, "test_stub_i686_debug.exe")
del sys.argv[1:5]


def script(*lines):
    return "\r\n".join(lines).encode("cp1251") + b"\r\n"


def columns(text):
    """How wide a terminal shows `text`: wide and fullwidth characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def lzw_decode(data):
    """GIF's LZW, 8-bit symbols, bare: written here from the format alone,
    so the packager's compressor is checked against a decoder not its own."""
    out = bytearray()
    pos, nbits = 0, len(data) * 8
    table, prev, width = None, None, 9
    while pos + width <= nbits:
        code = int.from_bytes(data[pos // 8:pos // 8 + 3], "little") >> (pos % 8)
        code &= (1 << width) - 1
        pos += width
        if code == 256:
            table, prev, width = [bytes([i]) for i in range(256)] + [b"", b""], None, 9
            continue
        if code == 257:
            return bytes(out), pos
        if table is None:
            raise ValueError("stream does not begin with the clear code")
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
        elif code == len(table):
            entry = prev + prev[:1]
        else:
            raise ValueError("code %d past the next free %d" % (code, len(table)))
        out += entry
        if prev is not None and len(table) < 4096:
            table.append(prev + entry[:1])
        prev = entry
        n = len(table)
        width = 9 if n < 512 else 10 if n < 1024 else 11 if n < 2048 else 12
    raise ValueError("no end code")


def run(*args, cwd=None, source_date_epoch=None):
    """mkinstall with these arguments; SOURCE_DATE_EPOCH only when given."""
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if source_date_epoch is not None:
        env["SOURCE_DATE_EPOCH"] = source_date_epoch
    return subprocess.run([MKINSTALL, *args], capture_output=True, cwd=cwd, env=env)


def resources(path):
    """pefile's image and {(type, name, lang): bytes}."""
    pe = pefile.PE(path)
    return pe, resources_of(pe)


def utc_date(seconds):
    """A date as the table and list write it."""
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def digest_table(stored, dates):
    """The table of digests made here from the stored bytes and the source
    files' dates alone: names in byte order, zlib's CRC-32, the date in
    UTC, CR LF after each line."""
    return b"".join(b"%s %08x %d %s\r\n" % (name.encode("cp1251"), zlib.crc32(data) & 0xFFFFFFFF, len(data),
                                             utc_date(dates[name]).encode())
                    for name, data in sorted(stored.items(), key=lambda kv: kv[0].encode("cp1251")))


def store_entries(pe):
    """The store's directory: its directory struct and {name: name entry}."""
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if str(t.name) == "RT_RCDATA":
            return t.directory.struct, {str(n.name): n for n in t.directory.entries}
    raise AssertionError("no store")


def digest_rows(listing, dates=None):
    """The rows of list's digest table: {resource: (crc, stored, note)};
    each row's date, or "-", goes into `dates` when given."""
    section = listing.split("\ndigests:", 1)[1]
    rows = re.findall(r"^(\S+)  +([0-9a-f]{8}|-)  +(\d+|-)  (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ|- {19})"
                      r"(?:  (.*))?$", section, re.M)
    if dates is not None:
        dates.update({m[0]: m[3].strip() for m in rows})
    return {m[0]: (m[1], m[2], m[4]) for m in rows}


# The payloads: text that shrinks, a sub-folder file kept raw, a file whose
# source name carries a path piece, a Cyrillic info text in the script.
FILES = {
    "readme.txt": b"The quick brown fox jumps over the lazy dog.\r\n" * 400,
    "pics/logo.jpg": bytes(range(256)) * 8,
    "dat/data.bin": bytes((i * 7 + i // 13) % 251 for i in range(20000)),
}
SCRIPT = script(
    "<cf>", "!info", "Установка программы", "!dst", "c:\\prog\\", "!files",
    "readme.txt | R:README | LZW",
    "pics\\logo.jpg | \\skinz\\ | r:logo",
    "\\dat\\data.bin | lzw | r:data_bin",
    "!ico", "y|readme.txt", "<end>")
STORE = {"README": ("readme.txt", True), "LOGO": ("pics/logo.jpg", False),
         "DATA_BIN": ("dat/data.bin", True)}
INSTALLED = {"readme.txt": "readme.txt", "skinz/logo.jpg": "pics/logo.jpg",
             "data.bin": "dat/data.bin"}
# Each source file's date (seconds since 1970, UTC), set before the builds:
# before 1970 too, which a file can have.
DATES = {"readme.txt": 1234567890, "pics/logo.jpg": 951825600, "dat/data.bin": -86399}
STORE_DATES = {res: DATES[name] for res, (name, _) in STORE.items()}


class Packager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="pack-")
        cls.src = os.path.join(cls.tmp, "src")
        for name, data in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(cls.src, name)), exist_ok=True)
            with open(os.path.join(cls.src, name), "wb") as f:
                f.write(data)
            os.utime(os.path.join(cls.src, name), (DATES[name], DATES[name]))
        cls.script = os.path.join(cls.tmp, "setup.ini")
        with open(cls.script, "wb") as f:
            f.write(SCRIPT)
        cls.built = {}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)
        wine_stop = os.path.join(os.path.dirname(WINE_RUN), "wine-stop")
        for arch in ("win32", "win64"):
            subprocess.run([wine_stop, WINE_ROOT + "-" + arch], check=False)

    def build(self, stub, out):
        path = os.path.join(self.tmp, out)
        r = run("build", self.script, "--src", self.src, "-o", path, "--stub", stub)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return path, r.stdout.decode()

    def test_pefile_finds_every_resource(self):
        for stub in (STUB32, STUB64):
            with self.subTest(stub=os.path.basename(stub)):
                out, _ = self.build(stub, "setup-%s.exe" % os.path.basename(stub))
                pe, have = resources(out)
                _, own = resources(stub)
                self.assertEqual(pe.get_warnings(), [])
                self.assertTrue(pe.verify_checksum(), "checksum")
                self.assertIsNone(pe.get_overlay_data_start_offset(), "data after the image")
                self.assertEqual(pe.OPTIONAL_HEADER.SizeOfImage,
                                 max(s.VirtualAddress + s.Misc_VirtualSize for s in pe.sections)
                                 + pe.OPTIONAL_HEADER.SectionAlignment - 1
                                 & ~(pe.OPTIONAL_HEADER.SectionAlignment - 1))
                for key, data in own.items():  # icon, group icon, manifest, type 10
                    self.assertEqual(have.get(key), data, "stub's own %s" % (key,))
                self.assertEqual(have[("RT_RCDATA", "RULES", 1049)], SCRIPT)
                for res, (name, packed) in STORE.items():
                    stored = have[("RT_RCDATA", res, 1049)]
                    if packed:
                        decoded, end = lzw_decode(stored)
                        self.assertEqual((end + 7) // 8, len(stored), "bytes after the end code")
                        self.assertEqual(decoded, FILES[name], res)
                    else:
                        self.assertEqual(stored, FILES[name], res)
                payloads = {res: have[("RT_RCDATA", res, 1049)] for res in STORE}
                self.assertEqual(have[("RT_RCDATA", "DIGESTS", 1049)], digest_table(payloads, STORE_DATES))
                self.assertEqual(len(have), len(own) + 2 + len(STORE))

    def test_debug_sections_and_symbols_move_along(self):
        out, _ = self.build(STUB_DEBUG, "setup-debug.exe")
        pe, have = resources(out)
        self.assertTrue(pe.verify_checksum(), "checksum")
        self.assertEqual(have[("RT_RCDATA", "RULES", 1049)], SCRIPT)
        headers = lambda path: re.findall(r"^\s+\d+ (\S+)\s+([0-9a-f]+)", subprocess.run(
            ["i686-w64-mingw32-objdump", "-h", path], capture_output=True, text=True).stdout, re.M)
        before, after = headers(STUB_DEBUG), headers(out)
        self.assertIn(".debug_info", [n for n, _ in after])
        self.assertEqual([s for s in before if s[0] != ".rsrc"], [s for s in after if s[0] != ".rsrc"])
        r = run("list", out)
        self.assertEqual(r.returncode, 0, r.stderr.decode())

    def test_objdump_reads_the_directory(self):
        out, _ = self.build(STUB32, "setup-objdump.exe")
        r = subprocess.run(["i686-w64-mingw32-objdump", "-p", out], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Resource Directory [.rsrc]", r.stdout)
        names = re.findall(r"name: \[val: [0-9a-f]+ len \d+\]: ([^\s,]+)", r.stdout)
        self.assertEqual(sorted(names), sorted(["RT_RCDATA", "RULES", "DIGESTS", "README", "LOGO",
                                                "DATA_BIN", "MAINICON", "ADM"]))
        self.assertEqual(r.stdout.count("ID: 0x000419"), 2 + len(STORE), "language 1049")

    def test_same_inputs_same_bytes(self):
        a, out_a = self.build(STUB32, "twice-a.exe")
        b, _ = self.build(STUB32, "twice-b.exe")
        with open(a, "rb") as fa, open(b, "rb") as fb:
            data = fa.read()
            self.assertEqual(data, fb.read())
        import hashlib
        self.assertIn("sha256: " + hashlib.sha256(data).hexdigest(), out_a)
        for res in STORE:
            self.assertRegex(out_a, r"\n\S+\s+%s\s+(lzw|raw)\s+\d+\s+\d+\s+[\d.]+%%" % res)

    def test_an_installer_as_stub_gives_the_same_bytes(self):
        # Its store is replaced as a whole, so nothing of the old one stays.
        first, _ = self.build(STUB32, "first.exe")
        again, _ = self.build(first, "again.exe")
        with open(first, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_an_uninstaller_is_made_from_its_own_stub(self):
        """A product block that asks for an uninstaller needs the
        uninstaller's stub: given with --uninstaller-stub it is packed as
        UNINSTALL.EXE; this mkinstall carries none and has none beside it,
        so without the option the build is refused as for a missing stub,
        and nothing is written."""
        ini = os.path.join(self.tmp, "product.ini")
        with open(ini, "wb") as f:
            f.write(script("<product>", "!name", "Acme", "!version", "1.0", "!uninstall", "y",
                           "<end>") + SCRIPT)
        out = os.path.join(self.tmp, "product.exe")
        r = run("build", ini, "--src", self.src, "-o", out, "--stub", STUB32)
        self.assertEqual(r.returncode, 1, r.stderr.decode())
        self.assertIn(b"carries no uninstaller stub", r.stderr)
        self.assertIn(b"give one with --uninstaller-stub FILE", r.stderr)
        self.assertFalse(os.path.exists(out))
        r = run("build", ini, "--src", self.src, "-o", out, "--stub", STUB32,
                "--uninstaller-stub", STUB64)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("UNINSTALL.EXE", r.stdout.decode())
        self.assertIn("uninstaller stub: " + STUB64, r.stdout.decode())

    def test_list_reports_missing_and_damaged_payloads(self):
        out, _ = self.build(STUB32, "setup-broken.exe")
        pe, have = resources(out)
        with open(out, "rb") as f:
            data = bytearray(f.read())
        # The script now names a resource the store lacks (same length), and
        # a compressed payload loses its end.
        rules = bytes(have[("RT_RCDATA", "RULES", 1049)])
        at = data.find(rules)
        data[at:at + len(rules)] = rules.replace(b"R:README", b"R:READMX")
        packed = bytes(have[("RT_RCDATA", "DATA_BIN", 1049)])
        at = data.find(packed)
        data[at + len(packed) - 8:at + len(packed)] = b"\xff" * 8
        broken = os.path.join(self.tmp, "broken.exe")
        with open(broken, "wb") as f:
            f.write(data)
        r = run("list", broken)
        text = r.stdout.decode()
        self.assertEqual(r.returncode, 1, text)
        self.assertRegex(text, r"READMX\s.*missing")
        self.assertRegex(text, r"README\s.*unused")
        self.assertRegex(text, r"DATA_BIN\s.*damaged")
        dest = os.path.join(self.tmp, "x-broken")
        r = run("extract", broken, dest)
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(dest, "readme.txt")))
        with open(os.path.join(dest, "skinz", "logo.jpg"), "rb") as f:
            self.assertEqual(f.read(), FILES["pics/logo.jpg"])

    def test_list_and_extract_after_signing(self):
        out, _ = self.build(STUB32, "setup-sign.exe")
        signed = os.path.join(self.tmp, "signed.exe")
        key, cert = os.path.join(self.tmp, "key.pem"), os.path.join(self.tmp, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=packager test"],
                       check=True, capture_output=True)
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", out,
                        "-out", signed], check=True, capture_output=True)
        v = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, signed],
                           capture_output=True, text=True)
        self.assertEqual(v.returncode, 0, v.stdout + v.stderr)
        self.assertIn("Signature verification: ok", v.stdout)

        for exe in (out, signed):
            with self.subTest(exe=os.path.basename(exe)):
                r = run("list", "--verify", exe)
                self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
                text = r.stdout.decode()
                self.assertIn("destination page", text)
                self.assertIn("Установка программы", text)
                self.assertIn("\\skinz\\logo.jpg", text)
                self.assertRegex(text, r"readme\.txt\s+README\s+lzw\s+%d\s" % len(FILES["readme.txt"]))
                dest = os.path.join(self.tmp, "x-" + os.path.basename(exe))
                r = run("extract", exe, dest)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                for rel, name in INSTALLED.items():
                    with open(os.path.join(dest, rel), "rb") as f:
                        self.assertEqual(f.read(), FILES[name], rel)

    def test_list_shows_the_digests_and_verify_accepts_them(self):
        out, _ = self.build(STUB32, "setup-digests.exe")
        _, have = resources(out)
        for args in (["list"], ["list", "--verify"]):
            with self.subTest(args=args):
                r = run(*args, out)
                text = r.stdout.decode()
                self.assertEqual(r.returncode, 0, text + r.stderr.decode())
                self.assertIn("\ndigests: a table of %d (DIGESTS)" % len(STORE), text)
                note = "ok" if "--verify" in args else ""
                dates = {}
                rows = digest_rows(text, dates)
                self.assertEqual(dates, {res: utc_date(t) for res, t in STORE_DATES.items()})
                self.assertEqual(rows, {
                    res: ("%08x" % (zlib.crc32(have[("RT_RCDATA", res, 1049)]) & 0xFFFFFFFF),
                          str(len(have[("RT_RCDATA", res, 1049)])), note) for res in STORE})
                self.assertEqual("verify: all 3 payload(s) match" in text, "--verify" in args)

    def test_extracted_files_carry_their_recorded_dates(self):
        out, _ = self.build(STUB32, "setup-dates.exe")
        dest = os.path.join(self.tmp, "x-dates")
        r = run("extract", out, dest)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        for rel, name in INSTALLED.items():
            self.assertEqual(os.stat(os.path.join(dest, rel)).st_mtime, DATES[name], rel)

    def test_source_date_epoch_is_the_latest_date_recorded(self):
        # Each case: SOURCE_DATE_EPOCH, then each payload's date in the table.
        cases = [
            ("1000000000", {res: min(t, 1000000000) for res, t in STORE_DATES.items()}),
            ("0", {res: min(t, 0) for res, t in STORE_DATES.items()}),
            ("4102444800", STORE_DATES),
        ]
        for epoch, want in cases:
            with self.subTest(epoch=epoch):
                path = os.path.join(self.tmp, "sde-%s.exe" % epoch)
                r = run("build", self.script, "--src", self.src, "-o", path, "--stub", STUB32,
                        source_date_epoch=epoch)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                dates = {}
                digest_rows(run("list", path).stdout.decode(), dates)
                self.assertEqual(dates, {res: utc_date(t) for res, t in want.items()})
        for epoch in ("yesterday", "-5", "1.5", "99999999999999999999"):
            with self.subTest(epoch=epoch):
                path = os.path.join(self.tmp, "sde-bad.exe")
                r = run("build", self.script, "--src", self.src, "-o", path, "--stub", STUB32,
                        source_date_epoch=epoch)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("SOURCE_DATE_EPOCH", r.stderr.decode())
                self.assertFalse(os.path.exists(path))

    def test_verify_names_each_payload_that_does_not_match(self):
        out, _ = self.build(STUB32, "setup-verify.exe")
        pe, have = resources(out)
        with open(out, "rb") as f:
            original = bytes(f.read())
        store, entries = store_entries(pe)
        table = have[("RT_RCDATA", "DIGESTS", 1049)]
        crc = lambda data: "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)

        def data_entry(res):
            return entries[res].directory.entries[0].data.struct

        def flip(res, at):
            def edit(data):
                e = data_entry(res)
                data[pe.get_offset_from_rva(e.OffsetToData) + at] ^= 0x40
            return edit

        def flipped(res, at):
            data = bytearray(have[("RT_RCDATA", res, 1049)])
            data[at] ^= 0x40
            return crc(data)

        def table_edit(old, new):
            def edit(data):
                self.assertEqual(len(old), len(new))
                at = pe.get_offset_from_rva(data_entry("DIGESTS").OffsetToData)
                text = data[at:at + len(table)].replace(old, new)
                self.assertNotEqual(bytes(text), table, old)
                data[at:at + len(table)] = text
            return edit

        def drop_last_line(data):
            # The data entry's size ends the table one line early.
            cut = len(table) - len(table.rstrip(b"\r\n").rsplit(b"\r\n", 1)[1]) - 2
            size_at = data_entry("DIGESTS").get_file_offset() + 4
            data[size_at:size_at + 4] = cut.to_bytes(4, "little")

        def drop_table(data):
            # The directory forgets DIGESTS; its bytes stay, reached by nothing.
            at = entries["DIGESTS"].struct.get_file_offset()
            first = store.get_file_offset() + 16
            end = first + 8 * (store.NumberOfNamedEntries + store.NumberOfIdEntries)
            data[at:end] = data[at + 8:end] + bytes(8)
            named = store.get_file_offset() + 12
            data[named:named + 2] = (store.NumberOfNamedEntries - 1).to_bytes(2, "little")

        def table_text(text):
            # The table's bytes replaced by `text`, no longer than they were.
            def edit(data):
                self.assertLessEqual(len(text), len(table))
                at = pe.get_offset_from_rva(data_entry("DIGESTS").OffsetToData)
                data[at:at + len(text)] = text
                size_at = data_entry("DIGESTS").get_file_offset() + 4
                data[size_at:size_at + 4] = len(text).to_bytes(4, "little")
            return edit

        lines = table.split(b"\r\n")
        logo, data_bin = have[("RT_RCDATA", "LOGO", 1049)], have[("RT_RCDATA", "DATA_BIN", 1049)]
        last = sorted(STORE)[-1]
        everything = set(INSTALLED)
        cases = [
            # name, the edit, plain list's status (None: not this test's
            # concern), the lines wanted under --verify as
            # {resource: (crc, stored, words of the note)}, words in the
            # listing for the table as a whole; then what extract, which
            # checks as the installer does, leaves out of what it writes
            # (every file it leaves out makes it exit 1) and says
            ("a raw payload's byte flipped", flip("LOGO", 1000), 0,
             {"LOGO": (crc(logo), "2048", "damaged: want crc %s, 2048 bytes; have crc %s, 2048 bytes"
                       % (crc(logo), flipped("LOGO", 1000)))}, "a table of 3",
             {"skinz/logo.jpg"}, "resource LOGO does not match its digest"),
            ("a packed payload's byte flipped", flip("DATA_BIN", len(data_bin) // 2), None,
             {"DATA_BIN": (crc(data_bin), str(len(data_bin)), "damaged: want crc %s, %d bytes; have crc %s"
                           % (crc(data_bin), len(data_bin), flipped("DATA_BIN", len(data_bin) // 2)))},
             "a table of 3", {"data.bin"}, "DATA_BIN"),
            ("a size the payload does not have", table_edit(b" 2048 2000-", b" 2049 2000-"), 0,
             {"LOGO": (crc(logo), "2049", "damaged: want crc %s, 2049 bytes; have crc %s, 2048 bytes"
                       % (crc(logo), crc(logo)))}, "a table of 3",
             {"skinz/logo.jpg"}, "resource LOGO does not match its digest"),
            ("the table's last line cut off", drop_last_line, 1,
             {last: ("-", "-", "no digest line")}, "a table of 2",
             {"readme.txt"}, "resource README has no digest line"),
            ("a line naming no payload", table_edit(b"README ", b"\x1bEADME "), 1,
             {"README": ("-", "-", "no digest line"),
              "\\x1bEADME": (crc(have[("RT_RCDATA", "README", 1049)]), None, "names no payload")},
             "a table of 3", {"readme.txt"}, "resource README has no digest line"),
            ("a table that is no table", table_edit(b"\r\n", b"  "), 1, {}, "cannot be read",
             everything, "cannot be read"),
            ("a line twice", table_text(lines[0] + b"\r\n" + lines[0] + b"\r\n"), 1, {}, "cannot be read",
             everything, "cannot be read"),
            ("a size that is no number", table_edit(b" 2048 2000-", b" 20x8 2000-"), 1, {}, "cannot be read",
             everything, "cannot be read"),
            ("no line end after the last line", table_text(table[:-2]), 1, {}, "cannot be read",
             everything, "cannot be read"),
            ("no table at all", drop_table, 0, {}, "none: the installer carries no table", set(), ""),
        ]
        for name, edit, plain, wanted, words, unwritten, refusal in cases:
            with self.subTest(name):
                data = bytearray(original)
                edit(data)
                path = os.path.join(self.tmp, "verify-%s.exe" % name.replace(" ", "-").replace("'", ""))
                with open(path, "wb") as f:
                    f.write(data)
                if plain is not None:
                    r = run("list", path)
                    self.assertEqual(r.returncode, plain, r.stdout.decode() + r.stderr.decode())
                r = run("list", "--verify", path)
                text = r.stdout.decode()
                self.assertEqual(r.returncode, 1, text + r.stderr.decode())
                self.assertNotIn(b"\x1b", r.stdout)
                self.assertIn(words, text.split("\ndigests:", 1)[1].splitlines()[0])
                self.assertRegex(text, r"\nverify: failed: .+\n$")
                rows = digest_rows(text)
                self.assertEqual({res: note for res, (_, _, note) in rows.items() if note != "ok"}.keys(),
                                 wanted.keys(), text)
                for res, (crc_, stored, note) in wanted.items():
                    self.assertEqual(rows[res][0], crc_, res)
                    if stored is not None:
                        self.assertEqual(rows[res][1], stored, res)
                    self.assertIn(note, rows[res][2], res)
                dest = path + ".extracted"
                r = run("extract", path, dest)
                self.assertEqual(r.returncode, 1 if unwritten else 0, r.stderr.decode())
                self.assertIn(refusal.encode(), r.stderr)
                have_files = set()
                for root, _dirs, files in os.walk(dest):
                    have_files |= {os.path.relpath(os.path.join(root, f), dest) for f in files}
                self.assertEqual(have_files, everything - unwritten, r.stderr.decode())

    def test_the_benchmarks_store_carries_the_table_build_writes(self):
        # pack_payloads.py writes its own table for the resource compiler;
        # it must be the one `mkinstall build` makes of the same payloads.
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        shipped = os.path.join(root, "resources", "install.rules.cfg.ini")
        out = os.path.join(self.tmp, "payloads")
        subprocess.run([sys.executable, os.path.join(root, "resources", "payloads", "pack_payloads.py"),
                        "--mkinstall", MKINSTALL, "--script", shipped, "--out", out,
                        "--admin", STUB32, "--timoran", STUB64, "--src-dir", os.path.join(out, "src")],
                       check=True, capture_output=True)
        exe = os.path.join(self.tmp, "shipped-store.exe")
        r = run("build", shipped, "--src", os.path.join(out, "src"), "-o", exe, "--stub", STUB32)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(os.path.join(out, "digests.bin"), "rb") as f:
            self.assertEqual(f.read(), resources(exe)[1][("RT_RCDATA", "DIGESTS", 1049)])
        with open(os.path.join(out, "payloads.rc")) as f:
            self.assertIn('\nDIGESTS "RT_RCDATA" DISCARDABLE "%s"\n' % os.path.join(out, "digests.bin"),
                          f.read())

    def test_windows_loader_finds_the_payloads(self):
        # The 32-bit stub through Wine's 32-bit loader (natively or under
        # i386-run's emulation), the 64-bit one through wine64.
        for arch, stub in (("win32", STUB32), ("win64", STUB64)):
            with self.subTest(arch=arch):
                out, _ = self.build(stub, "setup-wine-%s.exe" % arch)
                work = os.path.join(self.tmp, "wine-out-" + arch)
                os.makedirs(work)
                wine = [WINE_RUN, WINE_ROOT + "-" + arch, arch, out]
                args = []
                for res in ["RULES", *STORE]:
                    args += [res.lower(), res + ".bin"]  # the lookup upper-cases names
                r = subprocess.run(wine + args, cwd=work, capture_output=True, timeout=600)
                self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
                _, have = resources(out)
                for res in ["RULES", *STORE]:
                    with open(os.path.join(work, res + ".bin"), "rb") as f:
                        self.assertEqual(f.read(), have[("RT_RCDATA", res, 1049)], res)
                r = subprocess.run(wine + ["ADM", "adm.bin"], cwd=work, capture_output=True,
                                   timeout=600)
                self.assertEqual(r.returncode, 3, "ADM lies under type 10, not in the store")


def run_capped(args, mb=512):
    """mkinstall in an address space of `mb` MB (not under ASan, which
    needs its own shadow reservations): a crafted file must be refused
    within it, not grow past it."""
    def cap():
        if not SANITIZED:
            import resource
            resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
    return subprocess.run([MKINSTALL, *args], capture_output=True, preexec_fn=cap, timeout=120)


def run_measured(args, mb=512, timeout=120):
    """run_capped, and the peak memory (resident, in MB) the run took.
    /usr/bin/time measures it: a child forked from this process starts its
    high-water mark at this process's size, which is larger than the
    bounds these tests hold the tool to."""
    import resource
    def cap():
        if not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile() as peak:
        p = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, MKINSTALL, *args],
                             stdout=out, stderr=err, preexec_fn=cap)
        try:
            p.wait(timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            raise AssertionError("%s did not end within %d s" % (args, timeout))
        out.seek(0)
        err.seek(0)
        r = subprocess.CompletedProcess(args, p.returncode, out.read(), err.read())
        kb = peak.read().decode().split()[-1]
    return r, int(kb) / 1024


def overlapping_names(base, out, entries=99998, length=1024):
    """`base`, an installer whose resource section is larger than what
    goes in, with that section's tree replaced by one type of `entries`
    entries, each named by a string of `length` characters that starts
    two bytes after the one before: every name a different one, all read
    from one region of the file little longer than one name per entry
    would be wide."""
    pe = pefile.PE(base)
    rva = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress
    at = pe.get_offset_from_rva(rva)
    section = [s for s in pe.sections if s.VirtualAddress <= rva < s.VirtualAddress + s.Misc_VirtualSize][0]
    room = section.PointerToRawData + section.SizeOfRawData - at
    pe.close()
    n = entries
    type_dir = 24
    lang_dirs = type_dir + 16 + 8 * n
    data_entries = lang_dirs + 24 * n
    type_name = data_entries + 16 * n
    region = type_name + 20
    end = region + 2 * n + 2 * length + 2
    assert end <= room, "the base has %d bytes of room, the tree needs %d" % (room, end)
    tree = bytearray(end)
    u16 = lambda o, v: tree.__setitem__(slice(o, o + 2), v.to_bytes(2, "little"))
    u32 = lambda o, v: tree.__setitem__(slice(o, o + 4), v.to_bytes(4, "little"))
    u16(12, 1)
    u32(16, 0x80000000 | type_name)
    u32(20, 0x80000000 | type_dir)
    # More entries than one count holds: the rest are counted as ids,
    # which the reader takes as entries all the same.
    u16(type_dir + 12, min(n, 0xFFFF))
    u16(type_dir + 14, n - min(n, 0xFFFF))
    for i in range(n):
        e = type_dir + 16 + 8 * i
        u32(e, 0x80000000 | (region + 2 * i))
        u32(e + 4, 0x80000000 | (lang_dirs + 24 * i))
        d = lang_dirs + 24 * i
        u16(d + 14, 1)
        u32(d + 16, 1049)
        u32(d + 20, data_entries + 16 * i)
        u32(data_entries + 16 * i, rva)  # no bytes: size 0
    u16(type_name, 9)
    tree[type_name + 2:type_name + 20] = "RT_RCDATA".encode("utf-16-le")
    # Every 16-bit word of the region is the length, and so every name
    # starting in it is `length` characters long.
    tree[region:end] = length.to_bytes(2, "little") * ((end - region) // 2)
    with open(base, "rb") as f:
        data = bytearray(f.read())
    data[at:at + end] = tree
    with open(out, "wb") as f:
        f.write(data)
    return out


class Hostile(unittest.TestCase):
    """Installers and stubs made by someone else: list, extract and build
    refuse what is crafted, in bounded memory, and write nowhere but where
    they are told."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="hostile-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def installer(self, lines, files, name="setup.exe"):
        src = os.path.join(self.tmp, "src-" + name)
        for rel, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "wb") as f:
                f.write(data)
        ini = os.path.join(self.tmp, name + ".ini")
        with open(ini, "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")
        out = os.path.join(self.tmp, name)
        r = run("build", ini, "--src", src, "-o", out, "--stub", STUB32)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return out

    def test_extract_writes_through_no_link_and_over_no_file(self):
        exe = self.installer([b"<cf>", b"!files", b"a.txt | \\sub\\ | r:a", b"b.txt | r:b", b"<end>"],
                             {"a.txt": b"alpha", "b.txt": b"beta"})
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(outside)
        with open(os.path.join(outside, "b.txt"), "wb") as f:
            f.write(b"theirs")
        cases = [
            # name, what the folder holds before, the words wanted
            ("folder link", lambda d: os.symlink(outside, os.path.join(d, "sub")), b"symbolic link"),
            ("file link", lambda d: os.symlink(os.path.join(outside, "b.txt"), os.path.join(d, "b.txt")),
             b"symbolic link"),
            ("existing file", lambda d: open(os.path.join(d, "b.txt"), "wb").write(b"mine"), b"--force"),
        ]
        for name, arrange, words in cases:
            with self.subTest(name):
                dest = os.path.join(self.tmp, "x-" + name.replace(" ", "-"))
                os.makedirs(dest)
                arrange(dest)
                r = run("extract", exe, dest)
                self.assertEqual(r.returncode, 1, r.stdout.decode())
                self.assertIn(words, r.stderr)
                self.assertEqual(sorted(os.listdir(outside)), ["b.txt"], "written outside the folder")
                with open(os.path.join(outside, "b.txt"), "rb") as f:
                    self.assertEqual(f.read(), b"theirs")
        dest = os.path.join(self.tmp, "x-existing-file")
        r = run("extract", exe, dest, "--force")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(os.path.join(dest, "b.txt"), "rb") as f:
            self.assertEqual(f.read(), b"beta")

    def test_names_that_are_one_file_for_windows(self):
        # Names as they land on disk: both of a pair are refused, never
        # one written and the other lost; a third name is written.
        def rules_edit(*pairs):
            # The script as stored, each placeholder (of the same length)
            # replaced: names no source folder on Linux can hold.
            def edit(data):
                for old, new in pairs:
                    self.assertEqual(len(old), len(new))
                    self.assertEqual(data.count(old), 1, old)
                    data[:] = data.replace(old, new)
            return edit
        cases = [
            # name, the file lines, the edit of the built installer, the
            # names refused (two or more), the names written
            ("case and a trailing dot", [b"Read.me | \\SUB\\ | r:a", b"READ.ME. | \\sub\\ | r:b"], None,
             ["sub/Read.me", "sub/READ.ME."], []),
            ("a NUL byte", [b"x1y.txt | r:a", b"x2z.txt | r:b"], rules_edit((b"x1y", b"x\0y"), (b"x2z", b"x\0z")),
             ["x\\x00y.txt", "x\\x00z.txt"], []),
            ("the data stream by name", [b"a.txt | r:a", b"a.txtQQQQQQQ | r:b"],
             rules_edit((b"a.txtQQQQQQQ", b"a.txt::$DATA")), ["a.txt", "a.txt::$DATA"], []),
            ("another stream of the file", [b"b.txt | r:a", b"b.txtQstream | r:b"],
             rules_edit((b"b.txtQstream", b"b.txt:stream")), ["b.txt", "b.txt:stream"], []),
            ("a Cyrillic name in two cases", ["файл.txt | r:a".encode("cp1251"), "ФАЙЛ.TXT | r:b".encode("cp1251")],
             None, ["файл.txt", "ФАЙЛ.TXT"], []),
            # CP1251's 0x98 is no letter: it reads as U+0098, a name of its
            # own, which Windows writes as it is.
            ("CP1251 0x98", [b"a\x98.txt | r:a", b"a.txt | r:b"], None, [], ["a\u0098.txt", "a.txt"]),
        ]
        for name, lines, edit, refused, written in cases:
            with self.subTest(name):
                files = {}
                for i, line in enumerate(lines):
                    # CP1251 as the script reader takes it: 0x98 as U+0098.
                    src = "".join("\u0098" if b == 0x98 else bytes([b]).decode("cp1251")
                                  for b in line.split(b" | ")[0])
                    files[src] = b"%d" % i
                exe = self.installer([b"<cf>", b"!files"] + lines + [b"c.txt | r:c", b"<end>"],
                                     dict(files, **{"c.txt": b"third"}), name=name.replace(" ", "-") + ".exe")
                if edit:
                    with open(exe, "rb") as f:
                        data = bytearray(f.read())
                    edit(data)
                    with open(exe, "wb") as f:
                        f.write(data)
                dest = os.path.join(self.tmp, "x-" + name.replace(" ", "-"))
                r = run("extract", "--force", exe, dest)
                err = r.stderr.decode()
                self.assertEqual(r.returncode, 1 if refused else 0, err)
                if refused:
                    self.assertIn("are one file for Windows: none of them is written", err)
                    for n in refused:
                        self.assertIn("%s'" % n.replace("/", "\\"), err)
                have = set()
                for root, _dirs, names in os.walk(dest):
                    have |= {os.path.relpath(os.path.join(root, f), dest) for f in names}
                self.assertEqual(have, set(written) | {"c.txt"}, err)
                self.assertIn(b"%d file(s) written" % (len(written) + 1), r.stdout)

    def test_control_characters_never_reach_the_terminal(self):
        exe = self.installer([b"<cf>", b"!info", b"\x1b[2Jcleared", b"!files", b"e\x1bx.txt | r:e", b"<end>"],
                             {"e\x1bx.txt": b"x"})
        for args in (["list", exe], ["extract", exe, os.path.join(self.tmp, "x")]):
            r = run(*args)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertNotIn(b"\x1b", r.stdout + r.stderr, args[0])
            self.assertIn(b"\\x1b", r.stdout, args[0])

    def test_a_name_no_script_can_write_is_listed_with_a_warning(self):
        # A CJK name is one a UTF-8 script can write: listed as any other,
        # its column lined up by width; a lone surrogate is one no script
        # can write.
        for replacement, shown, note in (("\u4e2d", "\u4e2dZ", b"unused: no file line names it"),
                                         ("\ud800", "\ufffdZ", b"no whole UTF-16")):
            with self.subTest(shown=shown):
                exe = self.installer([b"<cf>", b"!files", b"a.txt | r:zz", b"b.txt | r:q", b"<end>"],
                                     {"a.txt": b"alpha", "b.txt": b"beta"})
                with open(exe, "rb") as f:
                    data = bytearray(f.read())
                at = data.find("ZZ".encode("utf-16-le"))
                data[at:at + 2] = replacement.encode("utf-16-le", "surrogatepass")
                with open(exe, "wb") as f:
                    f.write(data)
                r = run("list", exe)
                row = [l for l in r.stdout.split(b"\n") if shown.encode() in l and l.startswith(b"-")]
                self.assertEqual(len(row), 1, r.stdout.decode())
                self.assertIn(note, row[0])
                header = [l for l in r.stdout.split(b"\n") if l.startswith(b"file ")][0].decode()
                line = row[0].decode()
                self.assertEqual(columns(line[:line.index(" raw ")]), columns(header[:header.index(" method")]),
                                 "the columns do not line up:\n%s\n%s" % (header, line))

    def test_crafted_files_are_refused_in_bounded_memory(self):
        many = [b"f%03d.txt | r:P%03d" % (i, i) for i in range(1000)]
        exe = self.installer([b"<cf>", b"!files"] + many + [b"<end>"],
                             {"f%03d.txt" % i: b"%d" % i * 1000 for i in range(1000)})
        pe = pefile.PE(exe)
        entries = []
        for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if str(rtype.name) == "RT_RCDATA":
                for e in rtype.directory.entries:
                    entries.append(e.directory.entries[0])
        first = entries[0].struct.OffsetToData
        data = bytearray(pe.__data__)
        for e in entries[1:]:
            data[e.struct.get_file_offset() + 4:e.struct.get_file_offset() + 8] = first.to_bytes(4, "little")
        shared = os.path.join(self.tmp, "shared.exe")
        with open(shared, "wb") as f:
            f.write(data)
        stub = bytearray(open(STUB32, "rb").read())
        opt = int.from_bytes(stub[0x3C:0x40], "little") + 24
        stub[opt + 60:opt + 64] = (0xFFFFFFF0).to_bytes(4, "little")  # SizeOfHeaders
        bad_stub = os.path.join(self.tmp, "bad-stub.exe")
        with open(bad_stub, "wb") as f:
            f.write(stub)
        ini = os.path.join(self.tmp, "one.ini")
        with open(ini, "wb") as f:
            f.write(b"<cf>\r\n<end>\r\n")

        # Names that cost more than the file holds: 99,998 names of 1,024
        # characters, each a different one, from one region of 200 KB.
        roomy = self.installer([b"<cf>", b"!files", b"big.bin | r:big", b"<end>"],
                               {"big.bin": os.urandom(5 << 20)}, name="roomy.exe")
        names = overlapping_names(roomy, os.path.join(self.tmp, "names.exe"))

        # Stores two readers could read differently, from an installer
        # with the payloads QA and QB.
        two = self.installer([b"<cf>", b"!files", b"a.txt | r:qa", b"b.txt | r:qb", b"<end>"],
                             {"a.txt": b"alpha", "b.txt": b"beta"}, name="two.exe")
        def store_edit(out, edit):
            pe = pefile.PE(two)
            data = bytearray(pe.__data__)
            _, entries = store_entries(pe)
            edit(data, entries)
            pe.close()
            path = os.path.join(self.tmp, out)
            with open(path, "wb") as f:
                f.write(data)
            return path
        def language(entry, lang):
            def edit(data, entries):
                at = entries[entry].directory.entries[0].struct.get_file_offset()
                data[at:at + 4] = lang.to_bytes(4, "little")
            return edit
        def renamed(text, lang=None):
            # QB's name string written over: "QA" twice, or in another case.
            def edit(data, entries):
                at = data.find("QB".encode("utf-16-le"))
                data[at:at + 4] = text.encode("utf-16-le")
                if lang:
                    language("QB", lang)(data, entries)
            return edit
        def numbered(data, entries):
            at = entries["QB"].struct.get_file_offset()
            data[at:at + 4] = (5).to_bytes(4, "little")
        def type_case(data, entries):
            at = data.find("RT_RCDATA".encode("utf-16-le"))
            data[at:at + 18] = "Rt_RcData".encode("utf-16-le")

        fifo = os.path.join(self.tmp, "fifo")
        os.mkfifo(fifo)
        sparse = os.path.join(self.tmp, "sparse")
        with open(sparse, "wb") as f:
            f.truncate(5 << 30)
        sparse_mz = os.path.join(self.tmp, "sparse-mz")
        with open(sparse_mz, "wb") as f:
            f.write(b"MZ")
            f.truncate(5 << 30)
        doubt = b"can be read in more than one way, and the installer refuses it: "
        x = os.path.join(self.tmp, "x")
        cases = [
            # name, the arguments, words of the one line on stderr, the
            # most memory (resident, MB) the refusal may take
            ("list", ["list", shared], b"a resource data entry reached twice", 64),
            ("extract", ["extract", shared, x], b"a resource data entry reached twice", 64),
            ("build with a crafted stub", ["build", ini, "--src", self.tmp, "-o", os.path.join(self.tmp, "o.exe"),
                                           "--stub", bad_stub], b"headers' size", 64),
            ("overlapping names, list", ["list", names], b"resource names larger than the file", 64),
            ("overlapping names, extract", ["extract", names, x], b"resource names larger than the file", 64),
            ("overlapping names as a stub", ["build", ini, "--src", self.tmp, "-o", os.path.join(self.tmp, "o.exe"),
                                             "--stub", names], b"resource names larger than the file", 64),
            ("a device", ["list", "/dev/zero"], b"'/dev/zero': it is a character device, not a regular file", 64),
            ("a named pipe", ["list", fifo], b"it is a named pipe, not a regular file", 64),
            ("a folder", ["extract", self.tmp, x], b"it is a folder, not a regular file", 64),
            ("5 GB of zeros", ["list", sparse], b"no MZ header", 64),
            ("5 GB after MZ", ["list", "--verify", sparse_mz], b"larger than 4 GB", 64),
            ("a payload in another language", ["list", store_edit("lang.exe", language("QB", 1033))],
             doubt + b"resource 'QB' in language 1033", 64),
            ("a name in two languages", ["extract", store_edit("twice.exe", renamed("QA", 1033)), x],
             doubt + b"resource 'QA' is there twice, in languages 1033 and 1049", 64),
            ("a name in two cases", ["list", store_edit("cases.exe", renamed("qa"))],
             doubt + b"resource 'QA' is there twice, also as 'qa'", 64),
            ("a name in lower case", ["list", store_edit("lower.exe", renamed("qb"))],
             doubt + b"resource 'qb' is not in upper case", 64),
            ("a payload under a number", ["extract", store_edit("number.exe", numbered), x],
             doubt + b"a resource under the number #5", 64),
            ("the type in another case", ["list", store_edit("type.exe", type_case)],
             doubt + b"a resource type 'Rt_RcData'", 64),
        ]
        for name, args, words, mb in cases:
            with self.subTest(name):
                r, peak = run_measured(args)
                self.assertEqual(r.returncode, 1, r.stderr.decode(errors="replace"))
                self.assertIn(words, r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
                self.assertFalse(os.path.exists(x), "extract wrote")
                if not SANITIZED:
                    self.assertLess(peak, mb, "peak memory in MB")

    def test_large_payload_in_bounded_memory(self):
        # Reading an installer holds its structure, never a copy of the
        # file nor of a payload: a 64 MB payload passes through list,
        # --verify and extract a piece at a time.
        size = 64 << 20
        exe = self.installer([b"<cf>", b"!files", b"big.bin | r:big", b"small.txt | r:small | lzw", b"<end>"],
                             {"big.bin": os.urandom(size), "small.txt": b"small " * 1000}, name="large.exe")
        x = os.path.join(self.tmp, "x")
        for args, mb in ((["list", exe], 32), (["list", "--verify", exe], 32), (["extract", exe, x], 32)):
            with self.subTest(args[0:2]):
                r, peak = run_measured(args)
                self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
                if not SANITIZED:
                    self.assertLess(peak, mb, "peak memory in MB")
        self.assertEqual(os.path.getsize(os.path.join(x, "big.bin")), size)

    def test_large_script_in_bounded_memory(self):
        # show and check hold a script about once, as the text it decodes
        # to, plus a constant: nothing kept per file line or per line, no
        # page's text copied again at every step, the stored form let go
        # as it is decoded. 64 MB of script, most of it file lines and
        # the rest long page texts, which took show 4 and check 7 times
        # its size before.
        files = ["dir\\file_%07d.txt | \\sub%d\\ | r:F%d | lzw" % (i, i % 7, i) for i in range(1000000)]
        text = ["Установка программы, строка %d: and then some words of English" % i for i in range(180000)]
        data = script("<product>", "!name", "Large", "!version", "1.0", "<end>", "<cf>", "!info", *text, "!src", "src",
                      "!dst", "%PROGRAMFILES%\\Large", "!files", *files, "<end>",
                      "<start>", "!info", *text, "!start", "y|%PROGRAMFILES%\\Large\\large.exe", "<end>")
        ini = os.path.join(self.tmp, "large.ini")
        with open(ini, "wb") as f:
            f.write(data)
        mb = len(data.decode("cp1251").encode()) / (1 << 20)  # the text as held, in UTF-8
        self.assertGreater(mb, 60)
        bound = 1.5 * mb + 40
        for args, code in ((["show", ini], 0), (["show", "--json", ini], 0),
                           (["check", ini, "--src", os.path.join(self.tmp, "none")], 1)):
            with self.subTest(args[0:2]):
                r, peak = run_measured(args, mb=1024, timeout=300)
                self.assertEqual(r.returncode, code, r.stderr.decode(errors="replace"))
                if args[0] == "check":
                    self.assertIn(b"does not exist or is no folder", r.stderr)
                    self.assertEqual(r.stderr.count(b"\n"), 2, r.stderr[:2000])
                else:
                    self.assertIn(b"F999999", r.stdout)
                if not SANITIZED:
                    self.assertLess(peak, bound, "peak memory in MB, for %.0f MB of text" % mb)

    def device_like(self, name, of):
        """A private node with the major and minor numbers of the device `of`
        (/dev/full, /dev/null); where making device nodes is not allowed, a
        link to it, which must not be replaced either."""
        path = os.path.join(self.tmp, name)
        st = os.stat(of)
        try:
            os.mknod(path, 0o666 | stat.S_IFCHR, st.st_rdev)
        except PermissionError:
            os.symlink(of, path)
        return path

    def test_sources_and_outputs_that_are_no_files(self):
        """Pipes, devices and installers too large to start: each refused
        with its exit code and message, in an address space of a stated
        size, and a device given as the output is never replaced by a
        file. The large inputs are sparse, so the table runs fast."""
        src = os.path.join(self.tmp, "src")
        os.makedirs(src)
        with open(os.path.join(src, "a.txt"), "wb") as f:
            f.write(b"alpha\r\n" * 100)
        os.mkfifo(os.path.join(src, "pipe"))
        os.symlink("/dev/zero", os.path.join(src, "zero"))
        os.symlink("a.txt", os.path.join(src, "link.txt"))
        with open(os.path.join(src, "big.bin"), "wb") as f:
            f.truncate(1100 << 20)
        with open(os.path.join(src, "large.bin"), "wb") as f:
            f.truncate(200 << 20)
        with open(os.path.join(src, "zeros.bin"), "wb") as f:
            f.truncate(150 << 20)

        def ini(name, *files):
            path = os.path.join(self.tmp, name + ".ini")
            with open(path, "wb") as f:
                f.write(script("<cf>", "!files", *files, "<end>"))
            return path

        # A page of 21 MB of Russian text, shown within nine times its size:
        # the script and the page's text held a few times, not again at
        # every step that reads them.
        long_page = os.path.join(self.tmp, "long.ini")
        with open(long_page, "wb") as f:
            f.write(script("<cf>", "!info", *["Установка программы, строка %d" % i for i in range(600000)],
                           "!dst", "c:\\x\\", "<end>"))

        full, null = self.device_like("full", "/dev/full"), self.device_like("null", "/dev/null")
        out = os.path.join(self.tmp, "out.exe")
        build = ["--stub", STUB32]
        cases = [
            # name, arguments, exit code, words wanted on stderr, address space in MB
            ("build: a named pipe", ["build", ini("pipe", "pipe | r:p"), "--src", src, "-o", out] + build,
             1, b"'" + src.encode() + b"/pipe': it is a named pipe, not a regular file", 256),
            ("check: a named pipe", ["check", ini("pipe", "pipe | r:p"), "--src", src],
             1, b"it is a named pipe, not a regular file", 256),
            ("build: a link to /dev/zero", ["build", ini("zero", "zero | r:z | lzw"), "--src", src, "-o", out] + build,
             1, b"/zero': it is a device, not a regular file", 256),
            ("compress /dev/zero", ["compress", "/dev/zero", os.path.join(self.tmp, "z.lzw")],
             1, b"refusing '/dev/zero': it is a device, not a regular file", 256),
            ("compress a link to /dev/zero", ["compress", os.path.join(src, "zero"), os.path.join(self.tmp, "z.lzw")],
             1, b"it is a device, not a regular file", 256),
            ("compress onto a full device", ["compress", os.path.join(src, "a.txt"), full],
             1, b"cannot write '" + full.encode() + b"': No space left on device", 256),
            ("build onto a full device", ["build", ini("a", "a.txt | r:a"), "--src", src, "-o", full] + build,
             1, b"No space left on device", 256),
            ("build onto a null device", ["build", ini("a", "a.txt | r:a"), "--src", src, "-o", null] + build,
             0, b"", 256),
            ("build follows a link, and says so", ["build", ini("link", "link.txt | r:l"), "--src", src, "-o", out] + build,
             0, b"link.txt' is a symbolic link: build follows it", 256),
            ("build: too large to start", ["build", ini("big", "big.bin | r:big"), "--src", src, "-o", out] + build,
             1, b"the installer would be 1100 MB, over the 1024 MB", 256),
            # Streamed: 350 MB of payload through 256 MB of address space.
            ("build: 350 MB of payload", ["build", ini("large", "large.bin | r:large", "zeros.bin | r:zeros | lzw"),
                                          "--src", src, "-o", out] + build, 0, b"", 256),
            ("compress 150 MB", ["compress", os.path.join(src, "zeros.bin"), os.path.join(self.tmp, "z.lzw")],
             0, b"", 128),
            ("show a 21 MB page", ["show", long_page], 0, b"", 192),
        ]
        for name, args, code, words, mb in cases:
            with self.subTest(name):
                r = run_capped(args, mb)
                self.assertEqual(r.returncode, code, r.stderr.decode(errors="replace"))
                self.assertIn(words, r.stderr)
                if name == "build: too large to start":
                    self.assertIn(b"without 'R:NAME'", r.stderr)
                for node, of in ((full, "/dev/full"), (null, "/dev/null")):
                    self.assertEqual(os.stat(node).st_rdev, os.stat(of).st_rdev, "%s was replaced" % node)
                self.assertEqual([n for n in os.listdir(self.tmp) if ".tmp" in n or "spool" in n], [],
                                 "a temporary file was left")
        r = run("list", "--verify", out)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn(b"LARGE", r.stdout)
        with open(os.path.join(self.tmp, "z.lzw"), "rb") as f:
            packed = f.read()
        r = run("decompress", os.path.join(self.tmp, "z.lzw"), "-")
        self.assertEqual(r.returncode, 0)
        self.assertTrue(len(r.stdout) == 150 << 20 and not r.stdout.strip(b"\0"), len(packed))


# Each check: the script's lines, the files in the source folder, and the
# diagnostics wanted as (line, "error"|"warning", words in the message).
GOOD = ["<cf>", "!files"]
CHECKS = [
    ("clean", GOOD + ["a.txt | r:a | lzw", "<end>"], {"a.txt": b"a" * 100}, []),
    ("missing source file", GOOD + ["a.txt | r:a", "gone.txt | r:g", "<end>"],
     {"a.txt": b"x"}, [(4, "error", "gone.txt")]),
    ("two files under one name", GOOD + ["a.txt | r:a", "b.txt | R:A", "<end>"],
     {"a.txt": b"x", "b.txt": b"y"}, [(4, "error", "two different files")]),
    ("one file twice under one name is fine",
     GOOD + ["a.txt | r:a", "a.txt | \\sub\\ | R:A", "<end>"], {"a.txt": b"x"}, []),
    ("header in the wrong case", ["<cf>", "!Files", "a.txt | r:a", "<end>"],
     {"a.txt": b"x"}, [(2, "warning", "no section header"), (3, "warning", "means nothing")]),
    ("header with a trailing blank", ["<cf>", "!src ", "data", "<end>"], {},
     [(2, "warning", "no section header"), (3, "warning", "means nothing")]),
    ("marker with text after it", ["<cf>", "<end>", "<start> now", "<end>"], {},
     [(3, "warning", "nothing may follow the marker"), (4, "warning", "closes no block")]),
    ("marker in upper case", ["<cf>", "<end>", "<CF>"], {},
     [(3, "warning", "markers are lower case")]),
    ("marker with text before any block", ["<cf> # setup", "<end>"], {},
     [(1, "error", "shows no page")]),
    ("block without end runs into the next",
     ["<cf>", "!dst", "c:\\x\\", "<start>", "!start", "y|a.exe", "<end>"], {},
     [(4, "warning", "has no <end>"), (5, "warning", "not one of a <cf> block"),
      (6, "warning", "means nothing")]),
    ("end with a blank after it", ["<cf>", "<end> ", "<cf>", "<end>"], {},
     [(2, "warning", "no block end"), (3, "warning", "has no <end>")]),
    ("unknown key", GOOD + ["a.txt | r:a | zip", "<end>"], {"a.txt": b"x"},
     [(3, "warning", "unknown key 'zip'")]),
    ("rest after the third bar is one key", GOOD + ["a.txt | r:a | lzw | lzw|x", "<end>"],
     {"a.txt": b"a" * 50}, [(3, "warning", "after the third")]),
    ("blank after r:", GOOD + ["a.txt | r: a", "<end>"], {" a": b"", "a.txt": b"x"},
     [(3, "warning", "blank after 'r:'")]),
    ("section the block kind does not know", ["<start>", "!files", "a.txt", "<end>"], {},
     [(2, "warning", "not one of a <start> block"), (3, "warning", "means nothing")]),
    ("sub-path climbing out", GOOD + ["a.txt | \\..\\up\\ | r:a", "<end>"], {"a.txt": b"x"},
     [(3, "error", "'..'")]),
    ("source climbing out", GOOD + ["..\\a.txt | r:a", "<end>"], {}, [(3, "error", "'..'")]),
    ("grows when compressed", GOOD + ["a.bin | r:a | lzw", "<end>"],
     {"a.bin": bytes((i * 131 + 7) % 256 for i in range(256))},
     [(3, "warning", "drop 'lzw'")]),
    ("the script's own name", GOOD + ["a.txt | r:rules", "<end>"], {"a.txt": b"x"},
     [(3, "error", "'RULES'")]),
    ("the digests' own name", GOOD + ["a.txt | r:Digests", "<end>"], {"a.txt": b"x"},
     [(3, "error", "'DIGESTS'")]),
]


class Checks(unittest.TestCase):
    def run_check(self, lines, files, *extra):
        tmp = tempfile.mkdtemp(prefix="check-")
        self.addCleanup(shutil.rmtree, tmp)
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        for name, data in files.items():
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        path = os.path.join(tmp, "s.ini")
        with open(path, "wb") as f:
            f.write(script(*lines))
        return tmp, path, src, run(*extra[:1], path, "--src", src, *extra[1:])

    def test_each_check_names_its_line(self):
        for name, lines, files, want in CHECKS:
            with self.subTest(name):
                _, path, _, r = self.run_check(lines, files, "check")
                err = r.stderr.decode()
                have = [(int(m[0]), m[1], m[2]) for m in
                        re.findall(r"^%s:(\d+): (error|warning): (.*)$" % re.escape(path), err, re.M)]
                self.assertEqual([(l, k) for l, k, _ in have], [(l, k) for l, k, _ in want],
                                 "have:\n" + err)
                for (_, _, text), (_, _, words) in zip(have, want):
                    self.assertIn(words, text)
                errors = any(k == "error" for _, k, _ in want)
                self.assertEqual(r.returncode, 1 if errors else 0, err)

    def test_werror_fails_on_warnings(self):
        lines = GOOD + ["a.txt | r:a | zip", "<end>"]
        _, _, _, r = self.run_check(lines, {"a.txt": b"x"}, "check", "--werror")
        self.assertEqual(r.returncode, 1)
        self.assertIn(":3: error: unknown key", r.stderr.decode())

    def test_build_writes_nothing_on_errors(self):
        outdir = tempfile.mkdtemp(prefix="out-")
        self.addCleanup(shutil.rmtree, outdir)
        out = os.path.join(outdir, "never.exe")
        _, _, _, r = self.run_check(GOOD + ["gone.txt | r:g", "<end>"], {}, "build", "-o", out,
                                    "--stub", STUB32)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(os.listdir(outdir), [])

    def test_lf_line_ends(self):
        tmp = tempfile.mkdtemp(prefix="check-")
        self.addCleanup(shutil.rmtree, tmp)
        path = os.path.join(tmp, "lf.ini")
        with open(path, "wb") as f:
            f.write(b"<cf>\n!files\n<end>\n")
        r = run("check", path, "--src", tmp)
        self.assertIn(":1: warning: the script has LF line ends", r.stderr.decode())
        self.assertIn(":1: error:", r.stderr.decode())  # one line, no block marker
        self.assertEqual(r.returncode, 1)


class Help(unittest.TestCase):
    """What mkinstall says of itself: the list of its commands, and for each
    one a page that explains every switch of its usage line."""

    def test_every_listed_command_has_its_page(self):
        r = run("help")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(run("--help").stdout, r.stdout)
        names = re.findall(r"^  ([a-z]+) ", r.stdout.decode(), re.M)
        self.assertLessEqual({"show", "build", "check", "list", "compress", "decompress", "extract"},
                             set(names))
        for name in names:
            with self.subTest(name):
                h = run("help", name)
                self.assertEqual((h.returncode, h.stderr), (0, b""))
                self.assertEqual(run(name, "--help").stdout, h.stdout)
                usage, body = h.stdout.decode().split("\n", 1)
                self.assertTrue(usage.startswith("usage: mkinstall %s " % name), usage)
                for switch in re.findall(r"(?<![\w-])--?[a-z]+", usage.split(" ", 3)[3]):
                    self.assertRegex(body, r"\n  %s\b" % re.escape(switch), "not explained")
                self.assertRegex(body, r"\nExit codes: 0 [^;]+;(\s1 [^;]+;)?\s2\sa\susage\serror")

    def test_what_is_no_command_is_a_usage_error(self):
        for args in (["help", "nonsense"], ["help", "build", "check"], ["nonsense"], []):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual((r.returncode, r.stdout), (2, b""))
                self.assertNotEqual(r.stderr, b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
