"""mkinstall show: the preview a script author reads, in both forms."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

MKINSTALL = sys.argv.pop(1)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "resources", "install.rules.cfg.ini")
KEYS = ["call", "page", "rule_line", "rule_block", "info", "src", "dst",
        "link_default", "link_target", "start_default", "start_cmd", "files"]


def show(*args):
    return subprocess.run([MKINSTALL, "show", *args], capture_output=True)


def show_json(text):
    with tempfile.NamedTemporaryFile(suffix=".ini", delete=False) as f:
        f.write(text.encode("cp1251"))
    try:
        r = show("--json", f.name)
        assert r.returncode == 0, r.stderr
        return [json.loads(l) for l in r.stdout.decode().splitlines()]
    finally:
        os.unlink(f.name)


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

    def test_missing_script_is_one_line_and_status_2(self):
        r = show("--json", "/nonexistent/rules.ini")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")
        err = r.stderr.decode()
        self.assertEqual(err.count("\n"), 1)
        self.assertIn("/nonexistent/rules.ini", err)


if __name__ == "__main__":
    unittest.main()
