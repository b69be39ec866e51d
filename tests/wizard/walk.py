#!/usr/bin/python3
"""Walks the installer's pages on a virtual display, as `make run` does
where there is no screen: a screenshot of every page, then what was
installed and where the shortcut went.

  walk.py --install EXE --driver WIZDRIVE --wine-root ROOT --arch ARCH --screens DIR
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wizard_session import SOURCE, Session  # noqa: E402

CLOSING = "Установка завершена"
COPYING = "Подождите, идёт копирование файлов."


def page_state(form):
    return (form["Message"].text, form["DestinationPanel"].visible, form["StartPanel"].visible,
            form["Next"].visible, form["Cancel"].text)


def snap(session, form, path):
    """The window with its frame, cut out of the screen."""
    ox, oy = form.origin
    whole = path + ".full.png"
    session.screenshot(whole)
    subprocess.run(["convert", whole, "-crop", "%dx%d+%d+%d" % (632 + 8, 303 + 34, ox - 4, oy - 30),
                    "+repage", path], check=True)
    os.remove(whole)


def link_target(path):
    """The target path written in a shortcut file (its ANSI local path)."""
    with open(path, "rb") as f:
        data = f.read()
    found = re.findall(rb"[A-Za-z]:\\[\x20-\x7e\xc0-\xff\\]+?\.exe", data)
    return found[-1].decode("cp1251") if found else "?"


def main():
    ap = argparse.ArgumentParser()
    for name in ("install", "driver", "wine-root", "arch", "screens"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()
    os.makedirs(args.screens, exist_ok=True)
    prefix_c = os.path.join(args.wine_root, "prefix", "drive_c")

    with Session(args.wine_root, args.arch, args.driver, os.getcwd()) as s:
        # With no window manager to frame it, Wine draws the window's frame
        # and title itself when it does not leave them to one.
        subprocess.run(s.wine_command("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                                      "/d", "N", "/f"), env=s.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        started = time.time() - 1

        s.start(args.install)
        s.wait_window()
        time.sleep(1)
        form = s.form()
        for page in range(1, 20):
            name = os.path.join(args.screens, "%02d-page.png" % page)
            snap(s, form, name)
            print("page %d: %s" % (page, name))
            print("  " + form["Message"].text.replace("\r\n", "\n  "))
            if not form["Next"].visible or not form["Next"].enabled:
                break
            state = page_state(form)
            s.click("Next")
            form = s.wait_for(lambda f: page_state(f) != state and f["Message"].text != COPYING
                              and (f["Next"].visible or f["Cancel"].focus), 600, "the next page")
            time.sleep(0.5)
            form = s.form()
        s.click("Cancel")
        s.installer.wait(60)

        # What this run wrote outside Wine's own folders.
        own = {"windows", "users", "programdata", "program files", "program files (x86)"}
        installed = []
        for root, dirs, files in os.walk(prefix_c):
            if root == prefix_c:
                dirs[:] = [d for d in dirs if d.lower() not in own]
            for f in files:
                path = os.path.join(root, f)
                if os.path.getmtime(path) >= started:
                    installed.append(path)
        links = []
        print("installed %d files:" % len(installed))
        for path in sorted(installed):
            print("  C:\\%s  %d bytes" % (os.path.relpath(path, prefix_c).replace("/", "\\"), os.path.getsize(path)))
        for base in (os.path.join(args.wine_root, "home"), os.path.join(prefix_c, "users")):
            for root, _dirs, files in os.walk(base, followlinks=True):
                for f in files:
                    if f.endswith(".lnk") and os.path.basename(root).lower() == "desktop":
                        path = os.path.join(root, f)
                        if path not in links:
                            links.append(path)
        for link in links:
            print("shortcut %s -> %s" % (link, link_target(link)))
        if not links:
            print("no shortcut was made")


if __name__ == "__main__":
    main()
