"""The picture on a desktop that Xvfb gives, checked by screenshots.

Window: a window of its own, chosen where the terminal (tmux) has no graphics and a desktop is there,
or by NIMBO_PICTURE=window; its pixels are the received picture, also after it was covered; it closes
when the picture view ends.
Sixel: in a terminal with sixel graphics (xterm as a VT340), the picture in its 4:3 shape at the
terminal's cell size.

Usage: desktop_e2e.py PROGRAM GROUP
"""
import os
import re
import signal
import struct
import subprocess
import sys
import time
import unittest

from nimbo_e2e import HarnessError, Workspace, wait_until
from program_texts import program_text
from receiver_steps import STREAM, enter_picture, expected_picture
from virtual_display import Display

PROGRAM = None
TITLE = "NIMBO picture"


class Desktop:
    """An X server of its own (Xvfb)."""

    def __enter__(self):
        self._server = Display("1024x768x24")
        self.display = self._server.name
        return self

    def run(self, *command):
        return subprocess.run(command, env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, timeout=20)

    def window(self, title=TITLE):
        """The id of the window with that title, or None."""
        found = self.run("xwininfo", "-name", title)
        if found.returncode != 0:
            return None
        return re.search(rb"Window id: (0x[0-9a-f]+)", found.stdout).group(1).decode()

    def pixels(self, window):
        """The window's contents as rows of booleans (white or not), from an xwd screenshot."""
        dump = self.run("xwd", "-silent", "-id", window).stdout
        fields = struct.unpack(">25I", dump[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, colours = fields[14], fields[19]
        assert bits_per_pixel == 32, bits_per_pixel
        data = dump[header_size + 12 * colours:]
        layout = "<" if byte_order == 0 else ">"
        rows = []
        for y in range(height):
            line = struct.unpack_from(f"{layout}{width}I", data, y * bytes_per_line)
            rows.append([pixel & red_mask == red_mask for pixel in line])
        return rows

    def __exit__(self, *exc):
        self._server.close()
        return False


def picture_bits(picture):
    return [[bool(picture[y * 80 + x // 8] >> (7 - x % 8) & 1) for x in range(640)] for y in range(480)]


class Window(unittest.TestCase):
    def test_a_desktop_shows_the_picture_in_a_window_while_the_picture_view_lasts(self):
        # The key that ends the reception is pressed in the window or in the terminal.
        cases = [("chosen for tmux", {}, True, "window"),
                 ("asked for", {"NIMBO_PICTURE": "window"}, True, "terminal"),
                 ("symbols asked for", {"NIMBO_PICTURE": "symbols"}, False, "terminal")]
        with Desktop() as desktop:
            for name, settings, windowed, ending in cases:
                with self.subTest(name), Workspace() as ws:
                    device = ws.serial_device()
                    env = {"NIMBO_COM1": device.port, "DISPLAY": desktop.display, **settings}
                    term = ws.terminal([PROGRAM, "1", "32767"], env=env)
                    term.wait_for_text(program_text("instructions"))
                    self.assertIsNone(desktop.window())
                    enter_picture(term)
                    if not windowed:
                        time.sleep(1.0)
                        self.assertIsNone(desktop.window())
                    else:
                        window = wait_until(desktop.window, what="the picture window")
                        term.wait_for_text("The picture is in its own window; keys work there and here.")
                        device.write(STREAM)
                        wanted = picture_bits(expected_picture(STREAM))
                        # The window shows every byte once it is redrawn.
                        wait_until(lambda: desktop.pixels(window) == wanted, timeout=15,
                                   interval=0.3, what="the window to show the picture")
                        # Covered and uncovered while nothing else happens: drawn again.
                        cover = subprocess.Popen(["xlogo", "-display", desktop.display,
                                                  "-geometry", "1024x768+0+0"])
                        wait_until(lambda: desktop.pixels(window) != wanted, what="the cover")
                        cover.terminate()
                        cover.wait(timeout=10)
                        wait_until(lambda: desktop.pixels(window) == wanted, interval=0.3,
                                   what="the uncovered window to show the picture again")
                    if ending == "window":
                        desktop.run("xdotool", "windowfocus", "--sync", window, "key", "x")
                    else:
                        term.send_keys("x")
                    term.wait_for_text(program_text("reception_finished"))
                    if windowed:
                        # The chart stays in sight while the menu asks what to do with it, and
                        # the menu's keys work in the window too; it goes when the menu is left.
                        time.sleep(0.5)
                        self.assertEqual(desktop.window(), window, "closed with the reception")
                        # A redraw under load may be caught half done: the whole picture comes.
                        wait_until(lambda: desktop.pixels(window) == wanted, interval=0.3,
                                   what="the picture beside the menu")
                        desktop.run("xdotool", "windowfocus", "--sync", window, "key", "d")
                    else:
                        term.send_keys("d")
                    term.wait_for_text(program_text("title"))
                    wait_until(lambda: desktop.window() is None, what="the window to close")
                    term.send_keys("Escape")
                    self.assertEqual(term.wait_exit(), 0)

    def test_the_window_closes_with_the_program(self):
        with Desktop() as desktop, Workspace() as ws:
            device = ws.serial_device()
            env = {"NIMBO_COM1": device.port, "DISPLAY": desktop.display, "NIMBO_PICTURE": "window"}
            term = ws.terminal([PROGRAM, "1", "32767"], env=env)
            term.wait_for_text(program_text("instructions"))
            enter_picture(term)
            wait_until(desktop.window, what="the picture window")
            term.send_keys("x")
            term.wait_for_text(program_text("reception_finished"))
            # SIGTERM in the menu ends the program through its exit sequence.
            os.kill(term.program_pid(PROGRAM), signal.SIGTERM)
            self.assertEqual(term.wait_exit(), 143)
            self.assertIsNone(desktop.window())


SIZE_PROBE = ("import fcntl, struct, termios; "
              "print(*struct.unpack('4H', fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))")


def white_box(rows):
    """The bounding box (left, top, width, height) of the white pixels, and whether all inside are white."""
    ys = [y for y, row in enumerate(rows) if any(row)]
    xs = [x for x in range(len(rows[0])) if any(row[x] for row in rows)]
    if not xs:
        return (0, 0, 0, 0), False
    left, top, width, height = xs[0], ys[0], xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1
    solid = all(all(row[left:left + width]) for row in rows[top:top + height])
    return (left, top, width, height), solid


class Sixel(unittest.TestCase):
    def test_a_sixel_terminal_shows_the_picture_in_its_shape_at_its_cell_size(self):
        title = "nimbo sixel terminal"
        with Desktop() as desktop, Workspace() as ws:
            white = os.path.join(ws.folder, "white.fax")
            with open(white, "wb") as handle:
                handle.write(b"\xff" * 38400)
            size = os.path.join(ws.folder, "size")
            script = f"python3 -c \"{SIZE_PROBE}\" > {size}; exec {PROGRAM}"
            terminal = subprocess.Popen(
                ["xterm", "-ti", "vt340", "-bg", "black", "-fg", "white", "-geometry", "80x25+0+0",
                 "-T", title, "-e", "sh", "-c", script],
                env=dict(os.environ, DISPLAY=desktop.display, TERM="xterm", NIMBO_COM1="demo"),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = wait_until(lambda: desktop.window(title), what="the terminal")
                wait_until(lambda: os.path.exists(size) and os.path.getsize(size) > 0, what="its size")
                with open(size) as probe:
                    rows, columns, width, height = (int(n) for n in probe.read().split())
                cell_width, cell_height = width // columns, height // rows
                # 8n x 6n pixels, as large as fits above the last row.
                steps = min(columns * cell_width // 8, (rows - 1) * cell_height // 6)
                if steps >= 80:
                    steps -= steps % 80
                expected = (8 * steps, 6 * steps)

                def keys(*names):
                    desktop.run("xdotool", "windowfocus", "--sync", window, "key", *names)
                # Keys before the program has the terminal may be flushed: first its header (more
                # white than the terminal's cursor).
                wait_until(lambda: sum(map(sum, desktop.pixels(window))) > 1000, interval=0.2,
                           what="the program's screen")
                # The device greets the terminal: text still arriving after F1 would be painted
                # into the picture, so F1 waits until the screen has stood still for a second.
                def standing_still():
                    before = desktop.pixels(window)
                    time.sleep(1.0)
                    return desktop.pixels(window) == before
                wait_until(standing_still, interval=0.2, what="the device's greeting to end")

                def next_screen(before, what):
                    """Once the screen has changed from `before` and stands still: the program
                    then waits for a key, however loaded the machine."""
                    def changed_and_still():
                        shown = desktop.pixels(window)
                        if shown == before:
                            return None
                        time.sleep(0.5)
                        return shown if desktop.pixels(window) == shown else None
                    return wait_until(changed_and_still, timeout=20, interval=0.2, what=what)
                # The terminal is asked what it can show before the first picture: a key pressed
                # meanwhile could meet the answer. The screen goes black once it is drawn; an F1
                # that a just-started terminal lost is pressed again.
                def picture_view():
                    return not any(any(row) for row in desktop.pixels(window))
                for attempt in range(3):
                    keys("F1")
                    try:
                        wait_until(picture_view, timeout=8, interval=0.2, what="the picture view")
                        break
                    except HarnessError:
                        if attempt == 2:
                            raise
                black = desktop.pixels(window)
                keys("x")
                # The menu takes no key typed ahead of it.
                menu = next_screen(black, "the image menu")
                keys("l")
                next_screen(menu, "the load prompt")
                desktop.run("xdotool", "type", white)
                keys("Return")

                def shown():
                    box, solid = white_box(desktop.pixels(window))
                    return (box, solid) if solid and box[2:] == expected else None
                try:
                    box, _ = wait_until(shown, timeout=15, interval=0.5, what="the picture")
                except AssertionError:
                    self.fail(f"the picture is {white_box(desktop.pixels(window))}, not {expected}")
                self.assertEqual(box[2] * 3, box[3] * 4)
                picture = desktop.pixels(window)
                keys("space")
                menu = next_screen(picture, "the menu after the picture")
                keys("d")
                next_screen(menu, "the terminal")
                keys("Escape")
                self.assertEqual(terminal.wait(timeout=10), 0)
            finally:
                if terminal.poll() is None:
                    terminal.kill()
                    terminal.wait()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    group = sys.argv.pop(1)
    unittest.main(defaultTest=group)
