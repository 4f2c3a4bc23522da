"""Runs DOS programs in DOSBox, headless under Xvfb, as a user at a PC would meet them.

    with DosSession({"NIMBOPOL.COM": path}) as dos:
        device = dos.device                         # COM1: a TCP peer that DOSBox connects to
        dos.run("NIMBOPOL.COM", code="POL")         # a batch line; its ERRORLEVEL goes to POL.EL
        dos.start()                                 # with read_screen=True: GLYPHS.COM first
        dos.wait_for_text("Baud Rate")              # the 80x25 screen read from DOSBox's window
        device.send(b"hello\r\n"); dos.keys("a"); device.expect(b"a")
        dos.keys("Escape"); dos.wait_exit()
        assert dos.exit_code("POL") == 0

Each session has its own folder (mounted as C:), display and loopback port, so sessions run in
parallel. DOSBox connects out to 127.0.0.1 only; it listens nowhere.

Every wait ends as soon as what it waits for is seen; its time-out only bounds a failure, and
NIMBO_DOS_TIME_SCALE (a factor, default 1) stretches them all for a slow or busy machine.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from virtual_display import Display
from xwd_image import read_xwd

from nimbo_e2e import HarnessError, wait_until as wait_within

TIME_SCALE = float(os.environ.get("NIMBO_DOS_TIME_SCALE") or 1)
DEFAULT_TIMEOUT = 60.0
START_ATTEMPTS = 5
TEXT_COLUMNS, TEXT_ROWS = 80, 25


def scaled(seconds):
    return seconds * TIME_SCALE


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """The end-to-end harness's wait, with the longer, scaled time-out that DOSBox needs."""
    return wait_within(condition, scaled(timeout), interval, what)


class TestDevice:
    """The serial device on COM1: DOSBox's null modem connects to this loopback listener."""

    def __init__(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self.port = self._listener.getsockname()[1]
        self._connection = None
        self._received = bytearray()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        # A DOSBox started again connects again: the newest connection is the line.
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self._connection = connection
            threading.Thread(target=self._read, args=(connection,), daemon=True).start()

    def _read(self, connection):
        while True:
            try:
                chunk = connection.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._received.extend(chunk)

    def wait_connected(self, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self._connection is not None, timeout, what="DOSBox's serial connection")

    def send(self, data, chunk=None, pause=0.0):
        """Sends data, optionally in chunks with a pause between them."""
        self.wait_connected()
        data = bytes(data)
        step = chunk or len(data) or 1
        for at in range(0, len(data), step):
            self._connection.sendall(data[at:at + step])
            if pause:
                time.sleep(pause)

    def received(self):
        with self._lock:
            return bytes(self._received)

    def expect(self, data, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: data in self.received(), timeout, what=f"{data!r} at the device")

    def close(self):
        for s in (self._connection, self._listener):
            if s is not None:
                try:
                    s.close()
                except OSError:
                    pass


class GlyphTable:
    """Cell bitmaps of DOSBox's text font, learnt from a screen of known characters."""

    def __init__(self):
        self._glyphs = {}

    @staticmethod
    def cells(image):
        """The screen's 8x16 character cells: 25 rows in text mode, 30 in mode 12h."""
        width, height, rows = image
        cell_width, cell_height = width // TEXT_COLUMNS, 16
        screen = []
        for row in range(height // cell_height):
            line = []
            for column in range(TEXT_COLUMNS):
                x0, y0 = column * cell_width, row * cell_height
                pixels = [rows[y0 + y][x0 + x] for y in range(cell_height) for x in range(cell_width)]
                background = rows[y0][x0 + cell_width - 1]
                bits = tuple(p != background for p in pixels)
                colours = {p for p in pixels if p != background}
                line.append((bits, max(colours) if colours else None, cell_width))
            screen.append(line)
        return screen

    def learn(self, image, text_rows):
        """text_rows: the characters shown from row 1, column 1 on, one string per row. False
        when the image does not show them all (a window not yet drawn whole): a blank cell for
        a character other than the space, or two characters alike."""
        screen = self.cells(image)
        glyphs = {}
        for row, text in enumerate(text_rows):
            for column, character in enumerate(text):
                bits, _, width = screen[row][column]
                if (character != " ") != any(bits) or bits in glyphs:
                    return False
                glyphs[bits] = character
                glyphs[self._upper(bits, width)] = character
        self._glyphs = glyphs
        return True

    @staticmethod
    def _upper(bits, width):
        # Without the bottom three scan lines, where the blinking cursor is drawn.
        return bits[:len(bits) - 3 * width]

    def read(self, image):
        """The screen as strings, one a row, and the colours of their characters."""
        text, colours = [], []
        for line in self.cells(image):
            characters, line_colours = [], []
            for bits, colour, width in line:
                if not any(self._upper(bits, width)):
                    characters.append(" ")  # blank, or only the cursor
                else:
                    characters.append(self._glyphs.get(bits) or self._glyphs.get(self._upper(bits, width), "?"))
                line_colours.append(colour)
            text.append("".join(characters).rstrip())
            colours.append(line_colours)
        return text, colours


class DosSession:
    def __init__(self, programs, serial=True, cycles=3000, keep=False, read_screen=False, serial_options="",
                 serial_line=None):
        """programs: {DOS name: path}. read_screen: the session starts with GLYPHS.COM (one of
        `programs`), whose characters teach the harness the font, so that screen() reads text.
        serial_line: COM1's whole serial1= value, for a device of the test's own instead of the
        harness's (then `device` is None)."""
        self.folder = tempfile.mkdtemp(prefix="nimbo-dosbox-")
        self.drive = os.path.join(self.folder, "c")
        os.makedirs(self.drive)
        for name, path in programs.items():
            shutil.copy(path, os.path.join(self.drive, name))
        self.device = TestDevice() if serial and serial_line is None else None
        self._serial_line = serial_line
        self._cycles = cycles
        self._serial_options = serial_options
        self._keep = keep or bool(os.environ.get("NIMBO_DOS_KEEP"))
        self._batch = ["@echo off"] + (["GLYPHS.COM"] if read_screen else [])
        self._read_screen = read_screen
        self._display = None
        self._dosbox = None
        self._glyphs = None

    # --- the batch file that runs in DOSBox ---------------------------------------------------

    def run(self, command, code=None):
        """A command for the batch file; with `code`, its ERRORLEVEL is written to CODE.EL."""
        self._batch.append(command)
        if code:
            # "if errorlevel n" means "at least n", so the largest number appended is the code. (The
            # shell opens a redirection even when the condition fails: ">" would empty the file.)
            self._batch.append(f"echo start > {code}.EL")
            self._batch.extend(f"if errorlevel {n} echo {n} >> {code}.EL" for n in range(256))

    def write_file(self, name, data):
        with open(os.path.join(self.drive, name), "wb") as f:
            f.write(data)

    def start(self):
        self._batch.append("exit")
        with open(os.path.join(self.drive, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(self._batch) + "\n")
        serial = self._serial_line or (
            f"nullmodem server:127.0.0.1 port:{self.device.port} transparent:1 {self._serial_options}"
            if self.device else "disabled")
        config = os.path.join(self.folder, "dosbox.conf")
        with open(config, "w") as f:
            f.write(f"""[sdl]
fullscreen=false
output=surface
autolock=false
[render]
frameskip=0
aspect=false
scaler=none
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles=fixed {self._cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[joystick]
joysticktype=none
[serial]
serial1={serial}
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
mount c "{self.drive}"
c:
RUN.BAT
""")
        # Under load a fresh X server may still turn DOSBox away, or DOSBox may show no window in
        # time: then both start again.
        last = START_ATTEMPTS - 1
        for attempt in range(START_ATTEMPTS):
            self._display = Display()
            self._launch(config)
            shown = self._window_shown()
            if shown:
                break
            if shown is None:
                self._dosbox.kill()
                self._dosbox.wait()
                self._log.close()
                self._display.close()
                if attempt == last:
                    raise HarnessError("DOSBox showed no window")
                continue
            log = self._log_text()
            if "Exit to error" not in log:
                break  # a batch file quick enough to end before its window was seen
            self._display.close()
            if "X11 display" not in log or attempt == last:
                raise HarnessError(f"DOSBox did not start:\n{log}")
            # Refused several times running on a loaded machine: a pause lets it settle.
            time.sleep(scaled(0.5 * (attempt + 1)))
        if self._read_screen:
            self._learn_font()

    def _launch(self, config):
        env = dict(os.environ, DISPLAY=self._display.name, SDL_AUDIODRIVER="dummy")
        self._log = open(os.path.join(self.folder, "dosbox.log"), "w")
        self._dosbox = subprocess.Popen(["dosbox", "-conf", config, "-noconsole"], env=env,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        cwd=self.folder)

    def _window_shown(self):
        """True once the window is up, False when DOSBox ended first, None when neither came."""
        def shown():
            if self._dosbox.poll() is not None:
                return "ended"
            return "shown" if self._xdotool("search", "--name", "DOSBox", check=False) else None
        try:
            return wait_until(shown, timeout=20, what="the DOSBox window") == "shown"
        except HarnessError:
            return None

    def _log_text(self):
        self._log.close()
        with open(os.path.join(self.folder, "dosbox.log"), errors="replace") as f:
            return f.read()

    # --- the user at the keyboard and the screen -------------------------------------------

    def _xdotool(self, *arguments, check=True):
        result = subprocess.run(["xdotool", *arguments], env=self._x_environment(),
                                capture_output=True, text=True, timeout=scaled(20))
        if result.returncode != 0:
            if check:
                raise HarnessError(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}")
            return None
        return result.stdout

    def _x_environment(self):
        return dict(os.environ, DISPLAY=self._display.name)

    def _find_window(self):
        # DOSBox makes a new window when the video mode changes its size: found again each time.
        out = (self._xdotool("search", "--name", "DOSBox", check=False) or "").split()
        return out[-1] if out else None

    def _focus(self):
        for attempt in range(3):
            window = wait_until(self._find_window, what="the DOSBox window")
            if self._xdotool("windowfocus", "--sync", window, check=attempt == 2) is not None:
                return

    def keys(self, *keys, delay=60):
        """xdotool key names: "a", "Return", "Escape", "F1", "Down", "ctrl+Scroll_Lock"..."""
        self._focus()
        for key in keys:
            self._xdotool("key", "--delay", str(delay), key)
            time.sleep(delay / 1000)

    def type_text(self, text):
        names = {" ": "space", ".": "period", "\\": "backslash", ":": "colon", "-": "minus", "_": "underscore"}
        self.keys(*[names.get(c, c) for c in text])

    def capture(self):
        """What DOSBox's window shows now, as (width, height, rows of (r, g, b))."""
        def dumped():
            window = self._find_window()
            if window is None:
                return None
            # The window can go between the search and the dump, when the video mode changes.
            result = subprocess.run(["xwd", "-silent", "-id", window], env=self._x_environment(),
                                    capture_output=True, timeout=scaled(20))
            return result.stdout if result.returncode == 0 and result.stdout else None
        return read_xwd(wait_until(dumped, what="the DOSBox window's contents"))

    def _learn_font(self, marker="GLYPHS.RDY"):
        """The probe GLYPHS.COM has shown the printable characters; it waits for a key."""
        wait_until(lambda: os.path.exists(os.path.join(self.drive, marker)), what="the glyph screen")
        printable = "".join(chr(c) for c in range(32, 127))
        glyphs = GlyphTable()
        wait_until(lambda: glyphs.learn(self.capture(), [printable[:80], printable[80:]]),
                   what="the glyph screen drawn whole")
        self._glyphs = glyphs
        self.keys("space")

    def screen(self):
        """The screen's text, one string a row (right blanks stripped), and each cell's colour;
        in mode 12h too, where the BIOS writes text with the same font. Read once the window
        shows the same text twice running, so that a window drawn half is never read."""
        if self._glyphs is None:
            raise HarnessError("a session that reads the screen needs read_screen=True")
        last = [None]

        def settled():
            text, colours = self._glyphs.read(self.capture())
            if text == last[0]:
                return text, colours
            last[0] = text
            return None
        return wait_until(settled, what="a screen that stands still")

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until `text` is on the screen; returns the screen's rows."""
        seen = [None]

        def shown():
            seen[0] = self.screen()[0]
            return text in "\n".join(seen[0])
        try:
            wait_until(shown, timeout, interval=0.1, what=repr(text))
        except HarnessError as error:
            raise HarnessError(f"{error}; screen:\n" + "\n".join(seen[0] or [])) from None
        return seen[0]

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            self._dosbox.wait(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            raise HarnessError("DOSBox did not end: the batch file did not come to its end") from None

    # --- results in the mounted folder ---------------------------------------------------

    def path(self, name):
        # DOS writes upper-case names.
        return os.path.join(self.drive, name.upper())

    def file(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self):
        return os.listdir(self.drive)

    def text_lines(self, name):
        return self.file(name).decode("cp437").splitlines()

    def exit_code(self, code):
        if not os.path.exists(self.path(f"{code}.EL")):
            raise HarnessError(f"no exit code recorded for {code}")
        numbers = [int(w) for w in self.file(f"{code}.EL").decode().split() if w.isdigit()]
        if not numbers:
            raise HarnessError(f"no exit code recorded for {code}")
        return max(numbers)

    def close(self):
        if self._dosbox is not None and self._dosbox.poll() is None:
            self._dosbox.kill()
            self._dosbox.wait()
        if self._display is not None:
            self._display.close()
        if self.device is not None:
            self.device.close()
        if getattr(self, "_log", None):
            self._log.close()
        if not self._keep:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
