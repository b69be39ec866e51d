"""An installer whose product block asks for an uninstaller, built by
mkinstall from the real installer and run under Wine: the record and the
entry Windows lists after an install (and after a second one: still one of
each), then the uninstaller, silent and through its page, removing what was
installed and keeping the file the user changed; and without a record.

Environment: PACK_MKINSTALL (host mkinstall), PACK_STUB (the installer as
stub), PACK_UNINSTALLER_STUB (the uninstaller's stub), and the WIZ_* of the
wizard's session helper.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["WIZ_SOURCE"], "tests", "wizard"))
import wizard_session  # noqa: E402
from wizard_session import Session, winpath  # noqa: E402

MKINSTALL = os.environ["PACK_MKINSTALL"]
STUB = os.environ["PACK_STUB"]
UNINSTALLER_STUB = os.environ["PACK_UNINSTALLER_STUB"]
NAME = "Acme Заметки"
KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + NAME
FILES = {"notes.txt": b"notes\r\n" * 100, "data/base.db": b"\x00\x01records" * 500}
UNINSTALL_CAPTION = "  удаление программы"


def build(tmp):
    src = os.path.join(tmp, "src")
    for name, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    lines = ["<product>", "!name", NAME, "!version", "2.1.0", "!publisher", "Acme Ltd",
             "!uninstall", "y", "<end>",
             "<cf>", "!info", "Проверка удаления", "!dst",
             "%LOCALAPPDATA%\\Programs\\Acme Test\\", "!files", "notes.txt | R:NOTES | lzma",
             "data\\base.db | \\data\\ | R:BASE", "!ico", "y|notes.txt", "<end>"]
    script = os.path.join(tmp, "setup.ini")
    with open(script, "wb") as f:
        f.write(b"\xef\xbb\xbf" + "\r\n".join(lines).encode("utf-8") + b"\r\n")
    setup = os.path.join(tmp, "setup.exe")
    r = subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", setup, "--stub", STUB,
                        "--uninstaller-stub", UNINSTALLER_STUB], capture_output=True)
    if r.returncode != 0:
        raise AssertionError(r.stderr.decode())
    if "UNINSTALL.EXE" not in r.stdout.decode():
        raise AssertionError("build's table names no uninstaller:\n" + r.stdout.decode())
    return setup


class Uninstall(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="uninstall-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.setup = build(self.tmp)
        self.log = os.path.join(self.tmp, "run.log")

    # --- helpers ----------------------------------------------------------
    def unix(self, path):
        """A path of the prefix's C: (or Z:) as this side sees it."""
        drive, rest = path[:2].upper(), path[3:].split("\\")
        if drive == "Z:":
            return "/" + "/".join(rest)
        self.assertEqual(drive, "C:", path)
        return self.s.drive_c(*rest)

    def install(self):
        if os.path.exists(self.log):
            os.remove(self.log)
        _w, code = self.s.run(self.setup, "/S /LOG=" + winpath(self.log))
        self.assertEqual(code, 0, self.read_log())
        folder = [l for l in self.read_log().splitlines() if "page destination: " in l][-1]
        return folder.split("page destination: ", 1)[1].rstrip("\\")

    def read_log(self):
        with open(self.log, encoding="utf-8") as f:
            return f.read()

    def record(self, folder):
        with open(os.path.join(self.unix(folder), "uninstall.dat"), "rb") as f:
            return f.read().decode("utf-8").split("\r\n")

    def registry(self):
        """{value name: data} of the product's entry; None when it is not there.
        reg writes in the console's code page: 866 in the Russian prefix."""
        r = subprocess.run(self.s.wine_command("reg", "query", KEY), env=self.s.env(),
                           capture_output=True, cwd=self.tmp)
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.decode("cp866", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
        return values

    def clean(self):
        """The prefix is shared: no install of an earlier run is left."""
        subprocess.run(self.s.wine_command("reg", "delete", KEY, "/f"), env=self.s.env(),
                       capture_output=True, cwd=self.tmp)
        import glob
        for path in glob.glob(self.s.drive_c("users", "*", "AppData", "Local", "Programs",
                                             "Acme Test")):
            shutil.rmtree(path, True)
        for path in glob.glob(self.s.drive_c("users", "*", "Desktop", "notes.lnk")):
            os.remove(path)

    def gone(self, path, seconds=15):
        end = time.time() + seconds
        while os.path.exists(path) and time.time() < end:
            time.sleep(0.5)
        return not os.path.exists(path)

    # --- the test ---------------------------------------------------------
    def test_install_uninstall(self):
        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], self.tmp) as self.s:
            self.clean()
            self.addCleanup(self.clean)
            folder = self.install()
            self.assertTrue(folder.lower().endswith("\\appdata\\local\\programs\\acme test"), folder)
            lines = self.record(folder)
            self.assertEqual(lines[:2], ["install record 1", "key " + NAME])
            self.assertIn("folder " + folder, lines)
            self.assertIn("folder " + folder + "\\data", lines)
            for rel, data in FILES.items():
                import zlib
                want = "file %d %08x %s\\%s" % (len(data), zlib.crc32(data), folder,
                                               rel.replace("/", "\\"))
                self.assertIn(want, lines)
            exe = folder + "\\uninstall.exe"
            self.assertTrue([l for l in lines if l.startswith("file ") and l.endswith(exe)], lines)
            links = [l[5:].split("|") for l in lines if l.startswith("link ")]
            self.assertEqual(len(links), 1, lines)
            self.assertEqual(links[0][1], folder + "\\notes.txt")
            link = self.unix(links[0][0])
            self.assertTrue(os.path.exists(link), link)
            values = self.registry()
            self.assertIsNotNone(values, "no entry " + KEY)
            self.assertEqual(values["DisplayName"], NAME)
            self.assertEqual(values["DisplayVersion"], "2.1.0")
            self.assertEqual(values["Publisher"], "Acme Ltd")
            self.assertEqual(values["InstallLocation"], folder)
            self.assertEqual(values["UninstallString"], '"%s"' % exe)
            self.assertEqual(values["QuietUninstallString"], '"%s" /S' % exe)
            self.assertEqual(values["DisplayIcon"], exe + ",0")
            self.assertEqual(values["NoModify"], "0x1")
            self.assertEqual(values["NoRepair"], "0x1")
            self.assertGreater(int(values["EstimatedSize"], 16), 0)

            # Again over it: one entry, one record, each path in it once
            # before the second install's own lines.
            self.assertEqual(self.install(), folder)
            again = self.record(folder)
            self.assertEqual(again.count("install record 1"), 1)
            self.assertEqual([l for l in again if l.startswith("key ")], ["key " + NAME])
            for rel in FILES:
                path = folder + "\\" + rel.replace("/", "\\")
                self.assertEqual(len([l for l in again if l.endswith(" " + path)]), 2, again)
            r = subprocess.run(self.s.wine_command("reg", "query", KEY.rsplit("\\", 1)[0]),
                               env=self.s.env(), capture_output=True, cwd=self.tmp)
            self.assertEqual(r.stdout.decode("cp866", "replace").count("\\" + NAME), 1)

            # The user's data changed; the silent uninstaller keeps it.
            base = os.path.join(self.unix(folder), "data", "base.db")
            with open(base, "ab") as f:
                f.write(b"a record of the user's")
            with open(base, "rb") as f:
                kept = f.read()
            saved = os.path.join(self.tmp, "uninstall.exe")
            shutil.copy(os.path.join(self.unix(folder), "uninstall.exe"), saved)
            os.remove(self.log)
            _w, code = self.s.run(self.unix(exe), "/S /LOG=" + winpath(self.log))
            log = self.read_log()
            self.assertEqual(code, 0, log)
            self.assertIn("kept %s\\data\\base.db: changed since the install" % folder, log)
            self.assertTrue(self.gone(self.unix(exe)), "the uninstaller stayed")
            self.assertEqual(sorted(os.listdir(self.unix(folder))), ["data"])
            self.assertEqual(os.listdir(os.path.dirname(base)), ["base.db"])
            with open(base, "rb") as f:
                self.assertEqual(f.read(), kept)
            self.assertFalse(os.path.exists(link), "the link stayed")
            self.assertIsNone(self.registry(), "the entry stayed")
            shutil.rmtree(self.unix(folder))

            # Through its page, with nothing changed: everything goes,
            # the folders it made too.
            folder = self.install()
            wizard_session.CAPTION = UNINSTALL_CAPTION
            try:
                p = self.s.run_watched(self.unix(exe))
                self.s.wait_window()
                form = self.s.form()
                self.assertEqual(form.caption, UNINSTALL_CAPTION)
                # Where it runs from: the driver starts it by its Z: path.
                self.assertIn(winpath(self.unix(folder)), form["Message"].text)
                self.assertEqual(form["Next"].text, "удалить")
                self.s.click("Next")
                form = self.s.wait_for(lambda f: not f["Next"].visible, 60, "the closing page")
                self.assertEqual(form["Message"].text, "Удаление завершено")
                self.s.click("Cancel")
                self.s.wait_gone()
            finally:
                wizard_session.CAPTION = "  установка программы"
            _w, code = self.s.watched_result(p)
            self.assertEqual(code, 0)
            self.assertTrue(self.gone(self.unix(folder)), "the folder stayed")
            self.assertIsNone(self.registry(), "the entry stayed")

            # No record, or a damaged one: nothing is done, and the code says so.
            for record in (None, b"install record 1\r\nfile x\r\n"):
                if record is not None:
                    with open(os.path.join(self.tmp, "uninstall.dat"), "wb") as f:
                        f.write(record)
                os.remove(self.log) if os.path.exists(self.log) else None
                _w, code = self.s.run(saved, "/S /LOG=" + winpath(self.log))
                self.assertEqual(code, 3, record)
                self.assertIn("нет записи об установке или она повреждена", self.read_log())
                self.assertTrue(os.path.exists(saved))


if __name__ == "__main__":
    unittest.main()
