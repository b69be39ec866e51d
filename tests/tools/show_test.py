"""mkinstall show: the preview a script author reads, in both forms."""
import json
import os
import subprocess
import sys
import tempfile
import unicodedata
import unittest

MKINSTALL = sys.argv.pop(1)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "resources", "install.rules.cfg.ini")
KEYS = ["call", "page", "rule_line", "rule_block", "info", "src", "dst",
        "link_default", "link_target", "start_default", "start_cmd", "files", "product"]


def show(*args):
    return subprocess.run([MKINSTALL, "show", *args], capture_output=True)


def show_script(stored, *args):
    with tempfile.NamedTemporaryFile(suffix=".ini", delete=False) as f:
        f.write(stored)
    try:
        r = show(*args, f.name)
        assert r.returncode == 0, r.stderr
        return r.stdout.decode("utf-8")
    finally:
        os.unlink(f.name)


def show_json(text, encoding="cp1251"):
    stored = (b"\xef\xbb\xbf" if encoding == "utf-8" else b"") + text.encode(encoding)
    return [json.loads(l) for l in show_script(stored, "--json").splitlines()]


def columns(text):
    """How wide a terminal shows `text`: wide and fullwidth characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class ShowTest(unittest.TestCase):
    def test_shipped_script_json(self):
        r = show("--json", SHIPPED)
        self.assertEqual(r.returncode, 0, r.stderr)
        calls = [json.loads(l) for l in r.stdout.decode("utf-8").splitlines()]
        self.assertEqual([c["page"] for c in calls], ["destination", "closing"])
        self.assertEqual([c["rule_line"] for c in calls], [51, 55])
        for c in calls:
            self.assertEqual(list(c.keys()), KEYS)
            self.assertEqual(c["rule_block"], "<cf>")
            self.assertEqual(len(c["files"]), 24)
        first = calls[0]
        self.assertEqual(first["call"], 1)
        self.assertTrue(first["info"].startswith("Установка программы \"Тиморан\"\r\n"))
        self.assertIn("\r\n  \r\n", first["info"])
        self.assertEqual((first["src"], first["dst"]), ("data\\bin\\", "c:\\timoran\\"))
        self.assertEqual((first["link_default"], first["link_target"]), ("y", "timoran.exe"))
        self.assertEqual((first["start_default"], first["start_cmd"]), ("", ""))
        self.assertEqual(first["files"][4], {"src": "coloredwaves.jpg",
                                             "dst": "\\skinz\\coloredwaves.jpg",
                                             "res": "JCW", "packed": "n", "method": "raw"})
        self.assertEqual(first["files"][23]["res"], "IB_UDF_SQL")

    def test_each_files_method(self):
        calls = show_json("<cf>\r\n!files\r\na|r:a\r\nb|r:b|lzw\r\nc|r:c|LZMA\r\n<end>\r\n")
        self.assertEqual([(f["packed"], f["method"]) for f in calls[0]["files"]],
                         [("n", "raw"), ("y", "lzw"), ("y", "lzma")])
        with tempfile.NamedTemporaryFile(suffix=".ini", delete=False) as f:
            f.write(b"<cf>\r\n!files\r\nc.dll | r:c | lzma\r\n<end>\r\n")
        self.addCleanup(os.unlink, f.name)
        self.assertRegex(show(f.name).stdout.decode(), r"\n +1  c\.dll +lzma +resource C\n")

    def test_walk_stops_where_next_does_nothing(self):
        self.assertEqual([c["page"] for c in show_json("text\r\n<cf>\r\n<end>\r\n")], ["none"])

    def test_walk_goes_past_stray_lines_after_a_page(self):
        calls = show_json("<start>\r\n!start\r\ny|a b.exe\r\n<end>\r\nstray\r\n")
        self.assertEqual([c["page"] for c in calls], ["start", "none", "closing"])
        self.assertEqual(calls[0]["start_cmd"], "a b.exe")
        self.assertEqual(calls[0]["start_default"], "y")

    def test_next_on_a_copy_page_adds_the_backslashes(self):
        calls = show_json("<cf>\r\n!src\r\ns\r\n!dst\r\nd\r\n<end>\r\n")
        self.assertEqual((calls[0]["src"], calls[0]["dst"]), ("s", "d"))
        self.assertEqual((calls[1]["src"], calls[1]["dst"]), ("s\\", "d\\"))

    def test_readable_form_names_pages_and_sources(self):
        r = show(SHIPPED)
        out = r.stdout.decode("utf-8")
        self.assertEqual(r.returncode, 0)
        self.assertIn("destination page", out)
        self.assertIn("closing page", out)
        self.assertIn("Установка завершена", out)
        self.assertIn("resource GDS32_DLL", out)
        self.assertIn("\\skinz\\coloredwaves.jpg", out)
        # How to run it without a person, with every exit code.
        self.assertIn("setup.exe /S [/LOG=FILE] [/D=FOLDER]", out)
        for code in range(8):
            self.assertRegex(out, r"\n    %d  \w" % code)

    def test_cp1251_and_utf8_scripts_read_the_same(self):
        text = ("<cf>\r\n!info\r\nУстановка\r\n!dst\r\nc:\\Папка\\\r\n!files\r\n"
                "Отчёт.txt | \\Документы\\ | r:отчёт\r\n<end>\r\n")
        self.assertEqual(show_json(text), show_json(text, "utf-8"))
        first = show_json(text)[0]
        self.assertEqual(first["files"][0], {"src": "Отчёт.txt", "dst": "\\документы\\Отчёт.txt",
                                             "res": "ОТЧЁТ", "packed": "n", "method": "raw"})

    def test_columns_line_up_by_width_and_paths_show_one_backslash(self):
        stored = b"\xef\xbb\xbf" + (
            "<cf>\r\n!src\r\nc:\\src\\\r\n!files\r\n日本語.txt | r:A\r\nОтчёт.txt | r:B\r\n"
            "café.txt\r\n\\sub\\plain.txt | \\sub\\\r\n<end>\r\n").encode("utf-8")
        out = show_script(stored)
        rows = [l for l in out.splitlines() if l.startswith("      ") and (" raw " in l or " lzw " in l)]
        self.assertEqual(len(rows), 4, out)
        at = {columns(r[:r.index(" raw ")]) for r in rows}
        self.assertEqual(len(at), 1, "the method column does not line up:\n" + "\n".join(rows))
        self.assertIn("file c:\\src\\café.txt", out)
        self.assertIn("file c:\\src\\sub\\plain.txt", out)
        self.assertNotIn("\\\\", out)

    def test_missing_script_is_one_line_and_status_2(self):
        r = show("--json", "/nonexistent/rules.ini")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")
        err = r.stderr.decode()
        self.assertEqual(err.count("\n"), 1)
        self.assertIn("/nonexistent/rules.ini", err)


if __name__ == "__main__":
    unittest.main()
