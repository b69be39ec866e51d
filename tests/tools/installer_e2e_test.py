"""An installer made by `mkinstall build` from a script and a folder written
here, signed with a throw-away certificate, run under Wine through the
wizard's driver: it must install exactly those files, each with the date
its source file had, both where there was none and over the files of an
earlier install; `mkinstall extract` gives the same dates.

Environment: PACK_MKINSTALL (host mkinstall), PACK_STUB (an installer whose
store the build replaces), and the WIZ_* of the wizard's session helper.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["WIZ_SOURCE"], "tests", "wizard"))
from wizard_session import Session, read_tree, winpath  # noqa: E402

MKINSTALL = os.environ["PACK_MKINSTALL"]
STUB = os.environ["PACK_STUB"]


def program(size):
    """A 32-bit PE image in its headers whose code calls 40 functions from
    everywhere, between other instructions: CALL targets are relative, so
    only the x86 filter makes them repeat."""
    rng = random.Random(86)
    image = bytearray(size)
    image[0:2] = b"MZ"
    image[0x3C] = 0x80
    image[0x80:0x84] = b"PE\0\0"
    at = 0x400
    while at < size - 16:
        for _ in range(rng.randrange(4)):
            image[at:at + 3] = rng.choice((b"\x8b\x45\x08", b"\x89\xc1\x90", b"\x83\xc4\x04"))
            at += 3
        target = 0x1000 + rng.randrange(40) * 0x30
        image[at] = 0xE8
        image[at + 1:at + 5] = ((target - (at + 5)) % 2**32).to_bytes(4, "little")
        at += 5
    return bytes(image)


FILES = {
    "notes.txt": b"Packed by mkinstall, installed by the wizard.\r\n" * 300,
    "art/logo.bin": bytes(range(256)) * 16,
    "lib/tool.dll": bytes((i * 31 + i // 7) % 256 for i in range(30000)),
    "bin/prog.exe": program(60000),
    "readme.txt": "Установка и удаление программы.\r\n".encode("cp1251") * 500,
}
# Where each lands under the destination folder.
INSTALLED = {"notes.txt": "notes.txt", "pics/logo.bin": "art/logo.bin",
             "lib/tool.dll": "lib/tool.dll", "bin/prog.exe": "bin/prog.exe",
             "readme.txt": "readme.txt"}
# Each source file's date, seconds since 1970 (UTC).
DATES = {"notes.txt": 1234567890, "art/logo.bin": 951825600, "lib/tool.dll": 1700000001,
         "bin/prog.exe": 1500000000, "readme.txt": 1600000000}


def write_sources(tmp):
    """FILES with their DATES in the folder src under `tmp`; returns it."""
    src = os.path.join(tmp, "src")
    for name, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
        os.utime(os.path.join(src, name), (DATES[name], DATES[name]))
    return src


def build(tmp, dest):
    """An installer of FILES for `dest`, from a script and folder written in
    `tmp`; returns its path."""
    src = write_sources(tmp)
    lines = ["<cf>", "!info", "Проверка сборщика", "!dst", winpath(dest) + "\\", "!files",
             "notes.txt | R:NOTES | lzw", "art\\logo.bin | \\pics\\ | R:LOGO",
             "\\lib\\tool.dll | \\lib\\ | lzw | r:tool_dll",
             "bin\\prog.exe | \\bin\\ | R:PROG | lzma", "readme.txt | LZMA | r:readme",
             "!ico", "n|notes.txt", "<end>"]
    script = os.path.join(tmp, "setup.ini")
    with open(script, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1251") + b"\r\n")
    built = os.path.join(tmp, "built.exe")
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    r = subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", built, "--stub", STUB],
                       capture_output=True, env=env)
    if r.returncode != 0:
        raise AssertionError(r.stderr.decode())
    table = r.stdout.decode()
    for resource, method in (("PROG", "lzma+x86"), ("README", "lzma"), ("NOTES", "lzw")):
        if not re.search(r"\s%s\s+%s\s" % (resource, re.escape(method)), table):
            raise AssertionError("%s is not stored with %s:\n%s" % (resource, method, table))
    return built


def with_flipped_byte(built, resource, out):
    """A copy of the installer with one byte in the middle of a payload's
    stored bytes changed, as a bad download would."""
    import pefile
    pe = pefile.PE(built)
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if str(t.name) != "RT_RCDATA":
            continue
        for n in t.directory.entries:
            if str(n.name) == resource:
                d = n.directory.entries[0].data.struct
                at = pe.get_offset_from_rva(d.OffsetToData) + d.Size // 2
                pe.close()
                with open(built, "rb") as f:
                    data = bytearray(f.read())
                data[at] ^= 0x10
                with open(out, "wb") as f:
                    f.write(data)
                return out
    raise AssertionError("no payload %s in %s" % (resource, built))


def with_store_edit(built, out, edit):
    """A copy of the installer with its store's directory edited by
    `edit(pe, data, names)`, names being {resource: its name entry}."""
    import pefile
    pe = pefile.PE(built)
    with open(built, "rb") as f:
        data = bytearray(f.read())
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if str(t.name) == "RT_RCDATA":
            edit(pe, data, {str(n.name): n for n in t.directory.entries})
    pe.close()
    with open(out, "wb") as f:
        f.write(data)
    return out


def in_language(resource, language):
    """The payload's one language entry says `language`."""
    def edit(pe, data, names):
        entry = names[resource].directory.entries[0].struct.get_file_offset()
        data[entry:entry + 4] = language.to_bytes(4, "little")
    return edit


def named_as(resource, other, language):
    """The payload takes the name of `other` and `language`: one name, two
    languages, as a second store would give it. (Two directories of one
    name: the system lists the first one's languages for both, so which
    two languages it tells depends on the system.)"""
    def edit(pe, data, names):
        at = names[resource].struct.get_file_offset()
        data[at:at + 4] = names[other].struct.Name.to_bytes(4, "little")
        in_language(resource, language)(pe, data, names)
    return edit


class BuiltInstaller(unittest.TestCase):
    def test_installs_exactly_the_files(self):
        tmp = tempfile.mkdtemp(prefix="pack-e2e-")
        self.addCleanup(shutil.rmtree, tmp, True)
        dest = os.path.join(tmp, "dest")
        built = build(tmp, dest)

        key, cert = os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=packager test"],
                       check=True, capture_output=True)
        setup = os.path.join(tmp, "setup.exe")
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", built,
                        "-out", setup], check=True, capture_output=True)

        want = {rel: FILES[name] for rel, name in INSTALLED.items()}
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            s.start(setup)
            s.wait_window()
            form = s.form()
            self.assertEqual(form["FolderEdit"].text, winpath(dest) + "\\")
            s.click("Next")
            form = s.wait_for(lambda f: not f["Next"].visible, 120, "the closing page")
            self.assertEqual(form["Message"].text, "Установка завершена")
            s.click("Cancel")
            s.wait_gone()
            self.assert_installed(dest, want, "a fresh install")

            # Over files of another date and size: each is replaced whole
            # and dated as recorded, and no temporary file stays.
            for rel in want:
                with open(os.path.join(dest, rel), "wb") as f:
                    f.write(b"an older version\r\n" * 5000)
                os.utime(os.path.join(dest, rel), (1000000000, 1000000000))
            _windows, code = s.run(setup, "/S")
            self.assertEqual(code, 0)
            self.assert_installed(dest, want, "an install over an earlier one")

        extracted = os.path.join(tmp, "extracted")
        r = subprocess.run([MKINSTALL, "extract", setup, extracted], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assert_installed(extracted, want, "mkinstall extract")

    def assert_installed(self, root, want, how):
        have = read_tree(root)
        self.assertEqual(sorted(have), sorted(want), how)
        for rel, data in want.items():
            self.assertEqual(have[rel], data, "%s: %s" % (how, rel))
            mtime = os.stat(os.path.join(root, rel)).st_mtime
            self.assertEqual(mtime, DATES[INSTALLED[rel]], "%s: %s: have date %s, want %s" % (
                how, rel, mtime, DATES[INSTALLED[rel]]))


class SolidBlock(unittest.TestCase):
    """Every file in one solid block (build --solid), installed silently:
    each member split off exactly, in its folder, with its date."""

    def test_installs_the_block_silently(self):
        tmp = tempfile.mkdtemp(prefix="pack-solid-")
        self.addCleanup(shutil.rmtree, tmp, True)
        dest = os.path.join(tmp, "dest")
        src = write_sources(tmp)
        lines = ["<cf>", "!dst", winpath(dest) + "\\", "!files",
                 "notes.txt | R:SOLID | lzma", "art\\logo.bin | \\pics\\ | R:SOLID | lzma",
                 "\\lib\\tool.dll | \\lib\\ | lzma | r:solid",
                 "bin\\prog.exe | \\bin\\ | R:SOLID | lzma", "readme.txt | LZMA | r:solid", "<end>"]
        script = os.path.join(tmp, "setup.ini")
        with open(script, "wb") as f:
            f.write("\r\n".join(lines).encode("cp1251") + b"\r\n")
        setup = os.path.join(tmp, "setup.exe")
        r = subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", setup, "--stub", STUB,
                            "--solid"], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("lzma solid", r.stdout.decode())
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            _windows, code = s.run(setup, "/S")
        self.assertEqual(code, 0)
        BuiltInstaller.assert_installed(self, dest, {rel: FILES[name] for rel, name in INSTALLED.items()},
                                        "a solid block")


class DamagedPayload(unittest.TestCase):
    """A flipped byte in a plain, an LZW and an LZMA payload: the file is refused
    before it is written, with the old one left whole, whether a person
    runs the installer or a deployment tool does."""

    def test_refused_before_it_is_written(self):
        tmp = tempfile.mkdtemp(prefix="pack-damaged-")
        self.addCleanup(shutil.rmtree, tmp, True)
        dest = os.path.join(tmp, "dest")
        built = build(tmp, dest)
        refused = "контрольная сумма не совпадает"
        cases = [("plain", "LOGO", "pics/logo.bin"), ("lzw", "TOOL_DLL", "lib/tool.dll"),
                 ("lzma", "PROG", "bin/prog.exe")]
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            for kind, resource, rel in cases:
                exe = with_flipped_byte(built, resource, os.path.join(tmp, "setup-%s.exe" % kind))
                # mkinstall extract refuses the same payload the same way.
                extracted = os.path.join(tmp, "extracted-" + kind)
                r = subprocess.run([MKINSTALL, "extract", exe, extracted], capture_output=True)
                self.assertEqual(r.returncode, 1, r.stdout.decode())
                self.assertIn(resource.encode(), r.stderr)
                self.assertEqual(sorted(read_tree(extracted)), sorted(set(INSTALLED) - {rel}), kind)
                target = os.path.join(dest, rel)
                old = b"the version installed before: must stay whole\r\n" * 100
                for mode in ("interactive", "silent"):
                    with self.subTest(kind=kind, mode=mode):
                        os.makedirs(os.path.dirname(target), exist_ok=True)
                        with open(target, "wb") as f:
                            f.write(old)
                        log = os.path.join(tmp, "damaged.log")
                        if os.path.exists(log):
                            os.remove(log)
                        args = "/LOG=" + winpath(log)
                        if mode == "silent":
                            windows, code = s.run(exe, "/S " + args)
                            self.assertEqual(windows, [], "a silent install showed a window")
                        else:
                            p = s.run_watched(exe, args)
                            s.wait_window()
                            s.click("Next")
                            _title, texts, _icon, _buttons = s.message_box()
                            self.assertTrue(texts and refused in texts[0], texts)
                            self.assertIn(winpath(dest), texts[0])
                            s.message_box_ok()
                            s.click("Cancel")
                            _windows, code = s.watched_result(p)
                        self.assertEqual(code, 4)
                        with open(target, "rb") as f:
                            self.assertTrue(f.read() == old, "the old file was changed")
                        self.assertEqual([n for n in os.listdir(os.path.dirname(target))],
                                         [os.path.basename(target)], "a temporary file was left")
                        with open(log, "rb") as f:
                            text = f.read().decode("utf-8")
                        self.assertIn("error 4: ", text)
                        self.assertIn("контрольная сумма не совпадает", text)
                        self.assertIn(resource, text)


class DestinationOutsideItsFolder(unittest.TestCase):
    """A store made by hand, its script aiming a file at a folder above the
    destination (\\..\\..\\..\\windows\\), which check and build refuse to
    write: the installer refuses it too, before it makes anything, with the
    file error and its exit code."""

    def test_refused_before_anything_is_made(self):
        tmp = tempfile.mkdtemp(prefix="pack-climb-")
        self.addCleanup(shutil.rmtree, tmp, True)
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        with open(os.path.join(src, "pwn.txt"), "wb") as f:
            f.write(b"written outside the destination folder\r\n")
        dest = os.path.join(tmp, "x", "y", "dest")
        # Built with a harmless sub-path of the same length, then the bytes
        # of the stored script changed: what someone with a hex editor does.
        lines = ["<cf>", "!info", "climb", "!dst", winpath(dest) + "\\", "!files",
                 "pwn.txt | \\zz\\zz\\zz\\windows\\ | R:PWN", "<end>"]
        script = os.path.join(tmp, "setup.ini")
        with open(script, "wb") as f:
            f.write("\r\n".join(lines).encode("cp1251") + b"\r\n")
        built = os.path.join(tmp, "built.exe")
        r = subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", built, "--stub", STUB],
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(built, "rb") as f:
            data = f.read()
        harmless = b"\\zz\\zz\\zz\\windows\\"
        self.assertEqual(data.count(harmless), 1)
        setup = os.path.join(tmp, "setup.exe")
        with open(setup, "wb") as f:
            f.write(data.replace(harmless, b"\\..\\..\\..\\windows\\"))

        log = os.path.join(tmp, "climb.log")
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            windows, code = s.run(setup, "/S /LOG=" + winpath(log))
        self.assertEqual(windows, [], "a silent install showed a window")
        self.assertEqual(code, 4)
        self.assertFalse(os.path.exists(os.path.join(tmp, "windows")), "the file was written outside")
        self.assertFalse(os.path.exists(os.path.join(tmp, "x")), "a folder was made")
        with open(log, "rb") as f:
            text = f.read().decode("utf-8")
        self.assertIn("error 4: ", text)
        self.assertIn("не удалось создать файл", text)
        self.assertIn("путь ведёт за пределы папки установки", text)


class DoubtfulStore(unittest.TestCase):
    """A store that could be read two ways is refused before the script is
    read, with exit code 3 and a message box (interactive) or a log line
    (silent), and nothing is installed; mkinstall list and extract refuse
    the same file."""

    def test_refused_at_start(self):
        tmp = tempfile.mkdtemp(prefix="pack-doubtful-")
        self.addCleanup(shutil.rmtree, tmp, True)
        dest = os.path.join(tmp, "dest")
        built = build(tmp, dest)
        refused = "данные установщика неоднозначны"
        cases = [("another language", in_language("LOGO", 1033), "ресурс LOGO"),
                 ("two languages", named_as("NOTES", "LOGO", 1033), "ресурс LOGO")]
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            for kind, edit, words in cases:
                exe = with_store_edit(built, os.path.join(tmp, "setup-%s.exe" % kind.replace(" ", "-")), edit)
                for tool in ("list", "extract"):
                    args = [exe] + ([os.path.join(tmp, "x")] if tool == "extract" else [])
                    r = subprocess.run([MKINSTALL, tool, *args], capture_output=True)
                    self.assertEqual(r.returncode, 1, (kind, tool, r.stdout.decode()))
                    self.assertIn(b"can be read in more than one way", r.stderr, (kind, tool))
                    self.assertFalse(os.path.exists(os.path.join(tmp, "x")), "extract wrote")
                for mode in ("interactive", "silent"):
                    with self.subTest(kind=kind, mode=mode):
                        log = os.path.join(tmp, "doubtful.log")
                        if os.path.exists(log):
                            os.remove(log)
                        args = "/LOG=" + winpath(log)
                        if mode == "silent":
                            windows, code = s.run(exe, "/S " + args)
                            self.assertEqual(windows, [], "a silent install showed a window")
                        else:
                            p = s.run_watched(exe, args)
                            _title, texts, _icon, _buttons = s.message_box()
                            self.assertTrue(texts and refused in texts[0] and words in texts[0], texts)
                            s.message_box_ok()
                            _windows, code = s.watched_result(p)
                        self.assertEqual(code, 3)
                        with open(log, "rb") as f:
                            text = f.read().decode("utf-8")
                        self.assertIn("error 3: " + refused, text)
                        self.assertIn(words, text)
                        self.assertNotIn("page ", text, "the script was read")
                        self.assertFalse(os.path.exists(dest), "something was installed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
