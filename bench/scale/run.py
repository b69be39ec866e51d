#!/usr/bin/python3
"""Installers of real size, built by `mkinstall build` and installed by the
32-bit product under Wine, clicked through on a virtual display: one with
20,000 small files, the same with an uninstaller (whose record takes every
file as it is written: its cost is the difference between the two rows),
one with a single 600 MB LZW payload. For each: the
build time, the install time (from Next to the closing page), files per
second, and the installer process's peak resident memory.

  run.py --build BUILD [--old-stub STUB.exe]

With --old-stub, the 600 MB installer is also made from that stub (an
earlier build) and tried: an engine that holds a payload whole in memory
cannot install it in a 32-bit process.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "../.."))
sys.path.insert(0, os.path.join(SOURCE, "tests/wizard"))
from wizard_session import Session, winpath  # noqa: E402

CLOSING = "Установка завершена"


def script(dst, lines, uninstaller=False):
    product = (["<product>", "!name", "Bench Scale", "!version", "1.0", "!uninstall", "y", "<end>"]
               if uninstaller else [])
    text = product + ["<cf>", "!info", "bench", "!dst", winpath(dst) + "\\", "!files"] + lines + ["<end>"]
    return ("\r\n".join(text) + "\r\n").encode("cp1251")


def small_files(src, n):
    lines = []
    for i in range(n):
        name = "f%05d.txt" % i
        sub = "d%02d" % (i % 50)
        os.makedirs(os.path.join(src, sub), exist_ok=True)
        with open(os.path.join(src, sub, name), "wb") as f:
            f.write(("file %d of the bench, " % i).encode() * (20 + i % 100))
        lines.append("\\%s\\%s | \\%s\\ | r:F%05d | lzw" % (sub, name, sub, i))
    return lines


def big_file(src, size):
    path = os.path.join(src, "big.bin")
    dlls = "/usr/lib/i386-linux-gnu/wine/i386-windows"
    with open(path, "wb") as out:
        done = 0
        while done < size:
            for name in sorted(os.listdir(dlls)):
                with open(os.path.join(dlls, name), "rb") as f:
                    data = f.read()[: size - done]
                out.write(data)
                done += len(data)
                if done >= size:
                    break
    return ["big.bin | r:BIG | lzw"]


def install(build, work, exe, wine_root, want_files):
    """Clicks Next and waits for the closing page; returns (seconds, peak KB, ok)."""
    driver = os.path.join(build, "win32/tests/wizard/bin/wizdrive.exe")
    timing = os.path.join(work, "time.txt")
    with Session(wine_root, "win32", driver, work) as s:
        s.installer = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", timing] + s.wine_command(exe),
                                       cwd=work, env=s.env(), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        s.wait_window(100)
        t0 = time.time()
        s.click("Next")
        ok = False
        while time.time() - t0 < 3600:
            # An error comes as a message box; the closing page is success.
            box = s.drive("msgbox", "0.5", check=False)
            if box and not box[0].startswith("error"):
                _title, texts, _icon, _buttons = s.message_box()
                print("    the installer says: %s" % " ".join(texts))
                s.message_box_ok()
                break
            try:
                f = s.form()
            except AssertionError:
                continue
            if f["Message"].text == CLOSING:
                ok = True
                break
            time.sleep(0.5)
        seconds = time.time() - t0
        s.click("Cancel")
        s.installer.wait(120)
    with open(timing) as f:
        peak = int(f.read().split()[-1])
    return seconds, peak, ok


def case(args, name, lines_of, stub=None, uninstaller=False):
    work = os.path.join(args.build, "bench/scale", name)
    shutil.rmtree(work, ignore_errors=True)
    src, dst = os.path.join(work, "src"), os.path.join(work, "installed")
    os.makedirs(src)
    lines = lines_of(src)
    ini = os.path.join(work, "setup.ini")
    with open(ini, "wb") as f:
        f.write(script(dst, lines, uninstaller))
    exe = os.path.join(work, "setup.exe")
    cmd = [os.path.join(args.build, "bin/mkinstall"), "build", ini, "--src", src, "-o", exe]
    if stub:
        cmd += ["--stub", stub]
    t0 = time.time()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    build_s = time.time() - t0
    raw = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(src) for f in fs)
    wine_root = os.path.join(args.build, "wine-bench-scale")
    seconds, peak, ok = install(args.build, work, exe, wine_root, len(lines))
    got = sum(len(fs) for _, _, fs in os.walk(dst)) if os.path.isdir(dst) else 0
    if uninstaller:
        got -= 2  # the uninstaller and its record beside the files
    same = ok and got == len(lines)
    print("scale: %-22s %6d file(s), %7.1f MB, installer %7.1f MB: build %6.1f s | install %6.1f s,"
          " %7.1f files/s, %6.1f MB/s, peak %6.1f MB | %s" %
          (name, len(lines), raw / 1e6, os.path.getsize(exe) / 1e6, build_s, seconds, got / seconds,
           raw / 1e6 / seconds, peak / 1024, "installed" if same else "NOT INSTALLED (%d files)" % got))
    sys.stdout.flush()
    shutil.rmtree(os.path.join(work, "installed"), ignore_errors=True)
    shutil.rmtree(src, ignore_errors=True)
    return same


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--old-stub")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    case(args, "20000 small files", lambda src: small_files(src, 20000))
    case(args, "20000, uninstaller", lambda src: small_files(src, 20000), uninstaller=True)
    case(args, "one 600 MB payload", lambda src: big_file(src, 600 * 1000 * 1000))
    if args.old_stub:
        case(args, "600 MB, earlier engine", lambda src: big_file(src, 600 * 1000 * 1000), args.old_stub)


if __name__ == "__main__":
    main()
