"""mkinstall check and build, as a program reads them: every finding has a
code, --json gives the same findings as the text form, one JSON object a
line, and what the text form prints stays as it was.

usage: diagnostics_test.py MKINSTALL STUB
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

MKINSTALL, STUB = sys.argv[1:3]
del sys.argv[1:3]

KEYS = {"file", "line", "severity", "code", "message"}


def script(*lines):
    return "\r\n".join(lines).encode("cp1251") + b"\r\n"


def script8(*lines):
    """A script in UTF-8, with the mark that makes it so."""
    return b"\xef\xbb\xbf" + "\r\n".join(lines).encode("utf-8") + b"\r\n"


def run(*args, cwd=None):
    return subprocess.run([MKINSTALL, *args], capture_output=True, cwd=cwd)


GOOD = ["<cf>", "!files"]
MISSING = None  # as files: no source folder at all
NO_SCRIPT = None  # as the script: no file at all

# Each code: a script (bytes) and the files in its source folder, and
# every finding wanted, in order, as (line, severity, code).
CASES = [
    ("script-unreadable", NO_SCRIPT, {}, [(0, "error", "script-unreadable")]),
    ("empty-script", b"", {}, [(0, "error", "empty-script")]),
    # Said of the encoding, not of the first bytes: no line is blamed.
    ("script-in-utf-sixteen", "<cf>\r\n!info\r\nУстановка\r\n<end>\r\n".encode("utf-16"), {},
     [(0, "error", "script-in-utf-sixteen")]),
    ("utf-eight-without-mark", "<cf>\r\n!info\r\nУстановка\r\n<end>\r\n".encode("utf-8"), {},
     [(3, "warning", "utf-eight-without-mark")]),
    ("not-utf-eight-after-mark", script8("<cf>", "!info", "Привет") + script("Установка", "<end>"), {},
     [(4, "error", "not-utf-eight-after-mark")]),
    ("lf-line-ends", b"<cf>\n!files\n<end>\n", {},
     [(1, "warning", "lf-line-ends"), (1, "error", "text-after-marker-before-blocks")]),
    ("text-after-eof", script("<cf>", "<end>", "eof", "<cf>", "<end>"), {},
     [(3, "warning", "text-after-eof")]),
    ("stray-end-before-blocks", script("<end>"), {}, [(1, "error", "stray-end-before-blocks")]),
    ("marker-case-before-blocks", script("<CF>", "<end>"), {},
     [(1, "error", "marker-case-before-blocks")]),
    ("text-after-marker-before-blocks", script("<cf> # setup", "<end>"), {},
     [(1, "error", "text-after-marker-before-blocks")]),
    ("not-a-block-marker-before-blocks", script("hello", "<cf>", "<end>"), {},
     [(1, "error", "not-a-block-marker-before-blocks")]),
    ("stray-end", script("<cf>", "<end>", "<end>"), {}, [(3, "warning", "stray-end")]),
    ("marker-case", script("<cf>", "<end>", "<Start>"), {}, [(3, "warning", "marker-case")]),
    ("text-after-marker", script("<cf>", "<end>", "<start> now", "<end>"), {},
     [(3, "warning", "text-after-marker"), (4, "warning", "stray-end")]),
    ("not-a-block-marker", script("<cf>", "<end>", "hello"), {},
     [(3, "warning", "not-a-block-marker")]),
    ("section-of-other-block", script("<start>", "!files", "a.txt", "<end>"), {},
     [(2, "warning", "section-of-other-block"), (3, "warning", "line-means-nothing")]),
    ("not-a-section-header", script("<cf>", "!Files", "a.txt | r:a", "<end>"), {"a.txt": b"x"},
     [(2, "warning", "not-a-section-header"), (3, "warning", "line-means-nothing")]),
    ("block-without-end", script("<cf>", "!dst", "c:\\x\\", "<start>", "!start", "y|a.exe", "<end>"), {},
     [(4, "warning", "block-without-end"), (5, "warning", "section-of-other-block"),
      (6, "warning", "line-means-nothing")]),
    ("not-a-block-end", script("<cf>", "<end> x", "<end>"), {}, [(2, "warning", "not-a-block-end")]),
    ("marker-in-open-block", script("<cf>", "<start> x", "<end>"), {},
     [(2, "warning", "marker-in-open-block")]),
    ("line-means-nothing", script("<cf>", "hello", "<end>"), {}, [(2, "warning", "line-means-nothing")]),
    ("no-source-name", script(*GOOD, " | \\sub\\", "<end>"), {}, [(3, "warning", "no-source-name")]),
    ("source-climbs-out", script(*GOOD, "..\\a.txt | r:a", "<end>"), {},
     [(3, "error", "source-climbs-out")]),
    ("sub-path-climbs-out", script(*GOOD, "a.txt | \\..\\up\\ | r:a", "<end>"), {"a.txt": b"x"},
     [(3, "error", "sub-path-climbs-out")]),
    ("empty-resource-name", script(*GOOD, "a.txt | r:", "<end>"), {},
     [(3, "warning", "empty-resource-name")]),
    ("blank-after-r", script(*GOOD, "a.txt | r: a", "<end>"), {"a.txt": b"x"},
     [(3, "warning", "blank-after-r")]),
    ("unknown-key", script(*GOOD, "a.txt | r:a | zip", "<end>"), {"a.txt": b"x"},
     [(3, "warning", "unknown-key")]),
    ("two-methods", script(*GOOD, "a.txt | r:a | lzw | LZMA", "b.txt | lzma | r:b | lzma", "<end>"),
     {"a.txt": b"a" * 50, "b.txt": b"b" * 50}, [(3, "error", "two-methods")]),
    ("unknown-key-like-sub-path", script(*GOOD, "a.txt | \\x | r:a", "<end>"), {"a.txt": b"x"},
     [(3, "warning", "unknown-key-like-sub-path")]),
    ("unknown-key-after-third-bar", script(*GOOD, "a.txt | r:a | lzw | lzw|x", "<end>"),
     {"a.txt": b"a" * 50}, [(3, "warning", "unknown-key-after-third-bar")]),
    ("source-folder-missing", script(*GOOD, "a.txt | r:a", "<end>"), MISSING,
     [(0, "error", "source-folder-missing")]),
    ("source-file-unreadable", script(*GOOD, "a.txt | r:a", "gone.txt | r:g", "<end>"), {"a.txt": b"x"},
     [(4, "error", "source-file-unreadable")]),
    ("resource-name-reserved", script(*GOOD, "a.txt | r:rules", "b.txt | r:Digests", "<end>"),
     {"a.txt": b"x", "b.txt": b"y"},
     [(3, "error", "resource-name-reserved"), (4, "error", "resource-name-reserved")]),
    ("resource-name-numeric", script(*GOOD, "a.txt | r:#1", "<end>"), {"a.txt": b"x"},
     [(3, "error", "resource-name-numeric")]),
    # ASCII, CP1251 and characters without case are sure; é and ß are not.
    ("resource-name-case-unsure", script8(*GOOD, "a.txt | r:café", "b.txt | r:日本_ёлка", "c.txt | r:Straße",
                                          "<end>"),
     {"a.txt": b"x", "b.txt": b"y", "c.txt": b"z"},
     [(3, "error", "resource-name-case-unsure"), (5, "error", "resource-name-case-unsure")]),
    ("resource-holds-two-files", script(*GOOD, "a.txt | r:a", "b.txt | R:A", "a.txt | r:b | lzw",
                                        "a.txt | r:B", "<end>"),
     {"a.txt": b"x" * 50, "b.txt": b"y"},
     [(4, "error", "resource-holds-two-files"), (6, "error", "resource-holds-two-files")]),
    # With --solid (the case's fifth field: arguments for both commands).
    ("solid-lines-apart", script(*GOOD, "a.txt | r:s | lzma", "b.txt | r:s | lzma", "a.txt | r:t",
                                 "b.txt | r:S | lzma", "<end>"),
     {"a.txt": b"x" * 50, "b.txt": b"y" * 50}, [(6, "error", "solid-lines-apart")], ["--solid"]),
    ("grows-when-packed", script(*GOOD, "a.bin | r:a | lzw", "<end>"),
     {"a.bin": bytes((i * 131 + 7) % 256 for i in range(256))}, [(3, "warning", "grows-when-packed")]),
    # A number is the size of a sparse file: 1.1 GB that costs nothing.
    ("installer-too-large", script(*GOOD, "big.bin | r:big", "<end>"), {"big.bin": 1100 << 20},
     [(0, "error", "installer-too-large")]),
    # The product block (each code with every kind of fault in
    # tests/tools/product_test.py, which has the real stub's picture).
    ("product-name-missing", script("<product>", "!version", "1.0", "<end>", *GOOD, "<end>"), {},
     [(1, "error", "product-name-missing")]),
    ("product-version-bad", script("<product>", "!name", "A", "!version", "1.0 beta", "<end>", *GOOD,
                                   "<end>"), {}, [(5, "error", "product-version-bad")]),
    ("product-icon-missing", script("<product>", "!name", "A", "!version", "1", "!icon", "a.ico", "<end>",
                                    *GOOD, "<end>"), {}, [(7, "error", "product-icon-missing")]),
    ("product-icon-malformed", script("<product>", "!name", "A", "!version", "1", "!icon", "a.ico",
                                      "<end>", *GOOD, "<end>"), {"a.ico": b"GIF89a"},
     [(7, "error", "product-icon-malformed")]),
    ("product-picture-missing", script("<product>", "!name", "A", "!version", "1", "!picture", "a.bmp",
                                       "<end>", *GOOD, "<end>"), {},
     [(7, "error", "product-picture-missing")]),
    ("product-picture-malformed", script("<product>", "!name", "A", "!version", "1", "!picture", "a.bmp",
                                         "<end>", *GOOD, "<end>"), {"a.bmp": b"BM" + b"\0" * 20},
     [(7, "error", "product-picture-malformed")]),
    ("product-picture-size", script("<product>", "!name", "A", "!version", "1", "!picture", "a.bmp",
                                    "<end>", *GOOD, "<end>"),
     {"a.bmp": b"BM" + struct.pack("<IHHI", 54 + 8, 0, 0, 54) +
      struct.pack("<IiiHHIIiiII", 40, 2, 1, 1, 24, 0, 8, 0, 0, 0, 0) + b"\0" * 8},
     [(7, "error", "product-picture-size")]),
    ("unknown-variable", script("<cf>", "!dst", "%APPHOME%\\x\\", "<end>"), {},
     [(3, "warning", "unknown-variable")]),
]


def text_findings(path, stderr, command):
    """(line, severity, message) of each finding the text form prints."""
    found = []
    prefix = os.fsencode(path)
    for raw in stderr.split(b"\n"):
        if raw.startswith(prefix + b":"):
            m = re.fullmatch(rb"(?:(\d+):)? (error|warning): (.*)", raw[len(prefix) + 1:], re.S)
            if m:
                found.append((int(m[1] or 0), m[2].decode(), m[3]))
        elif raw.startswith(b"mkinstall %s: " % command.encode()):
            # A script that cannot be read is a failure like any other there.
            found.append((0, "error", raw.split(b": ", 1)[1]))
    return found


def json_findings(test, path, stdout):
    """The objects of --json's standard output, each checked for its form."""
    objects = []
    for raw in stdout.decode("utf-8").split("\n")[:-1]:  # strict: nothing but UTF-8
        test.assertNotRegex(raw, "[\x00-\x1f\x7f]", "a control character in a line")
        obj = json.loads(raw)
        test.assertEqual(set(obj) - {"werror"}, KEYS, raw)
        test.assertIs(type(obj["line"]), int)
        test.assertIn(obj["severity"], ("error", "warning"))
        test.assertRegex(obj["code"], r"^[a-z]+(-[a-z]+)*$")
        test.assertEqual(obj["file"], os.fsencode(path).decode("utf-8", "replace"))
        objects.append(obj)
    test.assertTrue(stdout == b"" or stdout.endswith(b"\n"))
    return objects


class Diagnostics(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="diag-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def arrange(self, text, files, name="s.ini", src="src"):
        path = os.path.join(self.tmp, name)
        if text is not None:
            with open(path, "wb") as f:
                f.write(text)
        src = os.path.join(self.tmp, src)
        if files is not None:
            os.makedirs(src, exist_ok=True)
            for rel, data in files.items():
                with open(os.path.join(src, rel), "wb") as f:
                    if isinstance(data, int):
                        f.truncate(data)
                    else:
                        f.write(data)
        return path, src

    def both(self, command, path, src, *extra):
        """The text form's and the JSON form's runs of one command."""
        out = [] if command == "check" else ["-o", os.path.join(self.tmp, "setup.exe"), "--stub", STUB]
        args = [command, path, "--src", src, *out, *extra]
        return run(*args), run(*args, "--json")

    def test_each_code_in_both_forms(self):
        for code, text, files, wanted, *extra in CASES:
            path, src = self.arrange(text, files, code + ".ini", "src-" + code)
            for command in ("check", "build"):
                with self.subTest(code=code, command=command):
                    plain, js = self.both(command, path, src, *(extra[0] if extra else []))
                    findings = json_findings(self, path, js.stdout)
                    self.assertEqual([(o["line"], o["severity"], o["code"]) for o in findings], wanted,
                                     js.stdout.decode())
                    # The same findings, word for word, in the same order.
                    have = text_findings(path, plain.stderr, command)
                    self.assertEqual([(l, s, m.decode()) for l, s, m in have],
                                     [(o["line"], o["severity"], o["message"]) for o in findings],
                                     plain.stderr.decode())
                    self.assertEqual(text_findings(path, js.stderr, command), [], "text on stderr too")
                    errors = any(s == "error" for _, s, _ in wanted)
                    self.assertEqual((plain.returncode, js.returncode), (int(errors),) * 2)
                    self.assertFalse(any("werror" in o for o in findings))

    def test_every_code_help_lists_is_made_by_a_case(self):
        r = run("help", "check")
        self.assertEqual(r.returncode, 0)
        listed = re.findall(r"^  ([a-z-]+)  ", r.stdout.decode().split("\ncodes:\n", 1)[1], re.M)
        self.assertEqual(len(listed), len(set(listed)), "a code listed twice")
        self.assertEqual(sorted(listed), sorted(code for code, *_ in CASES))

    def test_the_text_form_is_as_it_was(self):
        # Byte for byte what check printed before findings had codes.
        cases = [
            (script(*GOOD, "a.txt | r:a | zip", "gone.txt | r:g", "..\\c.txt | r:c", "<end>", "<end>"),
             [], 1, b"",
             b"s.ini:3: warning: unknown key 'zip' is ignored (keys are 'lzw', 'lzma' and 'r:NAME')\n"
             b"s.ini:4: error: source file: cannot open 'src/gone.txt': No such file or directory\n"
             b"s.ini:5: error: the source name '..\\c.txt' climbs out of its folder with '..'\n"
             b"s.ini:7: warning: '<end>' closes no block; the wizard ignores it and Next repeats the "
             b"previous page's action\n"
             b"2 error(s), 2 warning(s)\n"),
            (script(*GOOD, "a.txt | r:a | zip", "<end>"), ["--werror"], 1, b"",
             b"s.ini:3: error: unknown key 'zip' is ignored (keys are 'lzw', 'lzma' and 'r:NAME')\n"
             b"1 error(s), 0 warning(s)\n"),
            (script(*GOOD, "a.txt | r:a | zip", "b.txt", "<end>"), [], 0,
             b"s.ini: 1 resource(s), 1 file(s) from the source folder at install time\n",
             b"s.ini:3: warning: unknown key 'zip' is ignored (keys are 'lzw', 'lzma' and 'r:NAME')\n"
             b"0 error(s), 1 warning(s)\n"),
            (b"", [], 1, b"", b"s.ini: error: the script is empty\n1 error(s), 0 warning(s)\n"),
        ]
        for text, extra, status, stdout, stderr in cases:
            with self.subTest(stderr=stderr.split(b"\n")[0]):
                self.arrange(text, {"a.txt": b"x"})
                r = run("check", "s.ini", "--src", "src", *extra, cwd=self.tmp)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, stdout, stderr))

    def test_werror_says_what_it_promoted(self):
        path, src = self.arrange(script(*GOOD, "a.txt | r:a | zip", "..\\b.txt | r:b", "<end>"),
                                 {"a.txt": b"x"})
        for command in ("check", "build"):
            for werror in (False, True):
                with self.subTest(command=command, werror=werror):
                    _, js = self.both(command, path, src, *(["--werror"] if werror else []))
                    findings = json_findings(self, path, js.stdout)
                    self.assertEqual([(o["code"], o["severity"], o.get("werror")) for o in findings],
                                     [("unknown-key", "error" if werror else "warning", True if werror else None),
                                      ("source-climbs-out", "error", None)])
                    self.assertEqual(js.returncode, 1)
        path, src = self.arrange(script(*GOOD, "a.txt | r:a | zip", "<end>"), {"a.txt": b"x"}, "w.ini")
        for werror, status in ((False, 0), (True, 1)):
            with self.subTest("warnings only", werror=werror):
                _, js = self.both("check", path, src, *(["--werror"] if werror else []))
                self.assertEqual(js.returncode, status)
                self.assertEqual(json_findings(self, path, js.stdout)[0].get("werror"),
                                 True if werror else None)

    def test_any_bytes_in_path_or_message_stay_valid_json(self):
        # A quote, a backslash, control characters, a C1 control, and bytes
        # that are no UTF-8: a lone one, a cut sequence, a surrogate.
        odd = b'q"b\\t\tn\ne\x1b\xc2\x9b\xff\xe2\x82x\xed\xa0\x80\xf0\x9f\x98'
        path, src = self.arrange(script(*GOOD, "a.txt | r:a | zip", "gone.txt | r:g", "<end>"),
                                 {"a.txt": b"x"}, name=os.fsdecode(b"s" + odd + b".ini"),
                                 src=os.fsdecode(b"src" + odd))
        for command in ("check", "build"):
            with self.subTest(command=command):
                plain, js = self.both(command, path, src)
                findings = json_findings(self, path, js.stdout)
                self.assertEqual([o["code"] for o in findings], ["unknown-key", "source-file-unreadable"])
                self.assertIn(os.fsencode(src), plain.stderr, "the text form passes the bytes as they are")
                self.assertIn(os.fsencode(src).decode("utf-8", "replace"), findings[1]["message"])
                # The text form, made again of the objects: each byte that is
                # no UTF-8 is U+FFFD, as decoders replace it.
                self.assertEqual("".join("%s:%d: %s: %s\n" % (o["file"], o["line"], o["severity"], o["message"])
                                         for o in findings) + "1 error(s), 1 warning(s)\n",
                                 plain.stderr.decode("utf-8", "replace"))
        none = os.path.join(self.tmp, os.fsdecode(b"none" + odd))
        _, js = self.both("check", none, src)
        self.assertEqual(js.returncode, 1)
        self.assertEqual([o["code"] for o in json_findings(self, none, js.stdout)], ["script-unreadable"])

    def test_a_clean_script_prints_nothing_on_standard_output(self):
        path, src = self.arrange(script(*GOOD, "a.txt | r:a | lzw", "<end>"), {"a.txt": b"a" * 100})
        for command in ("check", "build"):
            with self.subTest(command=command):
                plain, js = self.both(command, path, src)
                self.assertEqual((js.returncode, js.stdout), (0, b""), js.stderr.decode())
                # What the text form prints on standard output moves to stderr.
                self.assertEqual(js.stderr, plain.stdout)
                self.assertNotEqual(plain.stdout, b"")

    def test_json_and_the_installer_on_standard_output_are_refused_together(self):
        path, src = self.arrange(script(*GOOD, "a.txt | r:a", "<end>"), {"a.txt": b"x"})
        r = run("build", path, "--src", src, "-o", "-", "--stub", STUB, "--json")
        self.assertEqual((r.returncode, r.stdout), (2, b""))
        self.assertIn(b"-o -", r.stderr)
        r = run("build", path, "--src", src, "-o", "-", "--stub", STUB)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(r.stdout[:2], b"MZ")


if __name__ == "__main__":
    unittest.main(verbosity=2)
