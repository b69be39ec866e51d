#!/usr/bin/python3
"""The 32-bit installer on Windows of three code pages: Russian (1251, the
one it has always run on), English (1252) and Japanese (932), each in a
Wine prefix of its own (tools/wine-run's WINE_LOCALE). One table of cases,
each run on the code pages where it tells something:

  silent_shipped_cyrillic_folder  the shipped installer, unattended, into a
                                  Cyrillic /D= folder: its 24 files and
                                  the link, and its log in UTF-8 (on 1251
                                  the e2e tests' Road and Unattended cases
                                  do this already)
  silent_three_scripts            an installer that mkinstall init and
                                  build make of a tree with Cyrillic,
                                  Western-European and Japanese names (a
                                  UTF-8 script): every name byte for byte,
                                  the link, the log
  window_three_scripts            the same installer with its window: every
                                  text read back through the wide interface,
                                  the painted buttons, the closing page, the
                                  files, and its message box

Run one: code_pages_test.py silent_three_scripts 932. --list prints every
case with its code page, one a line, as CTest registers them.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import BUTTON_FACE, dark_box, read_log, shipped_files  # noqa: E402
from wizard_session import CAPTION, Session, desktop_links_in, read_tree, winpath  # noqa: E402

ENV = os.environ
LOCALES = {"1251": "ru_RU.UTF-8", "1252": "en_US.UTF-8", "932": "ja_JP.UTF-8"}
CASES = {
    "silent_shipped_cyrillic_folder": ("1252", "932"),
    "silent_three_scripts": ("1251", "1252", "932"),
    "window_three_scripts": ("1251", "1252", "932"),
}
CODE_PAGE = None  # the one this run is for, from the command line

# A program's folder with names from three scripts; the folder's own name
# is the program's name on the page.
PROGRAM = "Тиморан café 日本"
TREE = {
    "Программа.exe": b"MZ" + bytes((i * 7 + 3) % 256 for i in range(3000)),
    "readme.txt": b"plain ASCII\r\n" * 50,
    "Документы/Отчёт за май.txt": "Отчёт\r\n".encode("utf-8") * 40,
    "Документы/Ёлка.TXT": b"tree",
    "café ÀÉÎ.txt": "déjà vu\r\n".encode("utf-8") * 30,
    "Données/Été/crème brûlée.txt": b"dessert",
    "日本/データ.bin": bytes((i * i + 11) % 251 for i in range(20000)),
    "日本語のファイル.txt": "日本語のテキスト\r\n".encode("utf-8") * 25,
}
LINK = "Программа.lnk"


def installed(rel):
    """Where the installer puts a file of TREE: sub-folders in lower case."""
    *folders, name = rel.split("/")
    return os.path.join(*[f.lower() for f in folders], name)


def windows_name(rel):
    return installed(rel).replace("/", "\\")


class CodePage(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="wiz-cp%s-" % CODE_PAGE)
        self.addCleanup(shutil.rmtree, self.work, True)
        self.session = Session(ENV["WIZ_WINE_ROOT"], ENV["WIZ_ARCH"], ENV["WIZ_DRIVER"], self.work,
                               LOCALES[CODE_PAGE])
        self.session.__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)

    # --- the prefix ---------------------------------------------------------
    def desktop_links(self, name):
        return desktop_links_in((self.session.home(), self.session.drive_c("users")), name)

    def remove_links(self, name):
        for link in self.desktop_links(name):
            os.remove(link)

    def assert_one_link_to(self, name, target):
        """One shortcut of that name on the desktop, and it holds the
        target: each folder of its path and its file name in UTF-16, as
        the link's item list names them whatever the code page."""
        links = self.desktop_links(name)
        self.assertEqual(len(links), 1, "have shortcuts %s, want one %s" % (links, name))
        with open(links[0], "rb") as f:
            lnk = f.read()
        for part in target.split("\\")[1:]:
            self.assertIn(part.encode("utf-16-le"), lnk, "the shortcut does not point at %s" % target)

    def assert_code_page(self):
        """The prefix is the code page it stands for: the system's own
        answer, through a program that prints it."""
        lines = self.session.drive("acp")
        self.assertEqual(lines, ["acp " + CODE_PAGE], "the prefix's ANSI code page")

    # --- the installer of TREE ------------------------------------------------
    def three_scripts_installer(self):
        """An installer of TREE as a packager makes it with mkinstall, and
        the tree; its name is Cyrillic and Japanese too."""
        tree = os.path.join(self.work, PROGRAM)
        for rel, data in TREE.items():
            path = os.path.join(tree, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        script = os.path.join(self.work, "setup.ini")
        mk = ENV["WIZ_MKINSTALL"]
        r = subprocess.run([mk, "init", tree, "-o", script], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(script, "rb") as f:
            self.assertTrue(f.read().startswith(b"\xef\xbb\xbf"), "init wrote no UTF-8 script")
        exe = os.path.join(self.work, "Установка 日本.exe")
        r = subprocess.run([mk, "build", script, "--src", tree, "-o", exe, "--stub", ENV["WIZ_INSTALL"]],
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return exe

    def assert_tree_installed(self, dest, log_path):
        self.assertEqual(read_tree(dest), {installed(rel): data for rel, data in TREE.items()})
        log = read_log(log_path)
        d = winpath(dest)
        self.assertIn("page destination: " + d, log)
        files = sorted(l for l in log if l.startswith("file "))
        want = sorted("file %s\\%s: %d bytes" % (d, windows_name(rel), len(data)) for rel, data in TREE.items())
        self.assertEqual(files, want)
        self.assertTrue(any(l.startswith("shortcut ") and l.endswith("\\" + LINK + " -> " + d + "\\Программа.exe")
                            for l in log), "\n".join(log))
        self.assertEqual(log[-2:], ["page closing", "end: exit code 0"])
        self.assert_one_link_to(LINK, d + "\\Программа.exe")

    # --- the cases --------------------------------------------------------------
    def test_silent_shipped_cyrillic_folder(self):
        self.assert_code_page()
        exe = ENV["WIZ_INSTALL"]
        standins = ENV["WIZ_STANDINS"]
        want = {}
        for name, sub, res in shipped_files():
            with open(os.path.join(standins, res), "rb") as f:
                want[os.path.join(*[p for p in sub.split("\\") if p], name)] = f.read()
        self.assertEqual(len(want), 24)
        folder = ["Программы", "тиморан 2"]
        dest = "c:\\" + "\\".join(folder)
        shutil.rmtree(self.session.drive_c(folder[0]), True)
        self.remove_links("timoran.lnk")
        log = self.session.drive_c("журнал.log")
        if os.path.exists(log):
            os.remove(log)
        windows, code = self.session.run(exe, "/S /LOG=c:\\журнал.log /D=" + dest)
        self.assertEqual((windows, code), ([], 0))
        self.assertEqual(read_tree(self.session.drive_c(*folder)), want)
        lines = read_log(log)
        self.assertIn("page destination: " + dest, lines)
        self.assertEqual(len([l for l in lines if l.startswith("file " + dest + "\\")]), 24, "\n".join(lines))
        self.assertEqual(lines[-1], "end: exit code 0")
        self.assert_one_link_to("timoran.lnk", dest + "\\timoran.exe")

    def test_silent_three_scripts(self):
        exe = self.three_scripts_installer()
        dest = os.path.join(self.work, "Установлено café 日本")
        log = os.path.join(self.work, "журнал 日本.log")
        self.remove_links(LINK)
        windows, code = self.session.run(exe, '/S /LOG="%s" /D=%s' % (winpath(log), winpath(dest)))
        self.assertEqual((windows, code), ([], 0))
        self.assert_tree_installed(dest, log)

    def test_window_three_scripts(self):
        exe = self.three_scripts_installer()
        title = "Установка 日本"
        dest = os.path.join(self.work, "Папка ÀÉÎ 日本")
        log = os.path.join(self.work, "журнал.log")
        self.remove_links(LINK)

        # The message box, through the wide interface: its title (the
        # executable's name) and its Russian text.
        p = self.session.run_watched(exe, "/Q")
        box_title, texts, icon, _buttons = self.session.message_box()
        self.assertEqual(box_title, title)
        self.assertTrue(texts and texts[0].startswith("неизвестный ключ командной строки: /Q\r\n"
                                                      "Ключи установщика: /S - установить без окна"), texts)
        self.assertTrue(icon)
        self.session.message_box_ok()
        self.assertEqual(self.session.watched_result(p)[1], 2)

        p = self.session.run_watched(exe, '/LOG="%s" /D=%s' % (winpath(log), winpath(dest)))
        self.session.wait_window()
        form = self.session.form()
        texts = {
            "caption": form.caption,
            "Message": form["Message"].text,
            "FolderLabel": form["FolderLabel"].text,
            "FolderEdit": form["FolderEdit"].text,
            "ShortcutCheck": form["ShortcutCheck"].text,
            "StartCheck": form["StartCheck"].text,
            "Next": form["Next"].text,
            "Cancel": form["Cancel"].text,
        }
        self.assertEqual(texts, {
            "caption": CAPTION,
            "Message": 'Установка программы "%s"\r\nПрограмма будет установлена в папку, указанную ниже.' % PROGRAM,
            "FolderLabel": "установить в папку:",
            "FolderEdit": winpath(dest),
            "ShortcutCheck": "создать иконку на рабочем столе",
            "StartCheck": "выполнить задание",
            "Next": "далее",
            "Cancel": "отмена",
        })
        self.assertTrue(form["ShortcutCheck"].checked and form["DestinationPanel"].visible)

        # The painted buttons: their face, and a caption drawn on it.
        time.sleep(1)
        pic = self.session.screen()
        ox, oy = form.origin
        for x in (438, 534):
            self.assertEqual(pic.pixel(ox + x + 3, oy + 267 + 3), BUTTON_FACE)
            self.assertIsNotNone(dark_box(pic, ox + x + 3, oy + 270, 85, 25), "a button without its caption")

        self.session.click("Next")
        form = self.session.wait_for(lambda f: f["Cancel"].text == "закрыть" and not f["Next"].visible, 120,
                                     "the closing page")
        self.assertEqual(form["Message"].text, "Установка завершена")
        self.session.click("Cancel")
        _windows, code = self.session.watched_result(p)
        self.assertEqual(code, 0)
        self.assert_tree_installed(dest, log)


def cases():
    return ["%s.%s" % (case, cp) for case, cps in CASES.items() for cp in cps]


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases()))
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] not in CASES or sys.argv[2] not in CASES[sys.argv[1]]:
        sys.exit("usage: code_pages_test.py CASE CODE_PAGE (--list shows them)")
    CODE_PAGE = sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v", "CodePage.test_" + sys.argv[1]])
