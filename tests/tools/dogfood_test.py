"""The shipped installer's store made again by `mkinstall build`: from the
project's installer as stub, the shipped script and the stand-in payloads,
the build must give the very resources the project's own build gave it,
and list/extract must give back every file.

usage: dogfood_test.py MKINSTALL INSTALL.EXE SCRIPT RAW_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_resources import resources_of  # noqa: E402

MKINSTALL, INSTALLER, SCRIPT, RAW = sys.argv[1:5]
del sys.argv[1:5]


def resources(path):
    return resources_of(pefile.PE(path))


class Dogfood(unittest.TestCase):
    def test_build_gives_the_shipped_store(self):
        tmp = tempfile.mkdtemp(prefix="dogfood-")
        self.addCleanup(shutil.rmtree, tmp)
        pages = subprocess.run([MKINSTALL, "show", "--json", SCRIPT], check=True,
                               capture_output=True).stdout.decode().splitlines()
        files = json.loads(pages[-1])["files"]
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        for f in files:
            os.symlink(os.path.join(RAW, f["res"]), os.path.join(src, f["src"]))
        out = os.path.join(tmp, "install.exe")
        # Dated as the project's build dates the stand-ins it makes afresh.
        r = subprocess.run([MKINSTALL, "build", SCRIPT, "--src", src, "-o", out,
                            "--stub", INSTALLER], capture_output=True,
                           env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
        self.assertEqual(r.returncode, 0, r.stderr.decode())

        shipped, rebuilt = resources(INSTALLER), resources(out)
        self.assertEqual(sorted(rebuilt), sorted(shipped))
        for key, data in shipped.items():
            self.assertEqual(rebuilt[key], data, key)
        self.assertTrue(pefile.PE(out).verify_checksum())

        dest = os.path.join(tmp, "dest")
        r = subprocess.run([MKINSTALL, "extract", out, dest], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(len(files), 24)
        for f in files:
            with open(os.path.join(dest, f["dst"].replace("\\", "/").lstrip("/")), "rb") as a, \
                    open(os.path.join(RAW, f["res"]), "rb") as b:
                self.assertEqual(a.read(), b.read(), f["dst"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
