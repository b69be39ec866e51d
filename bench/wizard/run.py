#!/usr/bin/python3
"""The wizard's copy against the silent copy (/S) of the same files, by the
32-bit product under Wine: 3,000 small files (1-8 KB, in 30 folders) and
one 300 MB file, read from a source folder by the installer without a
script resource and a script beside it. Each round runs the silent install
and then the wizard, clicked through by wizdrive without a person's delays
(Next as soon as the window shows, the window closed as soon as its page
reads "Установка завершена"); both times are whole runs, start to exit, as
wizdrive measures them. Each round also runs both on the same page with no
files, whose times (starting Wine's process, making and showing the
window, and taking it down again) are taken off to leave the copies
themselves. Prints the medians, the ratio of the whole runs and that of
the copies; the target, the wizard's copy of the small files within 1.3
times the silent one, is on the copies.

  run.py --build BUILD [--rounds N] [--cases small,large]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "../.."))
sys.path.insert(0, os.path.join(SOURCE, "tests/wizard"))
from wizard_session import CAPTION, IDS, Session, hexed, winpath  # noqa: E402
sys.path.insert(0, os.path.join(SOURCE, "bench/peer"))
import trees  # noqa: E402

CLOSING = "Установка завершена"
TARGET = {"small": 1.3}


def small_files(src):
    lines = []
    for i in range(3000):
        sub = "d%02d" % (i % 30)
        name = "f%04d.txt" % i
        os.makedirs(os.path.join(src, sub), exist_ok=True)
        size = 1024 + (i * 7919) % (7 * 1024)
        with open(os.path.join(src, sub, name), "wb") as f:
            f.write((("file %d of the bench; " % i) * (size // 16 + 1)).encode()[:size])
        lines.append("\\%s\\%s | \\%s\\" % (sub, name, sub))
    return lines


def large_file(src):
    # Wine's own DLLs one after another, as the installers' race makes it.
    trees.large(src, SOURCE, None, size=300 * 1000 * 1000)
    return ["big.bin"]


CASES = {"small": ("3,000 small files", small_files), "large": ("one 300 MB file", large_file)}


def measure(session, command):
    lines = session.drive(*command, timeout=3600)
    fields = dict(l.split(" ", 1) for l in lines if l.startswith(("elapsed ", "exit ")))
    if fields.get("exit") != "0":
        raise RuntimeError("the install failed: %s" % lines)
    return int(fields["elapsed"]) / 1000.0


def write_script(session, src, dst, lines):
    script = ["<cf>", "!info", "bench", "!src", winpath(src) + "\\", "!dst", winpath(dst) + "\\", "!files"]
    with open(os.path.join(session.cwd, "install.rules.cfg.ini"), "wb") as f:
        f.write(("\r\n".join(script + lines + ["<end>"]) + "\r\n").encode("cp1251"))


def both(session, exe, dst):
    """(silent seconds, wizard seconds) of one run each."""
    shutil.rmtree(dst, ignore_errors=True)
    silent = measure(session, ["run", exe, hexed("/S"), "3600"])
    shutil.rmtree(dst, ignore_errors=True)
    wizard = measure(session, ["clickthrough", exe, "-", hexed(CAPTION), IDS["Next"], hexed(CLOSING), "3600"])
    return silent, wizard


def run_case(args, key, session, work):
    title, make = CASES[key]
    folder = os.path.join(work, key)
    shutil.rmtree(folder, ignore_errors=True)
    src, dst = os.path.join(folder, "src"), os.path.join(folder, "installed")
    os.makedirs(src)
    lines = make(src)
    exe = hexed(winpath(args.exe))
    runs = {"silent": [], "wizard": [], "silent empty": [], "wizard empty": []}
    for _ in range(args.rounds):
        write_script(session, src, dst, [])
        s0, w0 = both(session, exe, dst)
        write_script(session, src, dst, lines)
        s, w = both(session, exe, dst)
        for name, t in (("silent", s), ("wizard", w), ("silent empty", s0), ("wizard empty", w0)):
            runs[name].append(t)
    shutil.rmtree(folder, ignore_errors=True)
    m = {name: statistics.median(times) for name, times in runs.items()}
    copy_s = statistics.median(a - b for a, b in zip(runs["silent"], runs["silent empty"]))
    copy_w = statistics.median(a - b for a, b in zip(runs["wizard"], runs["wizard empty"]))
    ratio = copy_w / copy_s
    target = TARGET.get(key)
    verdict = "" if target is None else (" (target %.1f: %s)" % (target, "met" if ratio <= target else "MISSED"))
    print("wizard: %-18s whole runs: silent %6.2f s, wizard %6.2f s (%.2f) | without the empty run: "
          "silent %6.2f s, wizard %6.2f s, wizard/silent %.2f%s" %
          (title, m["silent"], m["wizard"], m["wizard"] / m["silent"], copy_s, copy_w, ratio, verdict))
    for name, times in runs.items():
        print("    %-13s %s" % (name, " ".join("%.2f" % t for t in times)))
    sys.stdout.flush()
    return target is None or ratio <= target


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cases", default="small,large")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    arch = subprocess.run([os.path.join(SOURCE, "tools/wine-arch")], capture_output=True, text=True,
                          check=True).stdout.strip()
    args.exe = os.path.join(build, arch, "tests/wizard/bin/install_noscript.exe")
    driver = os.path.join(build, arch, "tests/wizard/bin/wizdrive.exe")
    subprocess.run(["cmake", "--build", os.path.join(build, arch), "--target", "install_noscript", "wizdrive"],
                   check=True, stdout=subprocess.DEVNULL)
    work = os.path.join(build, "bench/wizard")
    cwd = os.path.join(work, "cwd")
    os.makedirs(cwd, exist_ok=True)
    ok = True
    with Session(os.path.join(build, "wine-bench-wizard"), arch, driver, cwd) as session:
        for key in args.cases.split(","):
            ok = run_case(args, key, session, work) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
