#!/usr/bin/python3
"""End-to-end tests of the wizard: the real executables under Wine on a
virtual display, read and driven through wizdrive.

Run one case: e2e_test.py Road.test_shipped_road. CTest passes the paths in
WIZ_* variables (tests/wizard/CMakeLists.txt).
"""
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wizard_session import (CAPTION, IDS, Session, desktop_links_in, hexed, read_bmp24,  # noqa: E402
                            winpath)

ENV = os.environ
SOURCE = ENV.get("WIZ_SOURCE", "")
WINE_ROOT = ENV.get("WIZ_WINE_ROOT", "")
ARCH = ENV.get("WIZ_ARCH", "win64")

CAPTION_HEX = hexed(CAPTION)
NO_SCRIPT = "отсутствуют необходимые для установки файлы"
COPYING = "Подождите, идёт копирование файлов."
CLOSING = "Установка завершена"
CANCEL = "отмена"
CLOSE = "закрыть"

FORM_COLOUR = (247, 238, 251)
PANEL_COLOUR = (207, 225, 239)
GAUGE_BACK = (250, 250, 192)
GAUGE_BAR = (182, 64, 238)
BUTTON_FACE = (170, 192, 221)


SHIPPED = os.path.join(SOURCE, "resources", "install.rules.cfg.ini")


def shipped_script():
    with open(SHIPPED, "rb") as f:
        return f.read()


def shown_pages(script_path):
    """The pages of a script as mkinstall show --json reads them: with the
    wizard's own interpreter, so no test reads the script format again."""
    r = subprocess.run([ENV["WIZ_MKINSTALL"], "show", "--json", script_path],
                       capture_output=True, check=True)
    return [json.loads(line) for line in r.stdout.decode("utf-8").splitlines()]


_shipped_page = []


def shipped_page():
    """The shipped script's destination page, read once."""
    if not _shipped_page:
        _shipped_page.append(next(p for p in shown_pages(SHIPPED) if p["page"] == "destination"))
    return _shipped_page[0]


def shipped_info():
    """The text of the shipped script's page, as the window holds it."""
    return shipped_page()["info"]


def shipped_files():
    """(name, sub-folder, resource name) of every file of the shipped page."""
    files = []
    for f in shipped_page()["files"]:
        name = f["dst"].rsplit("\\", 1)[-1]
        files.append((name, f["dst"][:len(f["dst"]) - len(name)], f["res"]))
    return files


def has_rules_resource(exe):
    import pefile
    pe = pefile.PE(exe, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    for rtype in getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None).entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []:
        if rtype.name is not None and str(rtype.name) == "RT_RCDATA":
            for entry in rtype.directory.entries:
                if entry.name is not None and str(entry.name) == "RULES":
                    return True
    return False


def drive_c(*parts):
    return os.path.join(WINE_ROOT, "prefix", "drive_c", *parts)


def desktop_links(name):
    """Every shortcut of that name on a desktop of the prefix."""
    return desktop_links_in((os.path.join(WINE_ROOT, "home"), drive_c("users")), name)


def dark_box(picture, left, top, width, height):
    """Bounding box of the dark (text) pixels inside a screen rectangle."""
    xs, ys = [], []
    for y in range(top, top + height):
        for x in range(left, left + width):
            if sum(picture.pixel(x, y)) < 250:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs), max(ys))


class WizardCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="wiz-e2e-")
        self.cwd = os.path.join(self.work, "cwd")
        os.makedirs(self.cwd)
        self.session = Session(WINE_ROOT, ARCH, ENV["WIZ_DRIVER"], self.cwd)
        self.session.__enter__()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.addCleanup(self.session.__exit__, None, None, None)

    def start(self, exe, cwd=None, env=None):
        self.session.start(exe, cwd, env)
        self.session.wait_window()
        return self.session.form()

    def assert_ended(self, seconds=30):
        try:
            self.session.installer.wait(seconds)
        except Exception:
            self.fail("the installer is still running %d s after it was closed" % seconds)

    def write_script(self, text, folder=None):
        with open(os.path.join(folder or self.cwd, "install.rules.cfg.ini"), "wb") as f:
            f.write(text)

    def wait_closing_page(self, seconds=60):
        # The window is read while its handler may still run: the focus on
        # Cancel is the closing page's last step.
        return self.session.wait_for(
            lambda f: f["Message"].text == CLOSING and f["Cancel"].text == CLOSE and f["Cancel"].focus,
            seconds, "the closing page")

    def assert_closing_page(self, form):
        self.assertEqual(form["Message"].text, CLOSING)
        self.assertFalse(form["Next"].visible, "Next must be hidden on the closing page")
        self.assertEqual(form["Cancel"].text, CLOSE)
        self.assertTrue(form["Cancel"].focus, "Cancel must have the focus on the closing page")
        self.assertFalse(form["DestinationPanel"].visible or form["StartPanel"].visible or form["Gauge"].visible)

    def shipped_road_setup(self):
        """The shipped executable when it carries its payloads; before
        that, the same road from a script file with plain entries."""
        files = shipped_files()
        exe = ENV["WIZ_INSTALL"]
        if has_rules_resource(exe):
            standins = ENV["WIZ_STANDINS"]
            want = {}
            for name, sub, res in files:
                with open(os.path.join(standins, res), "rb") as f:
                    want[(name, sub)] = f.read()
            return exe, want
        src = os.path.join(self.work, "src")
        os.makedirs(src)
        plain = []
        want = {}
        for i, (name, sub, _res) in enumerate(files):
            data = bytes((i * 31 + k * 7) % 256 for k in range(1000 + 137 * i))
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
            want[(name, sub)] = data
            plain.append(("%s | %s" % (name, sub) if sub else name).encode("cp1251"))
        # The shipped page again, its files read from the source folder.
        page = shipped_page()
        lines = [b"<cf>", b"!info", shipped_info().encode("cp1251"), b"!src",
                 winpath(src).encode("cp1251") + b"\\", b"!dst", page["dst"].encode("cp1251"), b"!files"] + plain + [
                 b"!ico", (page["link_default"] + "|" + page["link_target"]).encode("cp1251"), b"<end>", b""]
        self.write_script(b"\r\n".join(lines))
        return ENV["WIZ_NOSCRIPT"], want

    def assert_missing_script(self, form):
        self.assertEqual(form["Message"].text, NO_SCRIPT)
        self.assertTrue(form["Next"].visible)
        self.assertFalse(form["Next"].enabled, "Next must be disabled without a script")
        self.assertEqual(form["Cancel"].text, CANCEL)
        self.assertFalse(form["DestinationPanel"].visible or form["StartPanel"].visible or form["Gauge"].visible)


class Road(WizardCase):
    def test_shipped_road(self):
        exe, want = self.shipped_road_setup()
        chosen = "timoran road"
        shutil.rmtree(drive_c(chosen), True)
        for link in desktop_links("timoran.lnk"):
            os.remove(link)

        form = self.start(exe)
        self.assertEqual(form.caption, "  установка программы")
        self.assertEqual(form.client, (632, 303))
        self.assertEqual(form["Message"].text, shipped_info())
        self.assertEqual(form["FolderEdit"].text, "c:\\timoran\\")
        self.assertTrue(form["ShortcutCheck"].checked and form["ShortcutCheck"].enabled)
        self.assertTrue(form["DestinationPanel"].visible)
        self.assertFalse(form["Gauge"].visible or form["StartPanel"].visible)

        # A folder of the user's choice, typed without its backslash.
        self.session.set_text("FolderEdit", "c:\\" + chosen)
        self.session.click("Next")
        form = self.wait_closing_page(120)
        self.assert_closing_page(form)

        for (name, sub), data in sorted(want.items()):
            path = drive_c(chosen, *[p for p in sub.split("\\") if p], name)
            self.assertTrue(os.path.exists(path), "missing %s" % path)
            with open(path, "rb") as f:
                have = f.read()
            self.assertTrue(have == data, "%s: have %d bytes, want %d (identical)" % (path, len(have), len(data)))
        self.assertEqual(len(want), 24)

        links = desktop_links("timoran.lnk")
        self.assertEqual(len(links), 1, "have shortcuts %s, want one timoran.lnk" % links)
        with open(links[0], "rb") as f:
            lnk = f.read().lower()
        target = ("c:\\" + chosen + "\\timoran.exe").encode("cp1251")
        self.assertTrue(target in lnk or target.decode().encode("utf-16-le") in lnk,
                        "the shortcut does not point at %s" % target)

        self.session.click("Cancel")
        self.assert_ended()

    def test_cancel_on_first_page(self):
        shutil.rmtree(drive_c("timoran"), True)
        for link in desktop_links("timoran.lnk"):
            os.remove(link)
        script = shipped_script()
        exe = ENV["WIZ_INSTALL"]
        if not has_rules_resource(exe):
            self.write_script(script)
            exe = ENV["WIZ_NOSCRIPT"]
        form = self.start(exe)
        self.assertEqual(form["FolderEdit"].text, "c:\\timoran\\")
        self.session.click("Cancel")
        self.assert_ended()
        self.assertFalse(os.path.exists(drive_c("timoran")), "Cancel wrote the destination folder")
        self.assertEqual(desktop_links("timoran.lnk"), [])


class Scripts(WizardCase):
    def test_where_the_script_comes_from(self):
        script = shipped_script()
        info = shipped_info()
        beside = os.path.join(self.work, "beside")
        os.makedirs(beside)
        shutil.copy(ENV["WIZ_NOSCRIPT"], beside)
        noscript_beside = os.path.join(beside, os.path.basename(ENV["WIZ_NOSCRIPT"]))
        cases = [
            # name, executable, script in the current folder, script beside the exe, want
            ("no resource and no file", ENV["WIZ_NOSCRIPT"], None, None, "missing"),
            ("file beside the executable only", noscript_beside, None, script, "missing"),
            ("file in the current folder", ENV["WIZ_NOSCRIPT"], script, None, "page"),
            ("empty resource with a file present", ENV["WIZ_EMPTYRULES"], script, None, "missing"),
            ("empty file", ENV["WIZ_NOSCRIPT"], b"", None, "closing"),
        ]
        for name, exe, in_cwd, in_beside, want in cases:
            with self.subTest(name):
                for folder, text in ((self.cwd, in_cwd), (beside, in_beside)):
                    path = os.path.join(folder, "install.rules.cfg.ini")
                    if os.path.exists(path):
                        os.remove(path)
                    if text is not None:
                        self.write_script(text, folder)
                form = self.start(exe)
                if want == "missing":
                    self.assert_missing_script(form)
                    # The disabled Next wears the same face and black text.
                    time.sleep(0.5)
                    pic = self.session.screen()
                    ox, oy = form.origin
                    self.assertEqual(pic.pixel(ox + 438 + 3, oy + 267 + 3), BUTTON_FACE)
                    self.assertIsNotNone(dark_box(pic, ox + 441, oy + 270, 85, 25),
                                         "the disabled Next shows no black caption")
                elif want == "page":
                    self.assertEqual(form["Message"].text, info)
                    self.assertTrue(form["DestinationPanel"].visible)
                else:
                    self.assert_closing_page(form)
                self.session.click("Cancel")
                self.assert_ended()


class StartPage(WizardCase):
    def test_start_page(self):
        task_dir = os.path.join(self.work, "task")
        os.makedirs(task_dir)
        shutil.copy(ENV["WIZ_TASK"], task_dir)
        task = winpath(os.path.join(task_dir, os.path.basename(ENV["WIZ_TASK"]))).encode("cp1251")
        info = "Запуск задания"
        for ticked in (True, False):
            with self.subTest(ticked=ticked):
                for mark in ("task-started", "task-release", "task-done"):
                    if os.path.exists(os.path.join(task_dir, mark)):
                        os.remove(os.path.join(task_dir, mark))
                self.write_script(b"<start>\r\n!info\r\n" + info.encode("cp1251") + b"\r\n!start\r\n" +
                                  (b"y|" if ticked else b"n|") + task + b"\r\n<end>\r\n")
                form = self.start(ENV["WIZ_NOSCRIPT"])
                self.assertEqual(form["Message"].text, info)
                self.assertTrue(form["StartPanel"].visible)
                self.assertFalse(form["DestinationPanel"].visible)
                self.assertEqual(form["StartCheck"].checked, ticked)
                self.session.click("Next")
                if ticked:
                    started = os.path.join(task_dir, "task-started")
                    for _ in range(600):
                        if os.path.exists(started):
                            break
                        time.sleep(0.1)
                    self.assertTrue(os.path.exists(started), "the task was not started")
                    time.sleep(1)
                    self.assertIsNone(self.session.installer.poll())
                    self.assertEqual(self.session.form()["Message"].text, info,
                                     "the wizard went on while its task was running")
                    open(os.path.join(task_dir, "task-release"), "w").close()
                form = self.wait_closing_page()
                self.assert_closing_page(form)
                self.assertEqual(os.path.exists(os.path.join(task_dir, "task-done")), ticked)
                if not ticked:
                    self.assertFalse(os.path.exists(os.path.join(task_dir, "task-started")))
                self.session.click("Cancel")
                self.assert_ended()


class FailingCopy(WizardCase):
    def test_failing_copy_then_second_next(self):
        src = os.path.join(self.work, "src")
        dst = os.path.join(self.work, "dst")
        os.makedirs(src)
        originals = {
            "one.txt": b"first file\r\n" * 40,
            "two.bin": bytes(range(256)) * 9,
            "three.txt": b"third file\r\n" * 7,
        }
        for name, data in originals.items():
            with open(os.path.join(src, name + ".raw" if name == "two.bin" else name), "wb") as f:
                f.write(data)
        # two.bin is stored LZW-packed; an LZW source that cannot be opened
        # stops the copy with an error.
        self.session.drive("compress", winpath(os.path.join(src, "two.bin.raw")), winpath(os.path.join(src, "two.bin")))
        self.write_script(
            b"<cf>\r\n!info\r\n" + "Копирование с ошибкой".encode("cp1251") + b"\r\n!src\r\n" + winpath(src).encode() +
            b"\\\r\n!dst\r\n" + winpath(dst).encode() + b"\\\r\n!files\r\none.txt\r\ntwo.bin | \\sub\\ | lzw\r\n"
            b"three.txt\r\n<end>\r\n")
        form = self.start(ENV["WIZ_NOSCRIPT"])
        self.assertFalse(form["ShortcutCheck"].enabled or form["ShortcutCheck"].checked,
                         "without a shortcut line the option is unticked and disabled")

        held = self.session.hold(os.path.join(src, "two.bin"))
        try:
            self.session.click("Next")
            title, texts, icon, buttons = self.session.message_box()
            self.assertEqual(title, os.path.splitext(os.path.basename(ENV["WIZ_NOSCRIPT"]))[0])
            self.assertTrue(icon, "the error box has no icon")
            self.assertEqual(len(buttons), 1, "have buttons %r, want OK alone" % buttons)
            self.assertEqual(len(texts), 1, "have texts %r" % texts)
            self.assertLessEqual(ord(texts[0][-1]), ord("."), "have %r: the full stop rule" % texts[0])

            # Nothing is copied any more: the page says again what it is.
            form = self.session.form()
            self.assertEqual(form["Message"].text, "Копирование с ошибкой")
            self.assertTrue(form["DestinationPanel"].visible and form["Gauge"].visible and form["Next"].visible)
            self.assertTrue(form["Next"].enabled, "Next is free again for a second try")
            self.assertEqual(form["Cancel"].text, CANCEL)

            # The gauge as the failure left it: framed, its own colours.
            pic = self.session.screen()
            ox, oy = form.origin
            gx, gy = form["Gauge"].place
            self.assertEqual(pic.pixel(ox + gx + 503, oy + gy + 4), GAUGE_BACK)
            self.assertEqual(pic.pixel(ox + gx + 2, oy + gy + 4), GAUGE_BAR,
                             "the first file was copied: the bar must have started")
            self.session.message_box_ok()
        finally:
            self.session.release(held)

        self.session.click("Next")
        form = self.wait_closing_page()
        self.assert_closing_page(form)
        for name, sub in (("one.txt", ""), ("two.bin", "sub"), ("three.txt", "")):
            with open(os.path.join(dst, sub, name), "rb") as f:
                have = f.read()
            self.assertTrue(have == originals[name], "%s: have %d bytes, want %d" % (name, len(have), len(originals[name])))
        self.session.click("Cancel")
        self.assert_ended()


class Skin(WizardCase):
    def test_colours_picture_and_pressed_text(self):
        self.write_script(shipped_script())
        form = self.start(ENV["WIZ_NOSCRIPT"])
        time.sleep(1)
        pic = self.session.screen()
        ox, oy = form.origin

        def at(x, y):
            return pic.pixel(ox + x, oy + y)

        samples = [
            ("window", (110, 150), FORM_COLOUR),
            ("window under the buttons", (300, 290), FORM_COLOUR),
            ("destination panel", (120 + 400, 166 + 85), PANEL_COLOUR),
            ("Next face, top left inside the margin", (438 + 3, 267 + 3), BUTTON_FACE),
            ("Next face, bottom right inside the margin", (438 + 87, 267 + 27), BUTTON_FACE),
            ("Cancel face", (534 + 4, 267 + 26), BUTTON_FACE),
        ]
        for name, (x, y), want in samples:
            self.assertEqual(at(x, y), want, "%s at %d,%d" % (name, x, y))

        # Wine may round a channel by one on its way to the screen.
        side = read_bmp24(ENV["WIZ_SIDE_BMP"])
        for x, y in ((0, 0), (50, 20), (99, 299), (20, 246), (70, 150)):
            have, want = at(1 + x, 1 + y), side[y][x]
            self.assertTrue(all(abs(h - w) <= 2 for h, w in zip(have, want)),
                            "side picture pixel %d,%d: have %s, want %s" % (x, y, have, want))
        # And every other pixel of it: the picture is unpacked at start.
        wrong = [(x, y, at(1 + x, 1 + y), side[y][x]) for y in range(300) for x in range(100)
                 if any(abs(h - w) > 2 for h, w in zip(at(1 + x, 1 + y), side[y][x]))]
        self.assertEqual(wrong[:3], [], "%d side picture pixels differ (x, y, have, want)" % len(wrong))

        face = (438 + 3, 267 + 3, 85, 25)
        released = dark_box(pic, ox + face[0], oy + face[1], face[2], face[3])
        self.session.press("Next")
        time.sleep(1)
        pressed_pic = self.session.screen()
        pressed = dark_box(pressed_pic, ox + face[0], oy + face[1], face[2], face[3])
        self.session.unpress("Next")
        self.assertIsNotNone(released, "no caption on Next")
        self.assertEqual(pressed, (released[0] + 1, released[1] + 1, released[2] + 1, released[3] + 1),
                         "pressed text box vs released %s" % (released,))
        self.assertEqual(pressed_pic.pixel(ox + 438 + 3, oy + 267 + 3), BUTTON_FACE, "the face moved")
        self.assertEqual(self.session.form()["Message"].text, shipped_info(),
                         "a press released outside the button must not click it")

        # Painted over again, as when the window is uncovered: the skin
        # comes back with the buttons' own paint.
        self.session.redraw()
        time.sleep(1)
        pic = self.session.screen()
        for name, x in (("Next", 438), ("Cancel", 534)):
            self.assertEqual(pic.pixel(ox + x + 3, oy + 267 + 3), BUTTON_FACE, name + " after a repaint")
        self.assertEqual(dark_box(pic, ox + face[0], oy + face[1], face[2], face[3]), released,
                         "Next's caption after a repaint")


class Layout(WizardCase):
    def test_places_tab_order_and_focus_paint(self):
        self.write_script(shipped_script())
        form = self.start(ENV["WIZ_NOSCRIPT"])
        self.assertEqual(form.client, (632, 303))
        style_sizebox, style_maximize, style_minimize, style_sysmenu = 0x40000, 0x10000, 0x20000, 0x80000
        self.assertFalse(form.style & (style_sizebox | style_maximize), "the window must not resize or maximize")
        self.assertTrue(form.style & style_minimize and form.style & style_sysmenu)
        places = [
            # control, parent, place, size
            ("Next", None, (438, 267), (91, 31)),
            ("Cancel", None, (534, 267), (91, 31)),
            ("Message", None, (120, 0), (505, 137)),
            ("Gauge", None, (120, 154), (505, 8)),
            ("DestinationPanel", None, (120, 166), (505, 95)),
            ("StartPanel", None, (120, 166), (505, 95)),
            ("FolderLabel", "DestinationPanel", (20, 19), (132, 16)),
            ("FolderEdit", "DestinationPanel", (160, 16), (329, 24)),
            ("ShortcutCheck", "DestinationPanel", (16, 64), (249, 17)),
            ("Separator", "DestinationPanel", (16, 53), (481, 2)),
            ("StartCheck", "StartPanel", (16, 40), (361, 17)),
            ("PictureFrame", None, (0, 0), (102, 302)),
            ("Picture", "PictureFrame", (1, 1), (100, 300)),
        ]
        for name, parent, place, size in places:
            with self.subTest(name):
                want_parent = form[parent].id if parent else 0
                self.assertEqual((form[name].parent, form[name].place, form[name].size), (want_parent, place, size))
        self.assertTrue(form["Next"].focus, "Next, first in the tab order, starts with the focus")

        # Tab walks Next, Cancel, FolderEdit, ShortcutCheck (StartPanel is hidden), and
        # a button that gets the focus wears its skin.
        want = ["Cancel", "FolderEdit", "ShortcutCheck", "Next"]
        have = []
        for name in want:
            self.session.key(9)  # VK_TAB
            form = self.session.wait_for(lambda f: f[name].focus, 10, "the focus on " + name)
            have.append(name)
            if name in ("Cancel", "Next"):
                time.sleep(0.5)
                pic = self.session.screen()
                ox, oy = form.origin
                x, y = form[name].place
                self.assertEqual(pic.pixel(ox + x + 3, oy + y + 3), BUTTON_FACE, name + " lost its face")
        self.assertEqual(have, want)


class SafeStart(WizardCase):
    def test_planted_dll_not_loaded(self):
        # uxtheme.dll is loaded by name while the window is built. Forced to
        # prefer native DLLs, Wine would take one from the executable's
        # folder if the search still looked there.
        name = "uxtheme"
        overrides = {"WINEDLLOVERRIDES": "%s=n,b" % name}
        app = os.path.join(self.work, "downloads")
        os.makedirs(app)
        shutil.copy(ENV["WIZ_PLANTED"], os.path.join(app, name + ".dll"))
        mark = os.path.join(app, "planted-was-loaded")

        # The planted DLL is loadable: the ordinary search from its folder
        # takes it, so the check below cannot pass by accident.
        shutil.copy(ENV["WIZ_DRIVER"], app)
        probe = Session(WINE_ROOT, ARCH, os.path.join(app, os.path.basename(ENV["WIZ_DRIVER"])), app)
        probe.display = self.session.display
        probe.drive("loadlib", name + ".dll", extra_env=overrides)
        self.assertTrue(os.path.exists(mark), "the planted DLL does not load even by the ordinary search")
        os.remove(mark)

        shutil.copy(ENV["WIZ_NOSCRIPT"], app)
        self.write_script(shipped_script())
        self.start(os.path.join(app, os.path.basename(ENV["WIZ_NOSCRIPT"])), env=overrides)
        self.session.click("Cancel")
        self.assert_ended()
        self.assertFalse(os.path.exists(mark), "the installer loaded the DLL planted beside it")


class Faults(WizardCase):
    # WM_APP + 0x77: the test build's window procedures throw on it.
    FAULT = 0x8077
    TARGETS = [("form", 0, "TFormMain"), ("DestinationPanel", None, "TPanel"), ("StartPanel", None, "TPanel"),
               ("PictureFrame", None, "TPanel"), ("Message", None, "TLabel"), ("Gauge", None, "TGauge"),
               ("Separator", None, "TBevel"), ("Picture", None, "TImage"), ("Next", None, "Button"),
               ("Cancel", None, "Button")]

    def wait_no_message_box(self, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.session.drive("msgbox", "0.2", check=False)[:1] == ["error no message box"]:
                return
            time.sleep(0.2)
        self.fail("the message box is still open")

    def test_every_window_procedure_catches_and_the_program_goes_on(self):
        self.write_script(shipped_script())
        form = self.start(ENV["WIZ_FAULTS"])
        info = form["Message"].text
        for name, ident, cls in self.TARGETS:
            with self.subTest(name):
                self.session.drive("post", CAPTION_HEX, IDS[name] if ident is None else ident, self.FAULT)
                title, texts, icon, buttons = self.session.message_box()
                self.assertEqual(title, "install_faults")
                self.assertEqual(texts, ["injected fault in " + cls + "."])
                self.assertTrue(icon, "the box shows no error icon")
                self.assertEqual(len(buttons), 1)
                self.session.message_box_ok()
                self.wait_no_message_box()
                # Still running, still on its page, still answering.
                form = self.session.form()
                self.assertEqual(form["Message"].text, info)
                self.assertTrue(form["DestinationPanel"].visible)
                self.assertIsNone(self.session.installer.poll(), "the installer ended")
        self.session.click("Cancel")
        self.assert_ended()
        self.assertEqual(self.session.installer.returncode, 0)


LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


def read_log(path):
    """The log's lines without their time stamps; each must carry one."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    lines = []
    for line in text.split("\r\n")[:-1]:
        m = LOG_LINE.match(line)
        if not m:
            raise AssertionError("log line without a time stamp: %r" % line)
        lines.append(m.group(1))
    return lines


def desktop_folder():
    """The folder that the prefix's user sees as the desktop."""
    users = drive_c("users")
    for user in sorted(os.listdir(users)):
        desk = os.path.join(users, user, "Desktop")
        if user != "Public" and os.path.isdir(desk):
            return os.path.realpath(desk)
    raise AssertionError("no desktop folder in %s" % users)


class Unattended(WizardCase):
    """The installer run with switches, by a deployment tool or a person."""

    def fresh(self, *names):
        for name in names:
            path = drive_c(name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.exists(path):
                os.remove(path)
        for link in desktop_links("timoran.lnk"):
            os.remove(link)

    def assert_installed(self, folder_parts, want):
        for (name, sub), data in sorted(want.items()):
            path = drive_c(*folder_parts, *[p for p in sub.split("\\") if p], name)
            self.assertTrue(os.path.exists(path), "missing %s" % path)
            with open(path, "rb") as f:
                self.assertTrue(f.read() == data, "%s differs" % path)

    def test_silent_install_of_the_shipped_installer(self):
        exe, want = self.shipped_road_setup()
        self.fresh("other place", "unattended.log")
        windows, code = self.session.run(exe, "/S /D=c:\\other place /LOG=c:\\unattended.log")
        self.assertEqual(code, 0)
        self.assertEqual(windows, [], "a silent install showed a window")
        self.assertEqual(len(want), 24)
        self.assert_installed(["other place"], want)
        links = desktop_links("timoran.lnk")
        self.assertEqual(len(links), 1, "have shortcuts %s" % links)

        log = read_log(drive_c("unattended.log"))
        self.assertTrue(log[0].startswith("begin "), log[0])
        self.assertIn("page destination: c:\\other place", log)
        files = [l for l in log if l.startswith("file ")]
        self.assertEqual(len(files), 24, "\n".join(log))
        sizes = {len(d) for d in want.values()}
        for line in files:
            m = re.match(r"file c:\\other place\\.*: (\d+) bytes$", line)
            self.assertTrue(m and int(m.group(1)) in sizes, line)
        self.assertTrue(any(l.startswith("shortcut ") and l.endswith(" -> c:\\other place\\timoran.exe")
                            for l in log), "\n".join(log))
        self.assertEqual(log[-2:], ["page closing", "end: exit code 0"])

    def test_destination_with_blanks_and_cyrillic(self):
        exe, want = self.shipped_road_setup()
        folder = ["Программы", "тиморан 2"]
        dest = "c:\\" + "\\".join(folder)
        self.fresh(folder[0], "cyrillic.log")
        windows, code = self.session.run(exe, "/S /LOG=c:\\cyrillic.log /D=" + dest)
        self.assertEqual((windows, code), ([], 0))
        self.assert_installed(folder, want)
        self.assertIn("page destination: " + dest, read_log(drive_c("cyrillic.log")))

        # A person sees the same folder on the page, and closing early is
        # told apart from success.
        self.fresh(folder[0])
        p = self.session.run_watched(exe, "/D=" + dest)
        self.session.wait_window()
        self.assertEqual(self.session.form()["FolderEdit"].text, dest)
        self.session.click("Cancel")
        windows, code = self.session.watched_result(p)
        self.assertEqual(code, 1, "closed before the end")
        self.assertEqual([c for c, _t in windows], ["TFormMain"])
        self.assertFalse(os.path.exists(drive_c(folder[0])))

    def test_folder_that_cannot_be_made(self):
        exe, _want = self.shipped_road_setup()
        self.fresh("blocker", "blocked.log")
        with open(drive_c("blocker"), "wb") as f:
            f.write(b"a file where the folder would go")
        windows, code = self.session.run(exe, "/S /D=c:\\blocker\\sub /LOG=c:\\blocked.log")
        self.assertEqual(code, 4)
        self.assertEqual(windows, [], "a silent install showed a window")
        log = read_log(drive_c("blocked.log"))
        errors = [l for l in log if l.startswith("error 4: ")]
        self.assertEqual(len(errors), 1, "\n".join(log))
        self.assertIn("c:\\blocker\\sub", errors[0])
        self.assertEqual(log[-1], "end: exit code 4")
        self.assertEqual(desktop_links("timoran.lnk"), [])

    def test_unknown_switch_and_unwritable_log(self):
        exe, _want = self.shipped_road_setup()
        self.fresh("timoran", "switch.log")
        unknown = "неизвестный ключ командной строки: /Q"
        windows, code = self.session.run(exe, "/S /Q /LOG=c:\\switch.log")
        self.assertEqual((windows, code), ([], 2))
        log = read_log(drive_c("switch.log"))
        self.assertEqual(log[1:], ["error 2: неизвестный ключ командной строки: /Q", "end: exit code 2"])

        # A log that cannot be written stops the run before anything else.
        windows, code = self.session.run(exe, '/S /LOG="c:\\no such folder\\x.log"')
        self.assertEqual((windows, code), ([], 7))
        self.assertFalse(os.path.exists(drive_c("timoran")))

        # A person is told, with the switches there are, and nothing runs.
        p = self.session.run_watched(exe, "/Q")
        title, texts, icon, _buttons = self.session.message_box()
        self.assertTrue(texts and texts[0].startswith(unknown), texts)
        self.assertIn("/LOG=", texts[0])
        self.assertTrue(icon)
        self.session.message_box_ok()
        windows, code = self.session.watched_result(p)
        self.assertEqual(code, 2)
        self.assertEqual([c for c, _t in windows], ["#32770"])
        self.assertFalse(os.path.exists(drive_c("timoran")))


class FailedSteps(WizardCase):
    """What a failed shortcut or start leaves: the page as it was, a second
    Next that does the whole action again, an unticked option that lets
    the wizard go on; unattended, the step's exit code."""

    def check(self, script, option, mess_after, code, message_part):
        self.write_script(script)
        exe = ENV["WIZ_NOSCRIPT"]
        log_path = drive_c("steps.log")
        for path in (log_path,):
            if os.path.exists(path):
                os.remove(path)
        p = self.session.run_watched(exe, "/LOG=c:\\steps.log")
        self.session.wait_window()
        info = self.session.form()["Message"].text
        self.assertTrue(self.session.form()[option].checked)
        for _press in range(2):
            self.session.click("Next")
            _title, texts, _icon, _buttons = self.session.message_box()
            self.assertTrue(texts and message_part in texts[0], texts)
            self.session.message_box_ok()
            form = self.session.wait_for(lambda f: f["Next"].enabled, 30, "the page back")
            self.assertEqual(form["Message"].text, mess_after if mess_after is not None else info)
            self.assertTrue(form["Next"].visible)
        self.session.click(option)
        self.session.wait_for(lambda f: not f[option].checked, 30, "the option unticked")
        self.session.click("Next")
        self.wait_closing_page()
        self.session.click("Cancel")
        _windows, result = self.session.watched_result(p)
        self.assertEqual(result, 0, "the closing page was reached")
        log = read_log(log_path)
        self.assertEqual(len([l for l in log if l.startswith("error %d: " % code)]), 2, "\n".join(log))
        self.assertEqual(log[-2:], ["page closing", "end: exit code 0"])

        os.remove(log_path)
        windows, result = self.session.run(exe, "/S /LOG=c:\\steps.log")
        self.assertEqual((windows, result), ([], code))
        self.assertEqual(read_log(log_path)[-1], "end: exit code %d" % code)

    def test_failed_shortcut(self):
        src = os.path.join(self.work, "src")
        os.makedirs(src)
        with open(os.path.join(src, "timoran.exe"), "wb") as f:
            f.write(b"MZ stand-in")
        shutil.rmtree(drive_c("steps"), True)
        for link in desktop_links("timoran.lnk"):
            os.remove(link)
        # A folder where the link file would go: the link cannot be saved.
        blocked = os.path.join(desktop_folder(), "timoran.lnk")
        os.makedirs(blocked, exist_ok=True)
        self.addCleanup(shutil.rmtree, blocked, True)
        script = ("<cf>\r\n!info\r\nЯрлык\r\n!src\r\n" + winpath(src) + "\\\r\n!dst\r\nc:\\steps\\\r\n"
                  "!files\r\ntimoran.exe\r\n!ico\r\ny|timoran.exe\r\n<end>\r\n").encode("cp1251")
        self.check(script, "ShortcutCheck", None, 5, "")
        self.assertTrue(os.path.exists(drive_c("steps", "timoran.exe")))

    def test_failed_start(self):
        script = ("<start>\r\n!info\r\nЗапуск\r\n!start\r\ny|c:\\nowhere\\task.exe\r\n<end>\r\n"
                  ).encode("cp1251")
        self.check(script, "StartCheck", None, 6, "c:\\nowhere\\task.exe")


def product_picture(path):
    """A 100 x 300 side picture of the product's own, as a BMP file: stripes
    no part of the stub's picture has, each pixel telling its place."""
    import struct
    rows = b""
    for y in range(299, -1, -1):
        line = b"".join(bytes([(x * 2) % 256, (y // 3) % 256, 40 if (x // 10 + y // 10) % 2 else 220])
                        for x in range(100))
        rows += line
    header = struct.pack("<IiiHHIIiiII", 40, 100, 300, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


def local_appdata(*parts):
    """A folder under the prefix user's %LOCALAPPDATA%."""
    users = drive_c("users")
    for user in sorted(os.listdir(users)):
        if user != "Public" and os.path.isdir(os.path.join(users, user)):
            return os.path.join(users, user, "AppData", "Local", *parts)
    raise AssertionError("no user in %s" % users)


class Product(WizardCase):
    """An installer built by mkinstall for a product of one's own: its side
    picture, a folder by variable, and the start program that follows the
    folder chosen."""

    def build(self):
        src = os.path.join(self.work, "src")
        os.makedirs(src)
        shutil.copy(ENV["WIZ_TASK"], os.path.join(src, "wiztask.exe"))
        product_picture(os.path.join(src, "side.bmp"))
        shutil.copy(os.path.join(SOURCE, "tests", "tools", "stub", "test_stub.ico"), os.path.join(src, "app.ico"))
        lines = ["<product>", "!name", "Acme Notes", "!version", "1.2", "!publisher", "Acme",
                 "!icon", "app.ico", "!picture", "side.bmp", "<end>",
                 "<cf>", "!info", "Установка Acme Notes", "!dst", "%LOCALAPPDATA%\\Programs\\Acme\\",
                 "!files", "wiztask.exe | \\bin\\ | r:TASK", "<end>",
                 "<start>", "!info", "Запустить?", "!start",
                 "y|%LOCALAPPDATA%\\Programs\\Acme\\bin\\wiztask.exe", "<end>"]
        script = os.path.join(self.work, "setup.ini")
        with open(script, "wb") as f:
            f.write(b"\xef\xbb\xbf" + "\r\n".join(lines).encode("utf-8") + b"\r\n")
        exe = os.path.join(self.work, "acme-setup.exe")
        r = subprocess.run([ENV["WIZ_MKINSTALL"], "build", script, "--src", src, "-o", exe,
                            "--stub", ENV["WIZ_INSTALL"]], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return exe, os.path.join(src, "side.bmp")

    def test_folder_by_variable_own_picture_and_start_program_moved(self):
        exe, side_bmp = self.build()

        # The page shows the folder expanded, and the product's picture.
        form = self.start(exe)
        installed = local_appdata("Programs", "Acme")  # the prefix exists now
        shutil.rmtree(installed, True)
        folder = form["FolderEdit"].text
        self.assertRegex(folder, r"(?i)^c:\\users\\[^\\%]+\\AppData\\Local\\Programs\\Acme\\$")
        time.sleep(1)
        pic = self.session.screen()
        ox, oy = form.origin
        side = read_bmp24(side_bmp)
        wrong = [(x, y, pic.pixel(ox + 1 + x, oy + 1 + y), side[y][x])
                 for y in range(0, 300, 3) for x in range(0, 100, 3)
                 if any(abs(h - w) > 2 for h, w in zip(pic.pixel(ox + 1 + x, oy + 1 + y), side[y][x]))]
        self.assertEqual(wrong[:3], [], "%d side picture pixels differ (x, y, have, want)" % len(wrong))
        self.session.click("Cancel")
        self.assert_ended()

        # Silent, the script's folder: the program is started from there.
        os.makedirs(os.path.join(installed, "bin"))
        open(os.path.join(installed, "bin", "task-release"), "w").close()
        windows, code = self.session.run(exe, "/S /LOG=c:\\acme.log")
        self.assertEqual((windows, code), ([], 0))
        self.assertTrue(os.path.exists(os.path.join(installed, "bin", "task-done")),
                        "the start program did not run from %LOCALAPPDATA%")
        log = read_log(drive_c("acme.log"))
        self.assertIn("page destination: " + folder, log)
        self.assertIn("started " + folder + "bin\\wiztask.exe: exit code 0", log)

        # Another folder by /D=: the start program follows it.
        other = drive_c("acme other")
        shutil.rmtree(other, True)
        os.makedirs(os.path.join(other, "bin"))
        open(os.path.join(other, "bin", "task-release"), "w").close()
        windows, code = self.session.run(exe, "/S /D=c:\\acme other /LOG=c:\\acme2.log")
        self.assertEqual((windows, code), ([], 0))
        self.assertTrue(os.path.exists(os.path.join(other, "bin", "wiztask.exe")))
        self.assertTrue(os.path.exists(os.path.join(other, "bin", "task-done")),
                        "the start program did not follow /D=")
        self.assertIn("started c:\\acme other\\bin\\wiztask.exe: exit code 0",
                      read_log(drive_c("acme2.log")))


STOP_QUESTION = "Прервать копирование файлов?\r\nУже скопированные файлы останутся на месте."
IDYES, IDNO = 6, 7
WM_CLOSE, WM_SYSCOMMAND, SC_CLOSE, EM_SETSEL = 0x10, 0x112, 0xF060, 0xB1
VK_RETURN, VK_ESCAPE, VK_TAB = 13, 27, 9

# The large file's size before packing, in MB: its copy under Wine must
# last seconds, so that the window can be read and driven while it runs.
BIG_MB = int(ENV.get("WIZ_BIG_MB", "1200"))


def big_packed_file(megabytes):
    """An LZW-packed file of that many MB of text-like bytes (sixteen letters
    drawn with a fixed seed), made once and kept beside the Wine prefix:
    (path, size unpacked, SHA-256 unpacked). Generated, never committed."""
    folder = os.path.join(WINE_ROOT, "big-files")
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, "text-%dmb" % megabytes)
    if not os.path.exists(base + ".lzw"):
        letters = bytes(b"abcdefghijklmnop"[i % 16] for i in range(256))
        rng = random.Random(23)
        digest = hashlib.sha256()
        with open(base + ".raw", "wb") as f:
            for _ in range(megabytes):
                chunk = rng.randbytes(1 << 20).translate(letters)
                digest.update(chunk)
                f.write(chunk)
        subprocess.run([ENV["WIZ_MKINSTALL"], "compress", "--method", "lzw", base + ".raw", base + ".tmp"],
                       check=True, stdout=subprocess.DEVNULL)
        os.remove(base + ".raw")
        with open(base + ".sha256", "w") as f:
            f.write(digest.hexdigest())
        os.rename(base + ".tmp", base + ".lzw")
    with open(base + ".sha256") as f:
        return base + ".lzw", megabytes << 20, f.read().strip()


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names)


class Responsive(WizardCase):
    """The window while it works: it answers, its gauge moves within a
    large file, a close asks whether to stop the copy, keys work."""

    INFO = "Большой файл"
    FIRST = b"the first file, in place before the large one\r\n" * 50

    def wait_until(self, predicate, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if predicate():
                return
            time.sleep(0.2)
        self.fail("timed out waiting for " + what)

    def start_big_copy(self, log_name):
        """A page that copies a small file and then the large packed one,
        run with a log; Next pressed. Returns (watched run, destination
        folder, the large file's size and digest, the log's path) once the
        large file is being written."""
        packed, size, digest = big_packed_file(BIG_MB)
        src = os.path.join(self.work, "src")
        os.makedirs(src)
        # The large file is written to memory where there is some: on a
        # disk the kernel holds a writer that outruns it (its limit of
        # dirty pages) inside a write for a second or more, which would
        # tell of the disk, not of the window.
        dst = os.path.join(self.work, "dst")
        if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
            dst = os.path.join(tempfile.mkdtemp(prefix="wiz-e2e-", dir="/dev/shm"), "dst")
            self.addCleanup(shutil.rmtree, os.path.dirname(dst), True)
        with open(os.path.join(src, "first.txt"), "wb") as f:
            f.write(self.FIRST)
        os.symlink(packed, os.path.join(src, "big.bin"))
        self.write_script(("<cf>\r\n!info\r\n" + self.INFO + "\r\n!src\r\n" + winpath(src) + "\\\r\n!dst\r\n" +
                           winpath(dst) + "\\\r\n!files\r\nfirst.txt\r\nbig.bin | \\big\\ | lzw\r\n<end>\r\n"
                           ).encode("cp1251"))
        log = drive_c(log_name)
        if os.path.exists(log):
            os.remove(log)
        run = self.session.run_watched(ENV["WIZ_NOSCRIPT"], "/LOG=c:\\" + log_name, seconds=900)
        self.session.wait_window()
        self.session.click("Next")
        big = os.path.join(dst, "big", "big.bin")
        self.wait_until(lambda: os.path.exists(big), 120, "the large file to be started")
        return run, dst, size, digest, log

    def answer_question(self, ident):
        """The question a close asks during the copy, answered with ident."""
        title, texts, buttons = self.session.question_box()
        self.assertEqual(title, os.path.splitext(os.path.basename(ENV["WIZ_NOSCRIPT"]))[0])
        self.assertEqual(texts, [STOP_QUESTION])
        self.assertEqual(sorted(b[0] for b in buttons), [IDYES, IDNO], "have buttons %r" % buttons)
        self.assertEqual([b[0] for b in buttons if b[2]], [IDNO], "No must be the default: %r" % buttons)
        self.session.message_box_press(ident)

    def assert_stopped(self, run, dst, log):
        """A copy stopped by yes: the window closed early, the large file
        gone without a trace, the file before it whole, the stop logged."""
        windows, code = self.session.watched_result(run)
        self.assertEqual(code, 1, "a window closed before the end")
        self.assertEqual(files_below(dst), ["first.txt"], "a partial or temporary file was left")
        with open(os.path.join(dst, "first.txt"), "rb") as f:
            self.assertTrue(f.read() == self.FIRST, "the file installed before the stop changed")
        lines = read_log(log)
        self.assertIn("stopped by the user", lines)
        self.assertEqual([l for l in lines if l.startswith("file ")],
                         ["file %s\\first.txt: %d bytes" % (winpath(dst), len(self.FIRST))])
        self.assertEqual(lines[-1], "end: exit code 1")

    def test_gauge_moves_within_a_large_file_and_yes_stops_the_copy(self):
        run, dst, _size, _digest, log = self.start_big_copy("stop.log")
        form = self.session.form()
        self.assertEqual(form["Message"].text, COPYING)
        self.assertFalse(form["Next"].enabled, "Next must be disabled during the copy")
        # A press of Next now starts no second copy.
        self.session.click("Next")
        # The gauge, read while the large file is written, grows; and the
        # window takes each message within a second (wizdrive gives each
        # of its questions a second).
        self.assertEqual(self.session.answers(1000), "answered", "the window did not answer within a second")
        positions = []
        deadline = time.time() + 300
        while len(positions) < 4 and time.time() < deadline:
            pos, maximum, shown = self.session.gauge()
            self.assertTrue(shown and maximum == 1000, (pos, maximum, shown))
            self.assertLess(pos, maximum, "the copy ended before the gauge was read four times; "
                            "have %s: raise WIZ_BIG_MB" % positions)
            if not positions or pos > positions[-1]:
                positions.append(pos)
        self.assertEqual(len(positions), 4, "the gauge stood still: have %s" % positions)
        self.assertEqual(self.session.form()["Message"].text, COPYING, "the copy ended early")

        self.session.click("Cancel")
        self.answer_question(IDYES)
        self.assert_stopped(run, dst, log)

    def test_no_goes_on_with_the_copy(self):
        run, dst, size, digest, log = self.start_big_copy("goes-on.log")
        self.session.click("Cancel")
        self.answer_question(IDNO)
        form = self.wait_closing_page(600)
        self.assert_closing_page(form)
        big = os.path.join(dst, "big", "big.bin")
        self.assertEqual(os.path.getsize(big), size)
        self.assertEqual(sha256_of(big), digest, "the large file differs")
        self.session.click("Cancel")
        _windows, code = self.session.watched_result(run)
        self.assertEqual(code, 0)
        lines = read_log(log)
        self.assertFalse([l for l in lines if l.startswith("stopped")], "\n".join(lines))
        self.assertEqual(lines[-2:], ["page closing", "end: exit code 0"])

    def test_escape_and_the_title_bar_close_ask_too(self):
        run, dst, _size, _digest, log = self.start_big_copy("close.log")
        # The focus went from the disabled Next to Cancel: Escape reaches it.
        self.session.wait_for(lambda f: f["Cancel"].focus, 30, "the focus on Cancel")
        self.session.key(VK_ESCAPE)
        self.answer_question(IDNO)
        # No lets the copy go on: once the box is down (Wine without a
        # window manager holds the thread up to a second while it takes a
        # window off the screen), the window answers and the gauge moves.
        self.wait_until(lambda: self.session.answers(1000) == "answered", 30, "the window to answer after No")
        before = self.session.gauge()[0]
        self.wait_until(lambda: self.session.gauge()[0] > before, 60, "the gauge to move on after No")
        self.assertEqual(self.session.form()["Message"].text, COPYING, "No must let the copy go on")
        # The title bar's close, as the system sends it.
        self.session.post(None, WM_SYSCOMMAND, SC_CLOSE)
        self.answer_question(IDYES)
        self.assert_stopped(run, dst, log)

    def test_window_answers_while_a_started_program_runs(self):
        task_dir = os.path.join(self.work, "task")
        os.makedirs(task_dir)
        shutil.copy(ENV["WIZ_TASK"], task_dir)
        task = winpath(os.path.join(task_dir, os.path.basename(ENV["WIZ_TASK"])))
        self.write_script(("<start>\r\n!info\r\nЗапуск\r\n!start\r\ny|" + task + "\r\n<end>\r\n").encode("cp1251"))
        log = drive_c("program.log")
        if os.path.exists(log):
            os.remove(log)
        run = self.session.run_watched(ENV["WIZ_NOSCRIPT"], "/LOG=c:\\program.log")
        self.session.wait_window()
        self.session.click("Next")
        started = os.path.join(task_dir, "task-started")
        self.wait_until(lambda: os.path.exists(started), 60, "the task to start")
        for _ in range(3):
            self.assertEqual(self.session.answers(1000), "answered", "the window did not answer within a second")
        self.assertFalse(self.session.form()["Next"].enabled, "Next must be disabled while the task runs")
        # A close while the program runs waits for its end.
        self.session.post(None, WM_SYSCOMMAND, SC_CLOSE)
        self.assertEqual(self.session.answers(1000), "answered")
        time.sleep(1)
        self.assertIsNone(run.poll(), "the installer ended while its task ran")
        self.assertEqual(self.session.form()["Message"].text, "Запуск")
        open(os.path.join(task_dir, "task-release"), "w").close()
        _windows, code = self.session.watched_result(run)
        self.assertEqual(code, 0, "the task ended and the closing page was reached")
        self.assertTrue(os.path.exists(os.path.join(task_dir, "task-done")))
        self.assertEqual(read_log(log)[-2:], ["page closing", "end: exit code 0"])

    def test_enter_escape_and_select_all(self):
        src = os.path.join(self.work, "src")
        dst = os.path.join(self.work, "dst")
        os.makedirs(src)
        with open(os.path.join(src, "one.txt"), "wb") as f:
            f.write(b"one\r\n")
        self.write_script(("<cf>\r\n!info\r\nКлавиши\r\n!src\r\n" + winpath(src) + "\\\r\n!dst\r\n" + winpath(dst) +
                           "\\\r\n!files\r\none.txt\r\n<end>\r\n").encode("cp1251"))
        run = self.session.run_watched(ENV["WIZ_NOSCRIPT"], "/LOG=c:\\keys.log")
        self.session.wait_window()
        for name in ("Cancel", "FolderEdit"):
            self.session.key(VK_TAB)
            self.session.wait_for(lambda f: f[name].focus, 10, "the focus on " + name)
        folder = self.session.form()["FolderEdit"].text
        # Ctrl+A (the character 1 it types) selects the whole folder.
        self.session.post("FolderEdit", EM_SETSEL)
        self.assertEqual(self.session.selection("FolderEdit"), (0, 0))
        self.session.type_char("FolderEdit", 1)
        self.wait_until(lambda: self.session.selection("FolderEdit") == (0, len(folder)), 10,
                        "the whole folder selected")
        self.assertEqual(self.session.form()["FolderEdit"].text, folder, "Ctrl+A changed the folder")
        # Enter in the folder box presses Next: the files are copied.
        self.session.key(VK_RETURN)
        self.wait_closing_page()
        self.assertTrue(os.path.exists(os.path.join(dst, "one.txt")))
        # Escape presses "закрыть".
        self.session.key(VK_ESCAPE)
        _windows, code = self.session.watched_result(run)
        self.assertEqual(code, 0)


class PeImage(unittest.TestCase):
    """What the executable carries, read from the file itself."""

    # Windows' own DLLs; nothing else may be imported.
    SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll",
                   "oleaut32.dll", "shell32.dll", "msvcrt.dll", "comctl32.dll", "comdlg32.dll",
                   "shlwapi.dll", "uuid.dll", "version.dll"}

    @classmethod
    def setUpClass(cls):
        import pefile
        cls.pefile = pefile
        cls.pe = pefile.PE(ENV["WIZ_INSTALL"])

    def resources(self, type_key):
        for rtype in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            key = str(rtype.name) if rtype.name is not None else rtype.id
            if key == type_key:
                for entry in rtype.directory.entries:
                    for lang in entry.directory.entries:
                        name = str(entry.name) if entry.name is not None else entry.id
                        data = self.pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                        yield name, data

    def test_imports_only_system_dlls(self):
        imported = {e.dll.decode().lower() for e in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imported, "no imports read")
        self.assertEqual(imported - self.SYSTEM_DLLS, set(), "have imports %s" % sorted(imported))

    def test_window_program(self):
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2, "want the GUI subsystem (-mwindows)")

    def test_manifest_as_invoker_classic_look_no_dpi_awareness(self):
        manifests = dict(self.resources(24))
        self.assertIn(1, manifests, "no application manifest (RT_MANIFEST 1)")
        text = manifests[1].decode("utf-8")
        self.assertRegex(text, r'requestedExecutionLevel\s+level="asInvoker"')
        self.assertNotIn("Common-Controls", text)
        self.assertNotIn("dpiAware", text)

    def test_icon_and_side_picture(self):
        import struct
        groups = dict(self.resources(14))  # RT_GROUP_ICON
        self.assertIn("MAINICON", groups)
        data = groups["MAINICON"]
        count = struct.unpack_from("<H", data, 4)[0]
        entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i) for i in range(count)]
        have = sorted((w, h, colours, bits) for w, h, colours, _r, _p, bits, _s, _id in entries)
        self.assertEqual(have, [(16, 16, 16, 4), (32, 32, 16, 4)])
        # The side picture keeps its name and is stored packed with the
        # payload codec: unpacked, it is the bitmap resource it was, byte
        # for byte the drawn picture without its file header.
        packed = dict(self.resources("LZMA_BITMAP"))
        self.assertIn("SIDEPICTURE", packed)
        r = subprocess.run([ENV["WIZ_MKINSTALL"], "decompress", "--method", "lzma", "-", "-"], input=packed["SIDEPICTURE"],
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        bitmap = r.stdout
        _size, width, height, _planes, bits, compression = struct.unpack_from("<IiiHHI", bitmap, 0)
        self.assertEqual((width, abs(height), bits, compression), (100, 300, 24, 0))
        with open(ENV["WIZ_SIDE_BMP"], "rb") as f:
            self.assertEqual(bitmap, f.read()[14:], "the unpacked picture differs from side.bmp")


def cases():
    """Every case CTest registers, one per line: each test method of a
    WizardCase (each starts its own display), and PeImage as a whole.
    tests/wizard/CMakeLists.txt asks for this list, so a new case runs."""
    names = []
    for cls in sorted(WizardCase.__subclasses__(), key=lambda c: c.__name__):
        names += ["%s.%s" % (cls.__name__, m) for m in sorted(dir(cls)) if m.startswith("test_")]
    return names + ["PeImage"]


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases()))
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
