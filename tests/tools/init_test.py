"""mkinstall init, seen from outside: the script it writes for a folder,
what it leaves out and says so, and that check, build and extract take
the script as it is and give the folder back byte for byte.

usage: init_test.py MKINSTALL STUB_DIR
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wizard"))
from wizard_session import read_tree  # noqa: E402

MKINSTALL, STUB_DIR = sys.argv[1:3]
STUB32 = os.path.join(STUB_DIR, "test_stub_i686.exe")
del sys.argv[1:3]

TEXT = b"The quick brown fox jumps over the lazy dog.\r\n" * 200
NOISE = random.Random(1251).randbytes(4096)


def run(*args):
    return subprocess.run([MKINSTALL, *args], capture_output=True)


def make_tree(root, files):
    """files: {path: bytes, or None for an empty folder}; paths are str or,
    for a name that is no UTF-8, bytes."""
    for path, data in files.items():
        full = os.path.join(os.fsencode(root), os.fsencode(path))
        if data is None:
            os.makedirs(full, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


MARK = b"\xef\xbb\xbf"


def script_lines(data):
    """The lines of a script: CP1251, or UTF-8 after its mark, with CR LF
    after each, nothing else."""
    text = data[len(MARK):].decode("utf-8") if data.startswith(MARK) else data.decode("cp1251")
    assert text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""), repr(text[-40:])
    return text[:-2].split("\r\n")


def file_lines(lines):
    return lines[lines.index("!files") + 1:lines.index("!ico") if "!ico" in lines else -1]


def summary(stderr):
    """(files, packed with lzma, with lzw, shortcut, left out) of each
    summary line."""
    return re.findall(r"^mkinstall init: .*: (\d+) file\(s\), (\d+) packed with lzma, "
                      r"(\d+) with lzw, (.*), (\d+) left out$", stderr, re.M)


def methods(lines):
    """Each file line's source and method (raw: no method key)."""
    out = {}
    for l in file_lines(lines):
        fields = l.split(" | ")
        out[fields[0]] = fields[-1] if fields[-1] in ("lzw", "lzma") else "raw"
    return out


class Tmp(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="init-")
        self.addCleanup(shutil.rmtree, self.tmp)


class SmallTree(Tmp):
    def test_the_script_line_by_line(self):
        root = os.path.join(self.tmp, "Демо")
        make_tree(root, {"prog.exe": bytes(range(256)), "notes/read me.txt": TEXT,
                         "empty.dat": b"", "документы/Отчёт.txt": "отчёт".encode(), "пусто": None})
        out = os.path.join(self.tmp, "setup.ini")
        r = run("init", root, "-o", out)
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 0, err)
        with open(out, "rb") as f:
            data = f.read()
        # Every name fits CP1251: the script is in it, as it always was.
        self.assertFalse(data.startswith(MARK))
        self.assertEqual(data, "\r\n".join(script_lines(data)).encode("cp1251") + b"\r\n")
        self.assertEqual(script_lines(data), [
            "<product>", "!name", "Демо", "!version", "1.0", "<end>",
            "<cf>", "!info",
            'Установка программы "Демо"',
            "Программа будет установлена в папку, указанную ниже.",
            "!dst", "c:\\Демо\\",
            "!files",
            "empty.dat | r:EMPTY_DAT",
            "notes\\read me.txt | \\notes\\ | r:NOTES_READ_ME_TXT | lzma",
            "prog.exe | r:PROG_EXE | lzma",
            "документы\\Отчёт.txt | \\документы\\ | r:DOKUMENTY_OTCHET_TXT",
            "!ico", "y|prog.exe",
            "<end>"])
        self.assertIn("note: 'пусто/' is an empty folder", err)
        self.assertEqual(summary(err), [("4", "2", "0", "shortcut to prog.exe", "0")])

    def test_each_file_gets_the_method_that_stores_it_smallest(self):
        root = os.path.join(self.tmp, "app")
        make_tree(root, {"big.txt": TEXT, "tiny.txt": b"a" * 40, "noise.bin": NOISE,
                         "empty.txt": b""})
        # tiny.txt: LZMA's 14-byte header and range coder outweigh what it
        # saves on 40 bytes, where LZW's 9-bit codes do not.
        cases = [
            ([], {"big.txt": "lzma", "tiny.txt": "lzw", "noise.bin": "raw", "empty.txt": "raw"},
             ("4", "1", "1")),
            (["--method", "lzw"],
             {"big.txt": "lzw", "tiny.txt": "lzw", "noise.bin": "raw", "empty.txt": "raw"},
             ("4", "0", "2")),
            (["--method", "lzma"],
             {"big.txt": "lzma", "tiny.txt": "lzma", "noise.bin": "raw", "empty.txt": "raw"},
             ("4", "2", "0")),
            (["--method", "raw"],
             {"big.txt": "raw", "tiny.txt": "raw", "noise.bin": "raw", "empty.txt": "raw"},
             ("4", "0", "0")),
        ]
        for args, want, counts in cases:
            with self.subTest(args=args):
                script = os.path.join(self.tmp, "s.ini")
                r = run("init", root, "-o", script, *args)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                with open(script, "rb") as f:
                    self.assertEqual(methods(script_lines(f.read())), want)
                self.assertEqual(summary(r.stderr.decode())[0][:3], counts)
                # What init chose, build keeps: nothing grows, nothing is said.
                r = run("check", script, "--src", root, "--werror")
                self.assertEqual(r.returncode, 0, r.stderr.decode())

    def test_name_and_folder(self):
        make_tree(os.path.join(self.tmp, "app"), {"a.txt": b"a"})
        cases = [
            ([], '"app"', "c:\\app\\"),
            (["--name", "Тиморан"], '"Тиморан"', "c:\\Тиморан\\"),
            (["--dst", "d:\\Программы\\app"], '"app"', "d:\\Программы\\app\\"),
            (["--name", "Con", "--dst", "\\\\server\\share\\"], '"Con"', "\\\\server\\share\\"),
            # Words CP1251 lacks make a UTF-8 script.
            (["--name", "日本"], '"日本"', "c:\\日本\\"),
            (["--dst", "c:\\Café\\"], '"app"', "c:\\Café\\"),
        ]
        for args, named, dst in cases:
            with self.subTest(args=args):
                r = run("init", os.path.join(self.tmp, "app") + "/", *args)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                lines = script_lines(r.stdout)
                self.assertEqual(lines[lines.index("!name") + 1], named.strip('"'))
                self.assertEqual(lines[lines.index("!info") + 1], "Установка программы " + named)
                self.assertEqual(lines[lines.index("!dst") + 1], dst)

    def test_shortcut_only_to_the_one_program_at_the_top(self):
        cases = [
            ({"Setup.EXE": b"MZ", "readme.txt": b"r"}, "Setup.EXE"),
            ({"a.exe": b"MZ", "b.exe": b"MZ"}, None),
            ({"bin/a.exe": b"MZ", "a.txt": b"a"}, None),
            ({"a.exe.txt": b"a"}, None),
            ({"a.exe": b"MZ", "tools/b.exe": b"MZ"}, "a.exe"),
        ]
        for i, (files, target) in enumerate(cases):
            with self.subTest(files=sorted(files)):
                root = os.path.join(self.tmp, "t%d" % i)
                make_tree(root, files)
                r = run("init", root)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                lines = script_lines(r.stdout)
                if target:
                    self.assertEqual(lines[-3:], ["!ico", "y|" + target, "<end>"])
                    self.assertEqual(summary(r.stderr.decode())[0][3], "shortcut to " + target)
                else:
                    self.assertNotIn("!ico", lines)
                    self.assertEqual(summary(r.stderr.decode())[0][3], "no shortcut")

    def test_same_bytes_every_run_and_the_script_is_not_its_own_file(self):
        root = os.path.join(self.tmp, "app")
        make_tree(root, {"a.txt": TEXT, "b/c.bin": NOISE, "b/d": b""})
        first = run("init", root)
        self.assertEqual(first.returncode, 0, first.stderr.decode())
        self.assertEqual(run("init", root, "-o", "-").stdout, first.stdout)
        inside = os.path.join(root, "setup.ini")
        for _ in range(2):  # the second run finds the first one's script
            r = run("init", root, "-o", inside)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertEqual(r.stdout, b"")
            with open(inside, "rb") as f:
                self.assertEqual(f.read(), first.stdout)
        self.assertIn("'setup.ini' is the script being written", r.stderr.decode())
        self.assertEqual(sorted(os.listdir(root)), ["a.txt", "b", "setup.ini"])  # no temporary left

    def test_a_path_too_long_for_windows_is_kept_and_said(self):
        root = os.path.join(self.tmp, "app")
        deep = "d" * 200 + "/" + "f" * 60 + ".txt"
        make_tree(root, {deep: b"x", "short.txt": b"y"})
        r = run("init", root)
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 0, err)
        self.assertIn("note: '%s' makes a path of 272 characters in 'c:\\app\\'" % deep, err)
        self.assertEqual(len(file_lines(script_lines(r.stdout))), 2)

    def test_usage_and_folder_errors(self):
        make_tree(os.path.join(self.tmp, "app"), {"a.txt": b"a"})
        app = os.path.join(self.tmp, "app")
        cases = [
            ([], "usage: mkinstall init"),
            ([app, "more"], "usage: mkinstall init"),
            ([app, "--bogus"], "usage: mkinstall init"),
            ([app, "--dst"], "usage: mkinstall init"),
            ([os.path.join(self.tmp, "gone")], "No such file"),
            ([os.path.join(app, "a.txt")], "is not a folder"),
            ([app, "--name", b"bad\xff"], "not UTF-8"),
            ([app, "--dst", b"c:\\bad\xff\\"], "not UTF-8"),
            ([app, "--name", "a\rb", "--dst", "c:\\a\\"], "control character"),
            ([app, "--name", "CON"], "give --dst"),
            ([app, "--name", "a|b"], "give --dst"),
            ([app, "--dst", "app\\"], "no full Windows path"),
            ([app, "--dst", "c:\\a?\\"], "'?'"),
            ([app, "--method", "zip"], "usage: mkinstall init"),
            ([app, "--method"], "usage: mkinstall init"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                out = os.path.join(self.tmp, "never.ini")
                r = run("init", "-o", out, *args)
                self.assertEqual(r.returncode, 2, r.stderr.decode())
                self.assertIn(words, r.stderr.decode())
                self.assertFalse(os.path.exists(out))


# A folder as people have them: nested sub-folders, Cyrillic names, names
# that make one resource name, files that shrink and that do not, and the
# names the script or Windows cannot carry.
KEPT = {
    "prog.exe": bytes(range(256)) * 3,
    "README.TXT": TEXT,
    "noise.bin": NOISE,
    "empty.txt": b"",
    "a-b.txt": b"dash",
    "a_b.txt": b"underscore",
    "rules": b"not the script",
    "digests": b"not the table",
    "eof": b"a file named like the end",
    "lib/plugins/one.dll": NOISE[:1000],
    "lib/plugins/two.cfg": TEXT[:500],
    "lib/#hash.txt": b"a comment only at the top",
    "lib/!bang.txt": b"a header only at the top",
    "lib/ leading.txt": b"trimmed only at the top",
    "DOCS/Guide.txt": b"guide",
    "папка/вложенная/Файл.txt": "Привет".encode("cp1251"),
    "Ёлка.txt": b"tree",
    "日本.txt": "日本語のテキスト".encode("utf-8"),
    "café ÀÉÎ.txt": b"Western European",
    "Données/Été.txt": b"summer",
    "Файл.txt": b"upper",
    "CONSOLE.txt": b"not a device",
}
# Made as, reported as (escaped; a stray byte as the character of its
# value; a folder once, with a slash), and why. Of two names Windows sees
# as one, the later in byte order is refused.
REFUSED = [
    (b"bad\xff.txt", "bad\xff.txt", "not UTF-8"),
    ("a|b.txt", "a|b.txt", "'|'"),
    ("q?.txt", "q?.txt", "'?'"),
    ("ctl\x01.txt", "ctl\\x01.txt", "control character"),
    ("CON.txt", "CON.txt", "device name"),
    ("lib/lpt1", "lib/lpt1", "device name"),
    ("aux .log", "aux .log", "device name"),
    ("readme.txt", "readme.txt", "Windows sees it as one with 'README.TXT'"),
    ("файл.txt", "файл.txt", "Windows sees it as one with 'Файл.txt'"),
    ("#notes.txt", "#notes.txt", "comment"),
    ("!bang.txt", "!bang.txt", "ends the script's list"),
    (" lead.txt", " lead.txt", "leading blank"),
    ("dot.", "dot.", "trailing dot or blank"),
    ("blank ", "blank ", "trailing dot or blank"),
    ("!dir/inner.txt", "!dir/", "ends the script's list"),
    ("Docs/other.txt", "Docs/", "Windows sees it as one with 'DOCS'"),
]
# What is no regular file, made in place by the test.
NOT_FILES = [
    ("link.txt", "link.txt", "symbolic link"),
    ("linkdir", "linkdir", "symbolic link"),
    ("pipe", "pipe", "not a regular file"),
]


def installed(path):
    """Where the installer puts a file: sub-folder names in lower case,
    the file's own name as it is."""
    *folders, name = path.split("/")
    return os.path.join(*[f.lower() for f in folders], name)


class WholeFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="init-")
        cls.src = os.path.join(cls.tmp, "src")
        make_tree(cls.src, KEPT)
        make_tree(cls.src, {made: b"refused" for made, _, _ in REFUSED})
        make_tree(cls.src, {"empty": None})
        os.symlink("README.TXT", os.path.join(cls.src, "link.txt"))
        os.symlink("lib", os.path.join(cls.src, "linkdir"))
        os.mkfifo(os.path.join(cls.src, "pipe"))
        cls.script = os.path.join(cls.tmp, "setup.ini")
        cls.r = run("init", cls.src, "-o", cls.script)
        cls.err = cls.r.stderr.decode()
        with open(cls.script, "rb") as f:
            cls.lines = script_lines(f.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_each_refused_name_is_reported_once_and_left_out(self):
        self.assertEqual(self.r.returncode, 1, self.err)
        for _, reported, why in REFUSED + NOT_FILES:
            with self.subTest(name=reported):
                head = "mkinstall init: left out '%s'%s: " % (
                    reported, " and all it holds" if reported.endswith("/") else "")
                said = [l for l in self.err.splitlines() if l.startswith(head)]
                self.assertEqual(len(said), 1, self.err)
                self.assertIn(why, said[0])
        left_out = len(REFUSED) + len(NOT_FILES)
        self.assertEqual(self.err.count("left out '"), left_out)
        self.assertEqual(summary(self.err),
                         [(str(len(KEPT)), "3", "0", "shortcut to prog.exe", str(left_out))])
        self.assertNotIn("\x01", self.err)
        self.assertIn("note: 'empty/' is an empty folder", self.err)
        self.assertIn("note: 'DOCS/' installs as 'docs'", self.err)
        self.assertIn("note: 'Données/' installs as 'données'", self.err)

    def test_utf8_with_its_mark_where_cp1251_lacks_a_name(self):
        with open(self.script, "rb") as f:
            self.assertTrue(f.read().startswith(MARK))
        self.assertIn("日本.txt | r:TXT", self.lines)
        self.assertIn("Données\\Été.txt | \\données\\ | r:DONN_ES_T_TXT", self.lines)

    def test_one_line_per_kept_file_in_byte_order(self):
        sources = [l.split(" | ")[0] for l in file_lines(self.lines)]
        want = sorted(KEPT, key=lambda p: p.encode())
        self.assertEqual(sources, [p.replace("/", "\\") for p in want])

    def test_packed_only_where_it_shrinks(self):
        packed = {src: m for src, m in methods(self.lines).items() if m != "raw"}
        self.assertEqual(packed, {"README.TXT": "lzma", "lib\\plugins\\two.cfg": "lzma",
                                  "prog.exe": "lzma"})

    def test_resource_names_are_unique_and_the_packagers_own(self):
        names = {l.split(" | ")[0]: re.search(r"\| r:(\S+)", l).group(1)
                 for l in file_lines(self.lines)}
        self.assertEqual(len(set(names.values())), len(names))
        for n in names.values():
            self.assertRegex(n, r"^[A-Z0-9_]+$")
        self.assertEqual([names["a-b.txt"], names["a_b.txt"]], ["A_B_TXT", "A_B_TXT_2"])
        self.assertEqual([names["rules"], names["digests"]], ["RULES_2", "DIGESTS_2"])
        self.assertEqual(names["папка\\вложенная\\Файл.txt"], "PAPKA_VLOZHENNAYA_FAYL_TXT")

    def test_check_finds_nothing(self):
        r = run("check", self.script, "--src", self.src, "--werror")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(r.stderr, b"")

    def test_build_and_extract_give_the_folder_back(self):
        exe = os.path.join(self.tmp, "setup.exe")
        r = run("build", self.script, "--src", self.src, "-o", exe, "--stub", STUB32)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        dest = os.path.join(self.tmp, "installed")
        r = run("extract", exe, dest)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(read_tree(dest), {installed(p): data for p, data in KEPT.items()})


if __name__ == "__main__":
    unittest.main(verbosity=2)
