#!/usr/bin/python3
"""Reads a built install.exe back with a PE reader and checks its payload
store: type name "RT_RCDATA" (a string, not the numeric type 10), the 25
upper-case names and "DIGESTS", language 1049 for each, "RULES" byte for
byte the script, the pictures stored raw with their own sizes, and the
table of digests naming every payload with the CRC-32 and size of its
stored bytes.

  check_payload_resources.py INSTALL.exe SCRIPT
"""

import re
import sys
import zlib

import pefile

WANT_NAMES = {
    "RULES", "ADM", "TMN", "TMB", "ABO", "JCW", "JGW", "JCU", "JDR", "WBO", "WPO",
    "FIREBIRD_MSG", "GDS32_DLL", "IB_UTIL_DLL", "ICUDT30_DLL", "ICUIN30_DLL",
    "ICUUC30_DLL", "FBINTL_CONF", "FBINTL_DLL", "FBUDF_DLL", "FBUDF_SQL", "FBUDF_TXT",
    "IB_UDF2_SQL", "IB_UDF_DLL", "IB_UDF_SQL", "DIGESTS",
}
RAW_SIZES = {"JCW": 90454, "JGW": 41206, "JCU": 37257, "JDR": 47907}
RT_RCDATA_NUMBER = 10

failures = []


def check(ok, what, have, want):
    if not ok:
        failures.append("%s: have %r, want %r" % (what, have, want))


def main():
    exe, script = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        check(False, "resources", "none", "a payload store")
        return
    types = pe.DIRECTORY_ENTRY_RESOURCE.entries
    named = [t for t in types if t.name is not None and str(t.name) == "RT_RCDATA"]
    check(len(named) == 1, "types named RT_RCDATA", len(named), 1)
    if not named:
        return
    entries = {str(e.name): e for e in named[0].directory.entries if e.name is not None}
    ids = [e.id for e in named[0].directory.entries if e.name is None]
    check(set(entries) == WANT_NAMES, "names under RT_RCDATA",
          sorted(set(entries) ^ WANT_NAMES), [])
    check(not ids, "numbered entries under RT_RCDATA", ids, [])
    for name, e in sorted(entries.items()):
        check(name == name.upper(), "name case", name, name.upper())
        langs = [l.id for l in e.directory.entries]
        check(langs == [1049], "languages of " + name, langs, [1049])

    def data(name):
        d = entries[name].directory.entries[0].data.struct
        return pe.get_data(d.OffsetToData, d.Size)

    if "RULES" in entries:
        with open(script, "rb") as f:
            want = f.read()
        have = data("RULES")
        check(have == want, "RULES against " + script,
              "%d bytes" % len(have), "%d bytes" % len(want))
    for name, size in RAW_SIZES.items():
        if name in entries:
            have = data(name)
            check(len(have) == size and have[:3] == b"\xff\xd8\xff", name + " (raw JPEG)",
                  (len(have), have[:3]), (size, b"\xff\xd8\xff"))
    if "DIGESTS" in entries:
        lines = data("DIGESTS").decode("ascii").split("\r\n")
        check(lines[-1] == "", "DIGESTS ends with CR LF", repr(lines[-1]), "''")
        # Each line's date is its stand-in's, whenever the build made it.
        have = [re.sub(r" \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$", " DATE", line) for line in lines[:-1]]
        want = ["%s %08x %d DATE" % (n, zlib.crc32(data(n)) & 0xFFFFFFFF, len(data(n)))
                for n in sorted(WANT_NAMES - {"RULES", "DIGESTS"})]
        check(have == want, "DIGESTS", have, want)
    # The numeric type 10 may hold other things, never the store's names.
    for t in types:
        if t.name is None and t.id == RT_RCDATA_NUMBER:
            clash = [str(e.name) for e in t.directory.entries if str(e.name) in WANT_NAMES]
            check(not clash, "store names under numeric type 10", clash, [])


if __name__ == "__main__":
    main()
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok: %s holds the payload store" % sys.argv[1])
