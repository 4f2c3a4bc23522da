"""Printing through a real spooler: nimbo with NIMBO_LPT1=lp:QUEUE, a CUPS PDF queue, and the
PDF's page turned back into an image (pdftoppm) that must show the loaded chart upright, whole
and unstretched. Prints that fail say why where the host's notices go (the terminal's title, then
standard error), and the PC's screen says only that the page was not taken.

Usage: print_spooler_e2e.py NIMBO WRITE_DEMO_CHART GROUP     (GROUP: Spooler or Failures)
"""
import os
import shlex
import subprocess
import sys
import time
import unittest

from cups_server import CupsPdfQueue
from nimbo_e2e import Workspace, wait_until
from program_texts import program_text
from receiver_steps import enter_picture, leave, load_picture

NIMBO = WRITE_DEMO_CHART = None
WIDTH, HEIGHT = 640, 480
DARK = bytes(1 if v < 128 else 0 for v in range(256))


def chart_black(chart):
    """The chart's black pixels as rows of 0/1."""
    return [bytes(0 if chart[y * 80 + x // 8] & (0x80 >> (x % 8)) else 1 for x in range(WIDTH))
            for y in range(HEIGHT)]


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P5", fields[0]
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][:width * height]
    return [pixels[y * width:(y + 1) * width].translate(DARK) for y in range(height)]


def box(rows):
    """(left, top, right, bottom) of the 1s."""
    ys = [y for y, row in enumerate(rows) if 1 in row]
    lefts = [row.find(1) for row in rows if 1 in row]
    rights = [row.rfind(1) for row in rows if 1 in row]
    return min(lefts), ys[0], max(rights), ys[-1]


def near(rows, x, y):
    """A 1 within one pixel of (x, y)."""
    for yy in (y - 1, y, y + 1):
        if 0 <= yy < len(rows) and 1 in rows[yy][max(0, x - 1):x + 2]:
            return True
    return False


def agreement(chart, page, chart_box, page_box, flipped):
    """The share of the chart's black pixels that the page shows dark where they belong, and of
    the page's dark pixels that the chart has black there; `flipped` reads the chart upside down."""
    cl, ct, cr, cb = chart_box
    pl, pt, pr, pb = page_box
    sx, sy = (pr - pl) / (cr - cl), (pb - pt) / (cb - ct)

    def to_page(x, y):
        if flipped:
            x, y = cl + cr - x, ct + cb - y
        return round(pl + (x - cl) * sx), round(pt + (y - ct) * sy)

    def to_chart(x, y):
        cx, cy = round(cl + (x - pl) / sx), round(ct + (y - pt) / sy)
        return (cl + cr - cx, ct + cb - cy) if flipped else (cx, cy)

    chart_dots = [(x, y) for y in range(ct, cb + 1) for x in range(cl, cr + 1) if chart[y][x]]
    page_dots = [(x, y) for y in range(pt, pb + 1) for x in range(pl, pr + 1) if page[y][x]]
    found = sum(near(page, *to_page(x, y)) for x, y in chart_dots) / len(chart_dots)
    belongs = sum(near(chart, *to_chart(x, y)) for x, y in page_dots) / len(page_dots)
    return min(found, belongs)


class Printing(unittest.TestCase):
    def program(self, ws, env, cwd=None):
        """nimbo in tmux with its standard error kept in a file, as a user's 2> would."""
        self.errors = os.path.join(ws.folder, "stderr.txt")
        script = f"cd {shlex.quote(cwd or ws.folder)} && exec {shlex.quote(NIMBO)} 2>{shlex.quote(self.errors)}"
        term = ws.terminal(["/bin/sh", "-c", script], env=env)
        term.wait_for_text(program_text("instructions"))
        return term

    def load_and_print(self, term, picture):
        enter_picture(term)
        time.sleep(0.3)
        term.send_keys("x")
        term.wait_for_text(program_text("menu_selection"))
        load_picture(term, picture)
        term.send_keys("p")
        term.wait_for_text(program_text("print_prompt"))
        term.send_keys("Space")
        printed, failed = program_text("printed"), program_text("print_failed")
        return term.wait_for(lambda rows: any(printed in r or failed in r for r in rows),
                             timeout=40, what="the print's outcome")

    def chart(self, ws):
        path = os.path.join(ws.folder, "chart.fax")
        subprocess.run([WRITE_DEMO_CHART, path], check=True)
        with open(path, "rb") as f:
            return path, f.read()

    def test_spooler(self):
        with Workspace() as ws, CupsPdfQueue() as queue:
            path, chart = self.chart(ws)
            term = self.program(ws, {"NIMBO_LPT1": f"lp:{queue.name}", **queue.environment})
            self.load_and_print(term, path)
            term.wait_for_text(program_text("printed"))
            pdf = queue.wait_for_pdf()
            # Named by the job's title (cups-pdf puts '_' for blanks and colons), not the file's.
            self.assertRegex(os.path.basename(pdf), r"^NIMBO_fax_\d{4}-\d\d-\d\d_\d\d_\d\d\.pdf$")
            prefix = os.path.join(ws.folder, "page")
            subprocess.run(["pdftoppm", "-r", "100", "-gray", "-singlefile", pdf, prefix], check=True)
            page = read_pgm(prefix + ".pgm")
            black = chart_black(chart)
            chart_box, page_box = box(black), box(page)
            cl, ct, cr, cb = chart_box
            pl, pt, pr, pb = page_box
            # Whole and in its shape: the drawing keeps its proportions, within the page.
            sx, sy = (pr - pl) / (cr - cl), (pb - pt) / (cb - ct)
            self.assertAlmostEqual(sx / sy, 1.0, delta=0.03, msg=f"{page_box} for {chart_box}")
            self.assertGreater(sx, 0.8, "the chart is not reduced to the page but lost in it")
            self.assertTrue(pl > 0 and pt > 0 and pr < len(page[0]) - 1 and pb < len(page) - 1, page_box)
            # Upright: the drawing is the chart's, and read upside down it is not.
            upright = agreement(black, page, chart_box, page_box, flipped=False)
            self.assertGreater(upright, 0.9)
            self.assertLess(agreement(black, page, chart_box, page_box, flipped=True), upright - 0.2)
            term.send_keys("Space")
            leave(term)
            with open(self.errors) as f:
                self.assertEqual(f.read(), "", "a page that was printed needs no notice")

            # A queue that is not there: the spooler's own words.
            term = self.program(ws, {"NIMBO_LPT1": "lp:no-such-queue", **queue.environment})
            self.load_and_print(term, path)
            term.wait_for_text(program_text("print_failed"))
            self.assert_told(term, "NIMBO_LPT1=lp:no-such-queue: the page was not printed: "
                             "lp: Error - The printer or class does not exist.")

    def test_failures(self):
        with Workspace() as ws:
            path, _ = self.chart(ws)
            cases = [
                # No spooler installed.
                ({"NIMBO_LPT1": "lp", "PATH": "/nonexistent"}, None,
                 "NIMBO_LPT1=lp: the page was not printed: lp: cannot run lp: No such file or directory"),
                # A working folder that takes no file, even for root.
                ({"NIMBO_LPT1": "file"}, "/sys",
                 "NIMBO_LPT1=file: the page was not printed: cannot write ./nimbo-print-001.png: "
                 "Permission denied"),
            ]
            for env, cwd, told in cases:
                term = self.program(ws, env, cwd)
                self.load_and_print(term, path)
                term.wait_for_text(program_text("print_failed"))
                self.assert_told(term, told)

    def assert_told(self, term, notice):
        """The notice in the terminal's title while the PC's screen is shown (25 rows leave no row
        below it), then on standard error once the screen is put back."""
        wait_until(lambda: notice in term.title(), what=f"{notice!r} in the title")
        term.send_keys("Space")
        leave(term)
        with open(self.errors) as f:
            self.assertEqual(f.read(), f"nimbo: {notice}\n")


if __name__ == "__main__":
    NIMBO, WRITE_DEMO_CHART = sys.argv[1:3]
    group = {"Spooler": "Printing.test_spooler", "Failures": "Printing.test_failures"}[sys.argv[3]]
    unittest.main(argv=[sys.argv[0], group], verbosity=2)
