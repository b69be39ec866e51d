#!/usr/bin/env python3
"""Makes the stand-in payloads of the shipped script, laid out by source
name (DIR/src, which `mkinstall build` packs into install.exe), and a
resource script of the same store for the copy benchmark, which links it
into its own executable.

  pack_payloads.py --mkinstall MKINSTALL --script RULES.ini --out DIR
                   --admin ADMIN.exe --timoran TIMORAN.exe

The payload list is what the installer itself will read: every file entry
with a resource name, as `mkinstall show --json` walks the script with the
wizard's own interpreter. Stand-ins are generated for them, those marked
lzw are packed with `mkinstall compress` (the host tool: never under Wine),
and DIR/payloads.rc names each under the type name "RT_RCDATA", language
1049, next to "RULES", which holds the script raw, and "DIGESTS"
(DIR/digests.bin), the table of each payload's CRC-32 and size as stored
and its stand-in's date (no later than SOURCE_DATE_EPOCH, when that is
set) that `mkinstall build` writes too, so the benchmark's copies are
checked and dated as an installer's are.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_standins  # noqa: E402


def payload_list(mkinstall, script, sources=None):
    out = subprocess.run([mkinstall, "show", "--json", script], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8")
    entries = {}
    if sources is None:
        sources = {}
    for line in out.splitlines():
        line = line.strip()
        if not line:
            continue
        for f in json.loads(line).get("files", []):
            if f["res"]:
                packed = f["packed"] == "y"
                if entries.get(f["res"], packed) != packed:
                    sys.exit("pack_payloads: %s is listed both packed and raw" % f["res"])
                entries[f["res"]] = packed
                sources[f["src"]] = f["res"]
    for name in entries:
        if not re.fullmatch(r"[A-Z0-9_]+", name):
            sys.exit("pack_payloads: resource name %r is not upper case letters, digits, _" % name)
        if name in ("RULES", "DIGESTS"):
            sys.exit("pack_payloads: %s is the installer's own resource" % name)
    return entries


def digest_line(name, stored, modified):
    """One line of the table of digests, as the packager writes it."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        modified = min(modified, int(epoch))
    return b"%s %08x %d %s\r\n" % (name.encode("ascii"), zlib.crc32(stored) & 0xFFFFFFFF, len(stored),
                                     time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(modified)).encode())


def rc_string(path):
    return '"%s"' % os.path.abspath(path).replace("\\", "/").replace('"', '\\"')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mkinstall", required=True)
    ap.add_argument("--script", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--admin", required=True)
    ap.add_argument("--timoran", required=True)
    ap.add_argument("--src-dir",
                    help="also lay the stand-ins out by source name here, "
                         "as `mkinstall build --src` reads them")
    args = ap.parse_args()

    sources = {}
    entries = payload_list(args.mkinstall, args.script, sources)
    raw_dir = os.path.join(args.out, "raw")
    packed_dir = os.path.join(args.out, "packed")
    os.makedirs(packed_dir, exist_ok=True)
    subprocess.run([sys.executable, make_standins.__file__, "--out", raw_dir,
                    "--admin", args.admin, "--timoran", args.timoran] + sorted(entries),
                   check=True)

    # The type is the string "RT_RCDATA", not the numeric RCDATA. windres
    # misreads a quoted type followed straight by a quoted file name (it
    # takes the next line's name for the file), so a memory flag, which
    # Win32 ignores, stands between them.
    def entry(name, path):
        return "%s \"RT_RCDATA\" DISCARDABLE %s" % (name, rc_string(path))

    lines = [
        "// Made by pack_payloads.py: the install script and its payloads.",
        "LANGUAGE 0x19, 0x01  // LANG_RUSSIAN, SUBLANG_DEFAULT: 1049",
        entry("RULES", args.script),
    ]
    # The names are ASCII (checked above), so their sorted order is the
    # byte order of the packager's table.
    digests = b""
    for name in sorted(entries):
        src = os.path.join(raw_dir, name)
        modified = int(os.stat(src).st_mtime)
        if entries[name]:
            dst = os.path.join(packed_dir, name)
            subprocess.run([args.mkinstall, "compress", src, dst], check=True)
            src = dst
        lines.append(entry(name, src))
        with open(src, "rb") as f:
            digests += digest_line(name, f.read(), modified)
    table = os.path.join(args.out, "digests.bin")
    with open(table + ".part", "wb") as f:
        f.write(digests)
    os.replace(table + ".part", table)
    lines.append(entry("DIGESTS", table))
    if args.src_dir:
        for src, name in sorted(sources.items()):
            path = os.path.join(args.src_dir, *src.replace("\\", "/").split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            # With its date, which `mkinstall build` records from there.
            shutil.copy2(os.path.join(raw_dir, name), path)
    rc = os.path.join(args.out, "payloads.rc")
    with open(rc + ".part", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(rc + ".part", rc)


if __name__ == "__main__":
    main()
