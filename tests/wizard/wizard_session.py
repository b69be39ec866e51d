"""A session with the wizard under Wine on a virtual display of its own.

Used by the end-to-end tests and by `make run`. The display is an Xvfb
that picks a free number itself (-displayfd); the session ends every
Wine process of its prefix and then the display. A session runs in the
Russian prefix (code page 1251) unless given another locale, which
tools/wine-run keeps in a prefix of its own.

Texts go to and come from the window through wizdrive, which reads and
writes them through the wide interface: they are Python strings here.
"""
import os
import re
import subprocess
import time

SOURCE = os.environ.get("WIZ_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))

# The locale of tools/wine-run's own prefix; each other one has a prefix
# of its own under the root.
DEFAULT_LOCALE = "ru_RU.UTF-8"


def prefix_root(wine_root, locale=None):
    """Where tools/wine-run keeps the prefix (and HOME) of `locale`."""
    if not locale or locale == DEFAULT_LOCALE:
        return wine_root
    return os.path.join(wine_root, "locale", locale)


def hexed(text):
    """A text as wizdrive takes it: hex of its UTF-8."""
    return text.encode("utf-8").hex()


def unhexed(field):
    return bytes.fromhex(field).decode("utf-8")


def control_ids():
    """Control names to ids, read from the window's own header."""
    ids = {}
    with open(os.path.join(SOURCE, "src/wizard/control_ids.h")) as f:
        for m in re.finditer(r"kId(\w+) = (\d+)", f.read()):
            ids[m.group(1)] = int(m.group(2))
    return ids


IDS = control_ids()
CAPTION = "  установка программы"


def parse_fields(line):
    fields = {}
    for part in line.split()[1:]:
        key, _, value = part.partition("=")
        fields[key] = value
    return fields


class Control:
    def __init__(self, fields):
        self.id = int(fields["id"])
        self.cls = fields["class"]
        self.parent = int(fields["parent"])
        self.visible = fields["visible"] == "1"
        self.enabled = fields["enabled"] == "1"
        self.checked = fields["checked"] == "1"
        self.focus = fields["focus"] == "1"
        self.place = (int(fields["x"]), int(fields["y"]))
        self.size = (int(fields["w"]), int(fields["h"]))
        self.text = unhexed(fields["text"])


class Form:
    def __init__(self, lines):
        self.controls = {}
        for line in lines:
            f = parse_fields(line)
            if line.startswith("form "):
                w, h = f["client"].split("x")
                self.client = (int(w), int(h))
                x, y = f["origin"].split(",")
                self.origin = (int(x), int(y))
                self.style = int(f["style"], 16)
                self.exstyle = int(f["exstyle"], 16)
                self.caption = unhexed(f["text"])
            elif line.startswith("control "):
                c = Control(f)
                self.controls[c.id] = c

    def __getitem__(self, name):
        return self.controls[IDS[name]]


class Session:
    def __init__(self, wine_root, arch, driver, cwd, locale=None):
        self.wine_root = wine_root
        self.arch = arch
        self.driver = driver
        self.cwd = cwd
        self.locale = locale
        self.xvfb = None
        self.installer = None
        self.display = None

    # --- life cycle -------------------------------------------------------
    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.stop_wine()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        return False

    def stop_wine(self):
        subprocess.run([os.path.join(SOURCE, "tools/wine-stop"), self.wine_root], check=False)
        if self.installer:
            try:
                self.installer.wait(20)
            except subprocess.TimeoutExpired:
                self.installer.kill()

    # --- Wine -------------------------------------------------------------
    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WINE_LOCALE", None)
        if self.locale:
            env["WINE_LOCALE"] = self.locale
        env.update(extra or {})
        return env

    def drive_c(self, *parts):
        """A path on the prefix's drive C:."""
        return os.path.join(prefix_root(self.wine_root, self.locale), "prefix", "drive_c", *parts)

    def home(self):
        return os.path.join(prefix_root(self.wine_root, self.locale), "home")

    def wine_command(self, program, *args):
        return [os.path.join(SOURCE, "tools/wine-run"), self.wine_root, self.arch, program, *args]

    def start(self, exe, cwd=None, extra_env=None):
        if self.installer and self.installer.poll() is None:
            self.stop_wine()
        self.installer = subprocess.Popen(self.wine_command(exe), cwd=cwd or self.cwd,
                                          env=self.env(extra_env), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        return self.installer

    def drive(self, *args, check=True, timeout=120, extra_env=None):
        r = subprocess.run(self.wine_command(self.driver, *[str(a) for a in args]), cwd=self.cwd,
                           env=self.env(extra_env), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=timeout)
        lines = r.stdout.decode("utf-8").splitlines()
        if check and r.returncode != 0:
            raise AssertionError("wizdrive %s: rc %d, %s" % (" ".join(map(str, args)), r.returncode, lines))
        return lines

    def run_watched(self, exe, args="", seconds=300):
        """Starts `exe` (a Unix path) through wizdrive with the command line
        tail `args` (a string, exactly as the program will read it: the
        command line goes over in UTF-16) and returns at once;
        watched_result() gives what it showed and its exit code."""
        return subprocess.Popen(
            self.wine_command(self.driver, "run", hexed(winpath(exe)), hexed(args) or "-", str(seconds)),
            cwd=self.cwd, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    @staticmethod
    def watched_result(p, timeout=600):
        """(top windows shown as (class, text) pairs, exit code)."""
        out, _ = p.communicate(timeout=timeout)
        lines = out.decode("utf-8").splitlines()
        windows = []
        for line in lines:
            if line.startswith("window "):
                f = parse_fields(line)
                windows.append((f["class"], unhexed(f["text"])))
        ends = [l for l in lines if l.startswith("exit ")]
        if not ends:
            raise AssertionError("wizdrive run: %s" % lines)
        return windows, int(ends[-1].split()[1])

    def run(self, exe, args="", seconds=300):
        return self.watched_result(self.run_watched(exe, args, seconds), seconds + 120)

    def hold(self, unix_path):
        """Keeps a file open without sharing until release() is called."""
        p = subprocess.Popen(self.wine_command(self.driver, "hold", winpath(unix_path)), cwd=self.cwd,
                             env=self.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        line = p.stdout.readline()
        if b"held" not in line:
            raise AssertionError("could not hold %s: %r" % (unix_path, line))
        return p

    @staticmethod
    def release(p):
        p.stdin.close()
        p.wait(30)

    # --- the wizard's window ----------------------------------------------
    def wait_window(self, seconds=90):
        self.drive("wait", hexed(CAPTION), seconds)

    def wait_gone(self, seconds=30):
        self.drive("gone", hexed(CAPTION), seconds)

    def form(self):
        return Form(self.drive("dump", hexed(CAPTION)))

    def click(self, name):
        self.drive("click", hexed(CAPTION), IDS[name])

    def set_text(self, name, text):
        self.drive("settext", hexed(CAPTION), IDS[name], hexed(text))

    def redraw(self):
        self.drive("redraw", hexed(CAPTION))

    def key(self, vk):
        self.drive("key", hexed(CAPTION), vk)

    def press(self, name):
        self.drive("press", hexed(CAPTION), IDS[name])

    def unpress(self, name):
        self.drive("unpress", hexed(CAPTION), IDS[name])

    def wait_for(self, predicate, seconds=60, what="condition"):
        """Polls the window until predicate(form) holds; returns that form."""
        deadline = time.time() + seconds
        last = None
        while time.time() < deadline:
            try:
                last = self.form()
                if predicate(last):
                    return last
            except AssertionError:
                pass
            time.sleep(0.3)
        state = "no window"
        if last is not None:
            state = "; ".join("%s text=%r visible=%d focus=%d" % (name, last[name].text, last[name].visible, last[name].focus)
                              for name in ("Message", "Next", "Cancel"))
        raise AssertionError("timed out waiting for %s; have %s" % (what, state))

    def message_box(self, seconds=60):
        lines = self.drive("msgbox", seconds)
        title = unhexed(parse_fields(lines[0])["title"])
        items = [parse_fields(l) for l in lines[1:]]
        texts = [unhexed(i["text"]) for i in items if i["class"] == "Static" and i["text"]]
        icon = any(i["icon"] == "1" for i in items)
        buttons = [unhexed(i["text"]) for i in items if i["class"] == "Button"]
        return title, texts, icon, buttons

    def message_box_ok(self):
        self.drive("msgbox-ok")

    def question_box(self, seconds=60):
        """The message box now showing: (title, texts, buttons), each button
        as (id, text, is the default)."""
        lines = self.drive("msgbox", seconds)
        title = unhexed(parse_fields(lines[0])["title"])
        items = [parse_fields(l) for l in lines[1:]]
        texts = [unhexed(i["text"]) for i in items if i["class"] == "Static" and i["text"]]
        buttons = [(int(i["id"]), unhexed(i["text"]), i["default"] == "1") for i in items
                   if i["class"] == "Button"]
        return title, texts, buttons

    def message_box_press(self, ident):
        self.drive("msgbox-press", ident)

    def answers(self, milliseconds=1000):
        """Whether the window takes a message from its queue within that
        time (wizdrive gives up after it): "answered", else what wizdrive
        says."""
        lines = self.drive("answers", hexed(CAPTION), milliseconds, check=False)
        return "answered" if lines == ["answered"] else " ".join(lines) or "nothing"

    def gauge(self):
        """(position, maximum, shown) of the copy's gauge; each is asked of
        the window with a second to answer, else AssertionError."""
        f = parse_fields(self.drive("gauge", hexed(CAPTION), IDS["Gauge"])[0])
        return int(f["pos"]), int(f["max"]), f["visible"] == "1"

    def type_char(self, name, code):
        self.drive("char", hexed(CAPTION), IDS[name], code)

    def selection(self, name):
        _sel, start, end = self.drive("selection", hexed(CAPTION), IDS[name])[0].split()
        return int(start), int(end)

    def post(self, name, message, wparam=0):
        """Posts a message to a control, or to the window itself (name None)."""
        self.drive("post", hexed(CAPTION), IDS[name] if name else 0, message, wparam)

    # --- the screen ---------------------------------------------------------
    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True)

    def screen(self):
        """The whole screen as a Picture."""
        data = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                              check=True, stdout=subprocess.PIPE).stdout
        return Picture.from_ppm(data)


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maximum, then one whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        pos += 1
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, data[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def winpath(unix_path):
    """A Unix path as Wine's Z: drive sees it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def desktop_links_in(bases, name):
    """Every shortcut of that name on a desktop below the folders bases (a
    prefix's HOME, which its Desktop links into, and its users' folder)."""
    found = []
    for base in bases:
        for root, _dirs, files in os.walk(base, followlinks=True):
            if os.path.basename(root).lower() == "desktop" and name in files:
                path = os.path.realpath(os.path.join(root, name))
                if path not in found:
                    found.append(path)
    return found


def read_tree(root):
    """{path relative to root: bytes} of every file below root."""
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root)] = f.read()
    return out


def read_bmp24(path):
    """Pixels of an uncompressed 24-bit BMP, top row first: rows of (r, g, b)."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = height - 1 - y if height > 0 else y
        line = data[offset + src * stride: offset + src * stride + width * 3]
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, width * 3, 3)])
    return rows
