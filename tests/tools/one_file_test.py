"""mkinstall as people get it: the Debian package made by tools/make-deb,
installed with dpkg into a scratch root, run there with a bare environment
and nothing of the build tree beside it: `init` writes the script for a
folder, `check` finds nothing, `build` makes an installer from the stub
inside the tool (and an uninstaller from the other stub inside it, when
the script asks for one), and that installer, run unattended under Wine, installs
the folder byte for byte.

Arguments: the one-file mkinstall. Environment: the WIZ_* of the wizard's
session helper.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["WIZ_SOURCE"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "wizard"))
from wizard_session import Session, read_tree, winpath  # noqa: E402

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("PACK_TOOL", "")

# What a user's program folder looks like: a program at the top, libraries
# and data below it, names in Russian, text that packs and bytes that do not.
MYAPP = {
    "myapp.exe": b"MZ" + bytes((i * 7 + 3) % 256 for i in range(40000)),
    "readme.txt": "Прочтите меня.\r\n".encode("utf-8") * 200,
    "lib/core.dll": bytes((i * i + 11) % 251 for i in range(70000)),
    "lib/plugins/extra.dll": os.urandom(5000),
    "данные/настройки.ini": "[main]\r\nязык=ru\r\n".encode("cp1251"),
    "data/empty.bin": b"",
}


class OneFile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="mkinstall-deb-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def run_tool(self, root, *args, cwd):
        # A bare environment: no PATH into the build tree, no variables.
        r = subprocess.run([os.path.join(root, "usr/bin/mkinstall"), *args], cwd=cwd,
                           env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}, capture_output=True)
        return r

    def test_package_installs_and_builds_an_installer_of_a_folder(self):
        deb = subprocess.run(["bash", os.path.join(SOURCE, "tools/make-deb"), TOOL,
                              os.path.join(self.tmp, "dist")],
                             check=True, capture_output=True).stdout.decode().strip()
        info = subprocess.run(["dpkg-deb", "--field", deb, "Package", "Depends", "Architecture"],
                              check=True, capture_output=True).stdout.decode()
        self.assertIn("Package: mkinstall", info)
        self.assertRegex(info, r"Depends: libc6 \(>= 2\.\d+\)")
        contents = subprocess.run(["dpkg-deb", "--contents", deb], check=True,
                                  capture_output=True).stdout.decode()
        self.assertIn("./usr/bin/mkinstall", contents)
        self.assertNotIn("install-stub", contents, "the stub must ride inside the tool")

        # Installed by dpkg itself, into a root of its own.
        root = os.path.join(self.tmp, "root")
        admin = os.path.join(root, "var/lib/dpkg")
        os.makedirs(os.path.join(admin, "info"))
        os.makedirs(os.path.join(admin, "updates"))
        open(os.path.join(admin, "status"), "w").close()
        r = subprocess.run(["dpkg", "--root=" + root, "--force-depends", "--force-script-chrootless",
                            "-i", deb], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(os.path.join(admin, "status")) as f:
            self.assertRegex(f.read(), r"Package: mkinstall\nStatus: install ok installed")

        work = os.path.join(self.tmp, "work")
        myapp = os.path.join(work, "myapp")
        for rel, data in MYAPP.items():
            path = os.path.join(myapp, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        dest = os.path.join(self.tmp, "dest")

        r = self.run_tool(root, "init", "myapp/", "-o", "setup.ini", "--dst", winpath(dest) + "\\",
                          cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        r = self.run_tool(root, "check", "setup.ini", "--src", "myapp", cwd=work)
        self.assertEqual((r.returncode, r.stderr), (0, b""), r.stderr.decode())
        r = self.run_tool(root, "build", "setup.ini", "--src", "myapp", "-o", "setup.exe", cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        r = self.run_tool(root, "list", "--verify", "setup.exe", cwd=work)
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
        # The uninstaller's stub rides inside too.
        with open(os.path.join(work, "setup.ini"), "rb") as f:
            text = f.read()
        with open(os.path.join(work, "product.ini"), "wb") as f:
            f.write(text.replace(b"<product>\r\n", b"<product>\r\n!uninstall\r\ny\r\n", 1))
        r = self.run_tool(root, "build", "product.ini", "--src", "myapp", "-o", "product.exe",
                          cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn(b"UNINSTALL.EXE", r.stdout)
        self.assertIn(b"uninstaller stub: (carried inside mkinstall)", r.stdout)
        # --stub still wins over the stub inside.
        r = self.run_tool(root, "build", "setup.ini", "--src", "myapp", "-o", "other.exe",
                          "--stub", "no-such-stub.exe", cwd=work)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(b"no-such-stub.exe", r.stderr)
        # Where no /proc is mounted (a bare chroot or container), the tool
        # finds itself by the name it was started by, and builds the same
        # bytes. Hiding /proc needs a mount namespace; without one, skipped.
        r = subprocess.run(["unshare", "--mount", "sh", "-c",
                            'mount -t tmpfs none /proc || exit 99; exec "$@"', "sh",
                            os.path.join(root, "usr/bin/mkinstall"), "build", "setup.ini", "--src",
                            "myapp", "-o", "noproc.exe"],
                           cwd=work, env={"PATH": "/usr/bin:/bin"}, capture_output=True)
        if r.returncode == 99:
            print("no mount namespace here: the build without /proc is not tried")
        else:
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            with open(os.path.join(work, "setup.exe"), "rb") as a, \
                    open(os.path.join(work, "noproc.exe"), "rb") as b:
                self.assertTrue(a.read() == b.read(), "the build without /proc differs")

        with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"],
                     os.environ["WIZ_DRIVER"], work) as s:
            windows, code = s.run(os.path.join(work, "setup.exe"), "/S")
        self.assertEqual((windows, code), ([], 0))
        self.assertEqual(read_tree(dest), read_tree(myapp))


if __name__ == "__main__":
    unittest.main(verbosity=2)
