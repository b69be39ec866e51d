"""An installer made by `mkinstall build` from a script and a folder written
here, signed with a throw-away certificate, run under Wine through the
wizard's driver: it must install exactly those files.

Environment: PACK_MKINSTALL (host mkinstall), PACK_STUB (an installer whose
store the build replaces), and the WIZ_* of the wizard's session helper.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["WIZ_SOURCE"], "tests", "wizard"))
from wizard_session import Session, cp, winpath  # noqa: E402

MKINSTALL = os.environ["PACK_MKINSTALL"]
STUB = os.environ["PACK_STUB"]

FILES = {
    "notes.txt": b"Packed by mkinstall, installed by the wizard.\r\n" * 300,
    "art/logo.bin": bytes(range(256)) * 16,
    "lib/tool.dll": bytes((i * 31 + i // 7) % 256 for i in range(30000)),
}
# Where each lands under the destination folder.
INSTALLED = {"notes.txt": "notes.txt", "pics/logo.bin": "art/logo.bin",
             "lib/tool.dll": "lib/tool.dll"}


class BuiltInstaller(unittest.TestCase):
    def test_installs_exactly_the_files(self):
        tmp = tempfile.mkdtemp(prefix="pack-e2e-")
        self.addCleanup(shutil.rmtree, tmp, True)
        src = os.path.join(tmp, "src")
        for name, data in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        dest = os.path.join(tmp, "dest")
        lines = ["<cf>", "!info", "Проверка сборщика", "!dst", winpath(dest) + "\\", "!files",
                 "notes.txt | R:NOTES | lzw", "art\\logo.bin | \\pics\\ | R:LOGO",
                 "\\lib\\tool.dll | \\lib\\ | lzw | r:tool_dll", "!ico", "n|notes.txt", "<end>"]
        script = os.path.join(tmp, "setup.ini")
        with open(script, "wb") as f:
            f.write("\r\n".join(lines).encode("cp1251") + b"\r\n")
        built = os.path.join(tmp, "built.exe")
        r = subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", built, "--stub", STUB],
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())

        key, cert = os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=packager test"],
                       check=True, capture_output=True)
        setup = os.path.join(tmp, "setup.exe")
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", built,
                        "-out", setup], check=True, capture_output=True)

        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], tmp) as s:
            s.start(setup)
            s.wait_window()
            form = s.form()
            self.assertEqual(form["EditDST"].text, cp(winpath(dest) + "\\"))
            s.click("Next")
            form = s.wait_for(lambda f: not f["Next"].visible, 120, "the closing page")
            self.assertEqual(form["Mess"].text, cp("Установка завершена"))
            s.click("Cancel")
            s.wait_gone()

        have = {}
        for root, _, names in os.walk(dest):
            for n in names:
                path = os.path.join(root, n)
                with open(path, "rb") as f:
                    have[os.path.relpath(path, dest)] = f.read()
        want = {rel: FILES[name] for rel, name in INSTALLED.items()}
        self.assertEqual(sorted(have), sorted(want))
        for rel, data in want.items():
            self.assertEqual(have[rel], data, rel)


if __name__ == "__main__":
    unittest.main(verbosity=2)
