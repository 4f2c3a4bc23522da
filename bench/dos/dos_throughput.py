"""NIMBO.COM and NIMBOPOL.COM in DOSBox on slow PCs: program sizes, the free room of the program
segment, and the lowest speed (DOSBox's fixed cycles) at which each takes a picture sent at the
line rate of 38400 baud without losing a byte and, for NIMBO.COM, paints it in step with the line.

The device sends a screen's worth (38398 bytes, so that nothing scrolls) paced at the line rate;
DOSBox's null modem holds a byte that the program has not taken yet as docs/dosbox-nimbo.conf has
it (rxdelay), where a PC's UART would lose it to the next. In step: a quarter of a second after
the line's last byte the screen shows every byte. Nothing lost: NIMBO.COM's ring takes what its
loop has not painted yet, so once the screen stands still the saved picture holds every byte;
NIMBOPOL.COM has no ring, so on a PC it loses what it does not take in step with the line: for it
nothing lost is in step too.

Usage: dos_throughput.py PROGRAM_DIR PROBE_DIR DOSBOX_CONF [CYCLES...]   (the cycles to try: by
       default a search of a ladder from 200 to 4000)
"""
import os
import re
import sys
import time

from dosbox_session import DosSession, wait_until
from dos_programs import PICTURE_BYTES, expected_picture, screen_picture
from program_texts import program_text

LINE_RATE = 3840  # bytes a second at 38400 baud, ten bits a character
ARGUMENT = 32767  # the BaudRate argument that programs divisor 3
STREAM = bytes(1 + (k * 37 + k // 255) % 255 for k in range(PICTURE_BYTES - 2))  # never 0
IN_STEP_SLACK = 0.25
SETTLE_LIMIT = 300.0
INSTRUCTIONS = program_text("instructions")


def segment_room(map_path):
    """Bytes between the end of the program's data and the top of its 64 KiB segment."""
    with open(map_path) as f:
        text = f.read()
    end = int(re.search(r"0x([0-9a-f]+)\s+__bss_end = \.", text).group(1), 16)
    return 0x10000 - end


def null_modem_options(conf):
    """The serial1= options of the shipped configuration that are about timing (rxdelay)."""
    with open(conf) as f:
        line = next(l for l in f if l.startswith("serial1="))
    return " ".join(word for word in line.split() if word.startswith("rxdelay:"))


def painted(picture, expected):
    """How many bytes of the stream the picture shows where they belong."""
    return sum(1 for k in range(1, len(STREAM) + 1) if picture[k] == expected[k])


def send_paced(device, data):
    """At the line rate, in pieces of a hundredth of a second on a fixed schedule."""
    piece = LINE_RATE // 100
    start = time.monotonic()
    for at in range(0, len(data), piece):
        delay = start + at / LINE_RATE - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        device.send(data[at:at + piece])
    return time.monotonic() - start


class Run:
    """One reception at one speed: bytes shown at the line's end, and bytes saved."""

    def __init__(self, program, cycles, program_dir, probe_dir, options):
        expected = expected_picture(STREAM, program == "NIMBO.COM")
        with DosSession({program: os.path.join(program_dir, program),
                         "GLYPHS.COM": os.path.join(probe_dir, "GLYPHS.COM")},
                        read_screen=True, serial_options=options, cycles=cycles) as dos:
            dos.run(f"{program} 1 {ARGUMENT}")
            dos.start()
            dos.wait_for_text(INSTRUCTIONS)
            dos.keys("F1")
            wait_until(lambda: screen_picture(dos.capture()) == bytes(PICTURE_BYTES),
                       what="a black 640x480 screen")
            seconds = send_paced(dos.device, STREAM)
            time.sleep(IN_STEP_SLACK)
            self.at_line_end = painted(screen_picture(dos.capture()), expected)
            self.rows_a_second = self.at_line_end / 80 / (seconds + IN_STEP_SLACK)
            self._wait_until_still(dos)
            dos.keys("space")
            dos.wait_for_text(program_text("menu_selection"), timeout=SETTLE_LIMIT)
            dos.keys("s")
            dos.wait_for_text(program_text("save_prompt"))
            dos.type_text("PIC.FAX")
            dos.keys("Return")
            dos.wait_for_text(program_text("press_any_key"))
            dos.keys("space", "d")
            dos.wait_for_text(program_text("title"))
            dos.keys("Escape")
            dos.wait_exit()
            self.saved = painted(dos.file("PIC.FAX"), expected)

    @staticmethod
    def _wait_until_still(dos):
        last = [None]

        def still():
            shown = screen_picture(dos.capture())
            if shown == last[0]:
                return True
            last[0] = shown
            time.sleep(1.0)
            return False
        wait_until(still, timeout=SETTLE_LIMIT, interval=0.0, what="the picture to stand still")

    def in_step(self):
        return self.at_line_end == len(STREAM) and self.saved == len(STREAM)

    def lossless(self):
        return self.saved == len(STREAM)


# Each program's figures: what must hold, and the lowest cycles it should hold from.
FIGURES = {"NIMBOPOL.COM": [("nothing lost", Run.in_step, 1000)],
           "NIMBO.COM": [("nothing lost", Run.lossless, 300), ("in step", Run.in_step, 1000)]}


# The speeds tried, of which a search takes the few it needs.
LADDER = [200, 250, 300, 400, 500, 600, 700, 800, 1000, 1200, 1500, 2000, 2500, 3000, 4000]


def lowest(passes, cycles_tried):
    """The lowest of the cycles for which `passes` holds, taking it to hold from there up; None
    when it does not hold at the highest."""
    ladder = cycles_tried or LADDER
    if cycles_tried:
        good = [c for c in ladder if passes(c)]
        return min(good) if good else None
    low, high = -1, len(ladder) - 1  # ladder[high] passes once checked; ladder[low] fails
    if not passes(ladder[high]):
        return None
    while high - low > 1:
        middle = (low + high + 1) // 2
        if passes(ladder[middle]):
            high = middle
        else:
            low = middle
    return ladder[high]


def report(program, cycles, run):
    print(f"  cycles={cycles:5}: {run.at_line_end:5}/{len(STREAM)} painted {IN_STEP_SLACK} s after the "
          f"line's end ({run.rows_a_second:.1f} rows/s, the line 48), {len(STREAM) - run.saved} lost",
          flush=True)


def main():
    program_dir, probe_dir, conf = sys.argv[1:4]
    cycles_tried = [int(c) for c in sys.argv[4:]]
    options = null_modem_options(conf)
    missing = False
    for program in ("NIMBOPOL.COM", "NIMBO.COM"):
        path = os.path.join(program_dir, program)
        if not os.path.exists(path):
            print(f"{program}: not built")
            missing = True
            continue
        print(f"{program}: {os.path.getsize(path)} bytes, {segment_room(path + '.map')} bytes free "
              f"in its segment (stack included)", flush=True)
        runs = {}

        def run(cycles):
            if cycles not in runs:
                runs[cycles] = Run(program, cycles, program_dir, probe_dir, options)
                report(program, cycles, runs[cycles])
            return runs[cycles]
        for figure, check, goal in FIGURES[program]:
            found = lowest(lambda cycles: check(run(cycles)), cycles_tried)
            if found is None:
                print(f"  {program} {figure}: not within the cycles tried (goal <= {goal})", flush=True)
            else:
                print(f"  {program} {figure} from cycles={found} (goal <= {goal}, ratio {found / goal:.2f})",
                      flush=True)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
