#!/usr/bin/python3
"""Our installers against the peer's (Debian's `nsis`, whose `makensis`
builds the most used open-source installer), side by side in one run, on
the same trees (trees.py makes them in the build folder):

  demo   the shipped script's files, 12.3 MB
  dlls   Wine's 32-bit DLLs and programs in 4 folders, sorted, until 204 MB
  dlls60 the first 60 of those, for a run that must be short
  small  20,000 files of 1-8 KB in 200 folders, 92 MB
  large  one 315 MB file

For each tree:

- Our installers, one per row of OURS: `mkinstall init TREE` with the
  row's arguments, the row's change to the script, then `mkinstall build`.
  Today: `raw` (`--method raw`: no method keys), `lzw` (`--method lzw`:
  lzw where it makes a file smaller), `lzma` (init's own choice: per
  file the smallest of raw, lzw and lzma, a program through the x86
  filter where that pays) and `lzma solid` (`init --solid`, `build
  --solid`: every file in one LZMA stream). `--ours` and `--peers` keep
  to the rows named.
- The peer's installers, one per row of PEERS: a script with a section
  that sets each folder as output path and names each file, built by
  makensis with no compression, its default zlib, LZMA, and solid LZMA.
- Size of each installer and the time to build it (for ours, init and
  build together; each is in results.jsonl); the ratio of each of our
  sizes to each of the peer's.
- The silent install of each pair in RACES, ours `/S /D=C:\\...` against
  the peer's `/S /D=C:\\...`, run by the project's 32-bit Wine
  (tools/wine-run, prefix BUILD/wine-bench-peer, no display: neither
  shows a window). The two take turns, ours first in the first round,
  the peer first in the next, and so on, into destinations emptied
  before every run; after every run the installed tree must equal the
  source byte for byte and the exit code be 0, or the run counts as a
  failure. Figures of the whole Wine process (its start included, which
  the line "wine alone" gives on its own):
  - wall time, best and median over the runs, and the median of the
    ratios of the pairs, which holds when the machine's speed drifts;
  - CPU seconds (user and system) of the Wine process tree, median,
    which a loaded machine moves less than wall time (the Wine server's
    share is not in them);
  - the installed files whose date (to the second) is not their source
    file's: both installers record each file's date when they are built
    and give it to the installed file;
  - peak memory, /usr/bin/time's %M of the Wine process tree: under
    qemu (tools/i386-run) the emulator's resident size holding the
    Windows program, not the program's own working set. It counts the
    pages of its own file that an installer has read through a mapping:
    ours reads its payloads from its mapped image, so its peak grows
    with the installer (file pages the system can drop), where the peer
    reads its file into a buffer.

Every figure also goes as one JSON object a line to
BUILD/bench/peer/results.jsonl (appended; each line carries the run's
start time), for notes that quote them.

  run.py --build BUILD [--trees demo,dlls,small,large] [--runs N] [--keep]
         [--ours LABEL,...] [--peers LABEL,...] [--sizes-only]
"""
import argparse
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "../.."))
sys.path.insert(0, HERE)
import trees  # noqa: E402

# Our ways to build an installer of a tree: (label, arguments to init, change
# to the script init wrote or None, arguments to build). A new payload
# method adds its row here.
OURS = [
    ("raw", ["--method", "raw"], None, []),
    ("lzw", ["--method", "lzw"], None, []),
    ("lzma", [], None, []),
    ("lzma solid", ["--solid"], None, ["--solid"]),
]

# The peer's: (label, the script's compression line).
PEERS = [
    ("none", "SetCompress off"),
    ("zlib", "SetCompressor zlib"),
    ("lzma", "SetCompressor lzma"),
    ("solid lzma", "SetCompressor /SOLID lzma"),
]

# Installed side by side: (our label, the peer's label).
RACES = [
    ("lzma solid", "solid lzma"),
    ("lzma", "lzma"),
    ("lzw", "zlib"),
    ("raw", "none"),
]

# What we aim at: the smallest of our installers against the peer's LZMA
# one, per tree; and every silent install no slower than the peer's.
SIZE_TARGETS = {"demo": 1.15, "dlls": 1.10, "dlls60": 1.10, "large": 1.10}
INSTALL_TARGET = 1.00


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.runs = args.runs
        self.keep = args.keep
        self.ours = OURS if args.ours is None else [o for o in OURS if o[0] in args.ours.split(",")]
        self.peers = PEERS if args.peers is None else [p for p in PEERS if p[0] in args.peers.split(",")]
        self.mkinstall = os.path.join(self.build, "bin/mkinstall")
        self.work = os.path.join(self.build, "bench/peer")
        self.wine_root = os.path.join(self.build, "wine-bench-peer")
        self.drive_c = os.path.join(self.wine_root, "prefix/drive_c")
        self.makensis = shutil.which("makensis")
        self.run_id = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        self.failures = 0
        os.makedirs(self.work, exist_ok=True)
        self.results = open(os.path.join(self.work, "results.jsonl"), "a")

    def record(self, **fields):
        self.results.write(json.dumps(dict(run=self.run_id, **fields)) + "\n")
        self.results.flush()

    # --- building -----------------------------------------------------------
    def build_ours(self, tree, out, label, init_args, change, build_args):
        script = os.path.join(out, "ours-%s.ini" % label.replace(" ", "-"))
        exe = os.path.join(out, "ours-%s.exe" % label.replace(" ", "-"))
        t0 = time.monotonic()
        checked([self.mkinstall, "init", tree, "-o", script, "--dst", "C:\\bench-peer\\ours"] + init_args)
        init_s = time.monotonic() - t0
        if change:
            with open(script, "rb") as f:
                text = change(f.read())
            with open(script, "wb") as f:
                f.write(text)
        t0 = time.monotonic()
        # The tree's own dates, as the peer records them: none clamped.
        env = dict(os.environ)
        env.pop("SOURCE_DATE_EPOCH", None)
        checked([self.mkinstall, "build", script, "--src", tree, "-o", exe] + build_args, env)
        build_s = time.monotonic() - t0
        return dict(side="ours", label=label, exe=exe, bytes=os.path.getsize(exe), init_s=init_s,
                    build_s=init_s + build_s)

    def build_peer(self, tree, out, label, compression, files):
        exe = os.path.join(out, "peer-%s.exe" % label.replace(" ", "-"))
        script = exe[:-4] + ".nsi"
        with open(script, "w", encoding="utf-8-sig") as f:
            f.write(nsis_script(tree, exe, compression, files))
        t0 = time.monotonic()
        checked([self.makensis, "-V2", "-NOCD", script])
        build_s = time.monotonic() - t0
        return dict(side="peer", label=label, exe=exe, bytes=os.path.getsize(exe), build_s=build_s)

    # --- installing ---------------------------------------------------------
    def wine(self, *args):
        """Runs a Windows program through tools/wine-run: a dict of its wall
        seconds, the CPU seconds and peak KB of its process tree, its exit code."""
        timing = os.path.join(self.work, "time.txt")
        env = dict(os.environ, WINE_LINGER="900")
        env.pop("DISPLAY", None)
        cmd = ["/usr/bin/time", "-f", "%M %U %S", "-o", timing,
               os.path.join(SOURCE, "tools/wine-run"), self.wine_root, "win32"] + list(args)
        t0 = time.monotonic()
        r = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=7200)
        seconds = time.monotonic() - t0
        with open(timing) as f:
            peak, user, system = f.read().split()[-3:]
        return dict(seconds=seconds, cpu_s=float(user) + float(system), peak_kb=int(peak), rc=r.returncode)

    def install(self, built, tree, where):
        """One silent install into C:\\bench-peer\\WHERE, emptied first: the
        figures of wine() and `fault`, None when the tree is whole."""
        dst = os.path.join(self.drive_c, "bench-peer", where)
        shutil.rmtree(dst, ignore_errors=True)
        # Both read /D= to the end of the line; the peer wants it last and unquoted.
        run = self.wine(built["exe"], "/S", "/D=C:\\bench-peer\\" + where)
        run["fault"] = "exit code %d" % run["rc"] if run["rc"] != 0 else differences(tree, dst)
        run["undated"] = undated(tree, dst) if not run["fault"] else None
        shutil.rmtree(dst, ignore_errors=True)
        return run

    # --- one tree -------------------------------------------------------------
    def tree(self, name, can_install):
        tree = trees.make(name, os.path.join(self.work, "trees"), SOURCE, self.build)
        files = trees.files_of(tree)
        size = sum(os.path.getsize(os.path.join(tree, f)) for f in files)
        print("\n== %s: %d files, %.1f MB (%s)" % (name, len(files), size / 1e6, tree))
        self.record(kind="tree", tree=name, files=len(files), bytes=size)
        out = os.path.join(self.work, "out", name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        sys.stdout.flush()

        built = {}
        for label, init_args, change, build_args in self.ours:
            built[("ours", label)] = self.build_ours(tree, out, label, init_args, change, build_args)
        if self.makensis:
            for label, compression in self.peers:
                built[("peer", label)] = self.build_peer(tree, out, label, compression, files)

        print("  %-18s %10s %9s" % ("installer", "size MB", "build s"))
        for b in built.values():
            init = "  (init %.1f)" % b["init_s"] if "init_s" in b else ""
            print("  %-18s %10.2f %9.1f%s" % ("%s %s" % (b["side"], b["label"]), b["bytes"] / 1e6, b["build_s"], init))
            self.record(kind="installer", tree=name,
                        **{k: round(v, 3) if isinstance(v, float) else v for k, v in b.items() if k != "exe"})
        peers = [label for label, _ in PEERS if ("peer", label) in built]
        if peers:
            print("  %-18s" % "size ours/peer" + "".join("%12s" % p for p in peers))
            for label, _, _, _ in self.ours:
                ours = built[("ours", label)]["bytes"]
                ratios = [ours / built[("peer", p)]["bytes"] for p in peers]
                print("  %-18s" % ("ours " + label) + "".join("%12.2f" % r for r in ratios))
                self.record(kind="size_ratio", tree=name, ours=label,
                            **{"vs_" + p.replace(" ", "_"): round(r, 4) for p, r in zip(peers, ratios)})
            if name in SIZE_TARGETS and "lzma" in peers:
                smallest = min((b for b in built.values() if b["side"] == "ours"), key=lambda b: b["bytes"])
                print("  smallest of ours (%s) / peer lzma: %.2f (target <= %.2f)" %
                      (smallest["label"], smallest["bytes"] / built[("peer", "lzma")]["bytes"], SIZE_TARGETS[name]))
        sys.stdout.flush()

        if can_install:
            self.races(name, tree, built)
        if not self.keep:
            shutil.rmtree(out, ignore_errors=True)

    def races(self, name, tree, built):
        print("  silent install under Wine, wall s over %d run(s), the two alternating (target ours/peer <= %.2f):" %
              (self.runs, INSTALL_TARGET))
        print("  %-36s %17s %17s %20s %17s %17s" % ("", "ours best/median", "peer best/median",
                                                    "ours/peer med (min)", "cpu s ours/peer", "peak MB ours/peer"))
        for ours_label, peer_label in RACES:
            if ("ours", ours_label) not in built:
                continue
            ours = built[("ours", ours_label)]
            peer = built.get(("peer", peer_label))
            runs = {"ours": [], "peer": []}
            for round_ in range(self.runs):
                order = [("ours", ours), ("peer", peer)]
                if round_ % 2:
                    order.reverse()
                for side, b in order:
                    if b is None:
                        continue
                    r = self.install(b, tree, side)
                    runs[side].append(r)
                    if r["fault"]:
                        self.failures += 1
                        print("    %s %s: NOT INSTALLED: %s" % (side, b["label"], r["fault"]))
                    sys.stdout.flush()
            self.report_race(name, ours_label, peer_label if peer else None, runs)

    def report_race(self, name, ours_label, peer_label, runs):
        def figures(rs):
            good = [r for r in rs if not r["fault"]]
            if not good:
                return None
            wall = [r["seconds"] for r in good]
            return dict(best=round(min(wall), 3), median=round(statistics.median(wall), 3),
                        runs=[round(w, 3) for w in wall],
                        cpu_median=round(statistics.median(r["cpu_s"] for r in good), 3),
                        peak_kb=max(r["peak_kb"] for r in good))
        ours, peer = figures(runs["ours"]), figures(runs["peer"])
        pairs = [a["seconds"] / b["seconds"] for a, b in zip(runs["ours"], runs["peer"])
                 if not a["fault"] and not b["fault"]]

        def wall(f, rs):
            if not rs:
                return "-"
            return "%7.2f / %7.2f" % (f["best"], f["median"]) if f else "failed"

        def both(key, scale=1):
            return " / ".join("%7.1f" % (f[key] / scale) if f else "%7s" % "-" for f in (ours, peer))
        def undated_of(rs):
            counts = [r["undated"] for r in rs if r["undated"] is not None]
            return max(counts) if counts else None
        label = "ours %s vs peer %s" % (ours_label, peer_label) if peer_label else "ours %s (no peer)" % ours_label
        ratio = "%.2f (%.2f)" % (statistics.median(pairs), min(pairs)) if pairs else "-"
        print("  %-36s %17s %17s %20s %17s %17s" % (label, wall(ours, runs["ours"]), wall(peer, runs["peer"]), ratio,
                                                    both("cpu_median"), both("peak_kb", 1024)))
        dates = (undated_of(runs["ours"]), undated_of(runs["peer"]))
        print("  %-36s files without their source's date: ours %s, peer %s" % (
            "", *("-" if d is None else d for d in dates)))
        self.record(kind="install", tree=name, ours=ours_label, peer=peer_label, ours_figures=ours,
                    ours_undated=dates[0], peer_undated=dates[1],
                    peer_figures=peer, ours_faults=sum(1 for r in runs["ours"] if r["fault"]),
                    peer_faults=sum(1 for r in runs["peer"] if r["fault"]),
                    ratio_median=round(statistics.median(pairs), 4) if pairs else None,
                    ratio_min=round(min(pairs), 4) if pairs else None)
        sys.stdout.flush()


def checked(cmd, env=None):
    """Runs a build step; what it printed, the end of it, becomes the error
    when it fails."""
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    if r.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (" ".join(cmd[:2]), r.returncode,
                                                 r.stdout.decode(errors="replace")[-2000:]))


def nsis_script(tree, exe, compression, files):
    """The peer's script for the tree: one section, the output path set
    for each folder and each file named, no uninstaller, silent on /S."""
    def literal(text):
        # A name as it is: $ doubled (the trees hold no quote).
        return text.replace("$", "$$")
    lines = [
        "Unicode true",
        compression,
        "RequestExecutionLevel user",
        "SilentInstall normal",
        'Name "bench"',
        'OutFile "%s"' % literal(exe),
        'InstallDir "C:\\bench-peer\\peer"',
        "Section",
    ]
    folder = None
    for f in files:
        here = os.path.dirname(f)
        if here != folder:
            folder = here
            sub = "\\" + here.replace("/", "\\") if here else ""
            lines.append('SetOutPath "$INSTDIR%s"' % literal(sub))
        lines.append('File "%s"' % literal(os.path.join(tree, f)))
    lines.append("SectionEnd")
    return "\n".join(lines) + "\n"


def differences(tree, dst):
    """None when dst holds exactly the files of tree with the same bytes;
    else what differs first."""
    if not os.path.isdir(dst):
        return "nothing installed"
    want, have = trees.files_of(tree), trees.files_of(dst)
    if want != have:
        missing = sorted(set(want) - set(have))
        extra = sorted(set(have) - set(want))
        return "%d file(s) missing (%s), %d extra (%s)" % (len(missing), missing[:3], len(extra), extra[:3])
    for f in want:
        with open(os.path.join(tree, f), "rb") as a, open(os.path.join(dst, f), "rb") as b:
            while True:
                x, y = a.read(1 << 20), b.read(1 << 20)
                if x != y:
                    return "%s differs" % f
                if not x:
                    break
    return None


def undated(tree, dst):
    """How many installed files lack their source file's date, to the
    second (ours records seconds, the peer finer)."""
    return sum(1 for f in trees.files_of(tree)
               if int(os.stat(os.path.join(tree, f)).st_mtime) != int(os.stat(os.path.join(dst, f)).st_mtime))


def version(cmd):
    try:
        return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode().strip()
    except OSError:
        return None


def main():
    ap = argparse.ArgumentParser(description="Our installers against makensis's, side by side.")
    ap.add_argument("--build", required=True)
    ap.add_argument("--trees", default="demo,dlls,small,large")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--keep", action="store_true", help="keep the installers in BUILD/bench/peer/out")
    ap.add_argument("--sizes-only", action="store_true", help="build and measure, install nothing")
    ap.add_argument("--ours", help="only these of our rows, by label, comma-separated")
    ap.add_argument("--peers", help="only these of the peer's rows, by label, comma-separated")
    args = ap.parse_args()
    names = [t for t in args.trees.split(",") if t]
    unknown = [t for t in names if t not in trees.TREES]
    if unknown or args.runs < 1:
        ap.error("trees are %s; runs at least 1" % ",".join(trees.TREES))
    bench = Bench(args)
    if not os.access(bench.mkinstall, os.X_OK):
        sys.exit("bench/peer: %s is missing: run make first" % bench.mkinstall)

    how = subprocess.run([os.path.join(SOURCE, "tools/i386-run"), "--check"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT).stdout.decode().strip()
    arch = subprocess.run([os.path.join(SOURCE, "tools/wine-arch")], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()
    can_install = arch == "win32" and not args.sizes_only
    commit = version(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"])
    makensis = version([bench.makensis, "-VERSION"]) if bench.makensis else None
    print("peer: %s" % ("makensis " + makensis if makensis else
                        "SKIPPED: makensis is not installed and could not be (Debian's nsis, apt-get as root);"
                        " only our installers are measured"))
    if can_install:
        print("wine: 32-bit, %s; peak memory is the Wine process tree's largest resident size%s,"
              " with the pages of its own file that an installer maps (ours does)" %
              (how, ", here the emulator's (qemu) holding the program" if "emulated" in how else ""))
    elif args.sizes_only:
        print("wine: silent installs not run (--sizes-only)")
    else:
        print("wine: silent installs SKIPPED: 32-bit Windows programs cannot run here (%s)" % how)
    bench.record(kind="run", commit=commit, makensis=makensis, wine32=how if can_install else None,
                 runs=args.runs, trees=names)
    try:
        if can_install:
            # The first program of a prefix makes it and starts its server.
            bench.wine("cmd", "/c", "exit")
            alone = [bench.wine("cmd", "/c", "exit")["seconds"] for _ in range(args.runs)]
            print("wine alone (cmd /c exit): best %.2f s, median %.2f s: part of every install time below" %
                  (min(alone), statistics.median(alone)))
            bench.record(kind="wine_alone", best=round(min(alone), 3), median=round(statistics.median(alone), 3))
        for name in names:
            bench.tree(name, can_install)
    finally:
        if can_install:
            subprocess.run([os.path.join(SOURCE, "tools/wine-stop"), bench.wine_root], check=False)
    print("\nresults: %s" % bench.results.name)
    if bench.failures:
        print("peer bench: %d install(s) did not give the source tree" % bench.failures)
        sys.exit(1)


if __name__ == "__main__":
    main()
