"""The trees the peer benchmark packs, one function per kind.

Each maker fills an empty folder and is deterministic: the same machine
(the same build, the same Wine package) gives the same bytes every time,
so a tree is made once and reused while its recipe stays the same.
Every name is lower case, because our installer writes sub-folder names
in lower case and the installed trees are compared with the source
byte for byte, names included. No tree holds exactly one .exe at its
top, so `mkinstall init` offers no desktop shortcut, which the peer's
script does not make either.
"""
import json
import os
import random
import shutil
import subprocess

WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"
MB = 1000 * 1000


def wine_dlls():
    """Wine's own 32-bit DLLs and programs, sorted by name: real x86 code."""
    names = sorted(os.listdir(WINE_DLLS))
    return [os.path.join(WINE_DLLS, n) for n in names if os.path.isfile(os.path.join(WINE_DLLS, n))]


def demo(dst, source, build):
    """The shipped script's files where it installs them, from the stand-in
    payloads the build generates (named there by resource)."""
    raw = os.path.join(build, "win32/resources/payloads/raw")
    if not os.path.isdir(raw):
        raise RuntimeError("no demo payloads in %s: run make first" % raw)
    shown = subprocess.run([os.path.join(build, "bin/mkinstall"), "show", "--json",
                            os.path.join(source, "resources/install.rules.cfg.ini")],
                           check=True, stdout=subprocess.PIPE).stdout.decode()
    # The file list only grows from page to page: the last page holds them all.
    pages = [json.loads(line) for line in shown.splitlines() if line.strip()]
    for f in pages[-1]["files"]:
        path = os.path.join(dst, f["dst"].replace("\\", "/").lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(os.path.join(raw, f["res"]), path)


def dlls(dst, source, build, size=204 * MB, count=None):
    """Wine's DLLs and programs in sorted order until `size` bytes (or
    `count` files), spread over four sub-folders in runs of neighbours, as
    a program's own libraries sit beside each other."""
    chosen, total = [], 0
    for path in wine_dlls():
        if total >= size or (count is not None and len(chosen) >= count):
            break
        chosen.append(path)
        total += os.path.getsize(path)
    folders = ["bin", "lib", "plugins", "system"]
    for i, path in enumerate(chosen):
        folder = os.path.join(dst, folders[i * len(folders) // len(chosen)])
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(path, os.path.join(folder, os.path.basename(path)))


# Words for the text files, weighted so that a few are frequent and most
# are rare, as in source code and documents.
def _vocabulary(rng, n=3000):
    letters = "etaoinshrdlcumwfgypbvkjxqz_"
    weights = [30 - i for i in range(len(letters))]
    words = ["".join(rng.choices(letters, weights, k=rng.randint(2, 11))) for _ in range(n)]
    return words, [1.0 / (rank + 1) for rank in range(n)]


def _text(rng, words, cum, size):
    out = []
    length = 0
    while length < size:
        indent = "    " * rng.randint(0, 3)
        line = indent + " ".join(rng.choices(words, cum_weights=cum, k=rng.randint(3, 14)))
        line += rng.choice([";", ",", ".", " {", " }", "", "()"]) + "\r\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def small(dst, source, build, files=20000, folders=200, seed=26):
    """`files` files of 1 to 8 KB in `folders` folders (about 93 MB at the
    defaults). Mixed as a program's data folder is: half text, a third
    slices of real DLLs, the rest bytes that do not compress (images,
    archives); zlib -9 takes the text to 43%, the DLL slices to 37% and
    the whole to 50%."""
    rng = random.Random(seed)
    words, weights = _vocabulary(rng)
    cum, acc = [], 0.0
    for w in weights:
        acc += w
        cum.append(acc)
    code = bytearray()
    for path in wine_dlls():
        with open(path, "rb") as f:
            code += f.read()
        if len(code) >= 32 * MB:
            break
    for i in range(files):
        folder = os.path.join(dst, "d%03d" % (i % folders))
        if i < folders:
            os.makedirs(folder)
        size = rng.randint(1024, 8192)
        kind = rng.random()
        if kind < 0.5:
            name, data = "f%05d.txt" % i, _text(rng, words, cum, size)
        elif kind < 0.85:
            start = rng.randrange(len(code) - size)
            name, data = "f%05d.bin" % i, bytes(code[start:start + size])
        else:
            name, data = "f%05d.dat" % i, rng.randbytes(size)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def large(dst, source, build, size=315 * MB):
    """One file of `size` bytes: Wine's DLLs one after another, from the
    first again when they run out."""
    done = 0
    with open(os.path.join(dst, "big.bin"), "wb") as out:
        while done < size:
            for path in wine_dlls():
                with open(path, "rb") as f:
                    data = f.read()[:size - done]
                out.write(data)
                done += len(data)
                if done >= size:
                    break


# Name, maker and a recipe string: a tree made from another recipe is made
# anew. The demo tree has none: it is small, and the build may have made
# its payloads anew.
TREES = {
    "demo": (demo, None),
    "dlls": (dlls, "Wine's DLLs, 204 MB, 4 folders"),
    "dlls60": (lambda dst, source, build: dlls(dst, source, build, count=60),
               "the first 60 of Wine's DLLs, 4 folders"),
    "small": (small, "20000 files of 1-8 KB in 200 folders, seed 26, text/dll/random 50/35/15"),
    "large": (large, "one 315 MB file of Wine's DLLs"),
}


def make(name, root, source, build):
    """The tree `name` under root, made now unless made before from the
    same recipe and the same Wine package; returns its folder."""
    maker, recipe = TREES[name]
    tree = os.path.join(root, name)
    stamp = tree + ".made"
    if recipe is None:
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(tree)
        maker(tree, source, build)
        return tree
    wine = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "wine32:i386"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    recipe = "%s; wine32 %s\n" % (recipe, wine or "unknown")
    if os.path.isfile(stamp) and open(stamp).read() == recipe and os.path.isdir(tree):
        return tree
    shutil.rmtree(tree, ignore_errors=True)
    if os.path.exists(stamp):
        os.remove(stamp)
    os.makedirs(tree)
    maker(tree, source, build)
    with open(stamp, "w") as f:
        f.write(recipe)
    return tree


def files_of(tree):
    """Every file below tree as its path relative to tree, in byte order."""
    out = []
    for folder, subs, names in os.walk(tree):
        subs.sort()
        for n in names:
            out.append(os.path.relpath(os.path.join(folder, n), tree))
    return sorted(out)
