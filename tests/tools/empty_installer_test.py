"""The fixed cost of an installer: mkinstall build of a script with one
tiny file, from the stub this build made, must stay within 256 KB. Prints
what the bytes are spent on: the stub's sections by where their input
came from (the linker's map) and its resources by kind. The uninstaller
has a stub of its own: none of its code may be linked into the
installer's.

Arguments: the host's mkinstall, the stub, the stub's link map.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

LIMIT = 256 * 1024

MKINSTALL, STUB, MAP = sys.argv[1:4] if len(sys.argv) >= 4 else ("", "", "")
del sys.argv[1:4]


def part_of(path):
    """Which part of the program an input file of the link is."""
    name = os.path.basename(path.split("(")[0])
    if "libstdc++" in name or "libsupc++" in name:
        return "libstdc++"
    if name in ("libgcc.a", "libgcc_eh.a"):
        return "libgcc (unwinder, helpers)"
    if "pthread" in name:
        return "winpthreads"
    if name.startswith(("crt", "libmingw", "libmsvcrt", "libmoldname")) or name in ("tlssup.o",):
        return "CRT"
    if name.endswith(".a") and "/mingw32/lib/" in path.replace("\\", "/") or name.startswith("lib") and \
            path.startswith("/usr/"):
        return "import tables"
    return "code (ours)"


def sections_by_part(map_path, part=part_of):
    """{part: bytes} of the loaded input sections, from an ld map: code,
    read-only data, data and unwind tables (.eh_frame) alike; `part` names
    the part of an input file's path."""
    parts = {}
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = text[text.find("Linker script and memory map"):]
    out = None
    pending = None
    for line in text.splitlines():
        m = re.match(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
        if m:
            out = m.group(1)
            continue
        if re.match(r"^\S", line):
            out = None if not line.startswith(".") else line.split()[0]
            continue
        # Resources are counted by kind from the image itself.
        if out in (None, ".bss", ".rsrc", ".gnu_debuglink") or out.startswith((".debug", ".stab")):
            continue
        fields = line.split()
        if len(fields) == 1 and fields[0].startswith("."):
            pending = fields[0]
            continue
        if pending is not None and len(fields) == 3 and fields[0].startswith("0x"):
            fields = [pending] + fields
        pending = None
        if len(fields) == 4 and fields[0].startswith(".") and fields[1].startswith("0x") and \
                fields[2].startswith("0x"):
            if "COMMON" in fields[0] or fields[0].startswith(".bss"):
                continue
            size = int(fields[2], 16)
            if size:
                key = part(fields[3])
                parts[key] = parts.get(key, 0) + size
    return parts


def resources_by_kind(exe):
    """{kind: bytes} of the resource section's data, and the directories'
    own bytes under "resource directories"."""
    import pefile
    pe = pefile.PE(exe)
    kinds = {}
    total = 0
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        tname = str(rtype.name) if rtype.name is not None else rtype.id
        for entry in rtype.directory.entries:
            ename = str(entry.name) if entry.name is not None else entry.id
            for lang in entry.directory.entries:
                size = lang.data.struct.Size
                total += size
                if ename == "SIDEPICTURE":
                    kind = "artwork (side picture)"
                elif tname in (3, 14):
                    kind = "icon"
                elif tname == 24:
                    kind = "manifest"
                else:
                    kind = "other resources (script, payload, digests)"
                kinds[kind] = kinds.get(kind, 0) + size
    rsrc = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".rsrc")
    kinds["resource directories, padding"] = rsrc.SizeOfRawData - total
    return kinds


class EmptyInstaller(unittest.TestCase):
    def test_one_tiny_file_within_256_kb(self):
        tmp = tempfile.mkdtemp(prefix="empty-installer-")
        self.addCleanup(shutil.rmtree, tmp, True)
        src = os.path.join(tmp, "app")
        os.makedirs(src)
        with open(os.path.join(src, "readme.txt"), "wb") as f:
            f.write(b"hello\r\n")
        script = os.path.join(tmp, "setup.ini")
        exe = os.path.join(tmp, "setup.exe")
        subprocess.run([MKINSTALL, "init", src, "-o", script], check=True, capture_output=True)
        subprocess.run([MKINSTALL, "build", script, "--src", src, "-o", exe, "--stub", STUB],
                       check=True, capture_output=True)
        size = os.path.getsize(exe)
        parts = sections_by_part(MAP)
        resources = resources_by_kind(exe)
        rows = sorted(parts.items(), key=lambda kv: -kv[1]) + sorted(resources.items(), key=lambda kv: -kv[1])
        rows.append(("headers, relocations, alignment", size - sum(v for _k, v in rows)))
        rows.append(("total", size))
        width = max(len(k) for k, _v in rows)
        print("the installer of one tiny file, by part:")
        for k, v in rows:
            print("  %-*s %8d" % (width, k, v))
        self.assertLessEqual(size, LIMIT, "have %d bytes, want at most %d" % (size, LIMIT))

    def test_no_uninstaller_code_in_the_installer(self):
        objects = sections_by_part(MAP, lambda path: os.path.basename(path.rstrip(")").split("(")[-1]))
        self.assertEqual({k: v for k, v in objects.items() if k.startswith("uninstall")}, {},
                         "the installer stub links the uninstaller's code (bytes by object)")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
