#!/usr/bin/env python3
"""Keeping up with the line: the device keeps the pty full of text for a long run, the program
draws it in an 80x25 tmux pane, and what it takes a second is set against the line's rate. A pty
has no rate of its own: ours must take the programmed rate (they model the UART), no more and no
less; picocom and tio take what comes, so they are fed at the line's rate and must keep up with it.

Target for ours: at least 99.5% of the line rate, sustained (and never above it).

Usage: bench_terminal_sustained.py PROGRAM... [--seconds N]    (needs tmux and socat)
"""
import argparse
import os
import select
import sys
import threading
import time

from side_by_side import Table, Workspace, is_ours, name_of, references, start

TARGET_SHARE = 99.5
WARM_UP = 5.0
# (program, our argument) and the line's bits a second.
OUR_CASES = {"nimbo": [(32767, 38400), (9600, 9600)], "nimbo-polled": [(19200, 19200), (32767, 38400)]}


LINE = 64  # bytes a line, CR LF included


def line(number):
    return b"%08d " % number + bytes(b"abcdefghijklmnopqrstuvwxyz"[(number + k) % 26] for k in range(LINE - 11)) + b"\r\n"


class Feeder(threading.Thread):
    """Writes numbered lines to the device end: as fast as the pty takes them, or at `rate` bytes a
    second."""

    def __init__(self, device, rate=None):
        super().__init__(daemon=True)
        self.device, self.rate, self.stop = device, rate, False

    def run(self):
        fd = self.device._device
        began = time.monotonic()
        pending = b""
        number = written = 0
        while not self.stop:
            if self.rate and written > (time.monotonic() - began) * self.rate:
                time.sleep(0.01)
                continue
            while len(pending) < 512:
                pending += line(number)
                number += 1
            select.select([], [fd], [], 0.1)
            try:
                count = os.write(fd, pending[:512])
            except BlockingIOError:
                continue
            pending = pending[count:]
            written += count


def last_line_shown(term):
    """The number of the last whole line on the screen: what the program has taken, whatever the
    pty and socat still hold."""
    numbers = [int(row[:8]) for row in term.screen() if len(row) >= LINE - 2 and row[:8].isdigit()]
    return numbers[-1] if numbers else None


def next_frame(term, timeout=10.0):
    """The last line of the next frame and when it came: ours draw a stream once a second, so
    that the screen between frames tells the line's progress a frame late."""
    shown = last_line_shown(term)
    give_up = time.monotonic() + timeout
    while time.monotonic() < give_up:
        time.sleep(0.01)
        now = last_line_shown(term)
        if now != shown:
            return now, time.monotonic()
    raise RuntimeError(f"no new frame in {timeout:.0f} s")


def sustained(program, argument, line_bits, seconds):
    """The share of the line's rate taken, over `seconds` after the warm-up."""
    rate = line_bits / 10
    with Workspace() as ws:
        device = ws.serial_device()
        if is_ours(program):
            _, term, _ = start(ws, program, argument, device)
            feeder = Feeder(device)
        else:
            _, term, _ = start(ws, program, line_bits, device)
            feeder = Feeder(device, rate)
        feeder.start()
        time.sleep(WARM_UP)
        first, began = next_frame(term)
        time.sleep(seconds)
        last, ended = next_frame(term)
        feeder.stop = True
        feeder.join()
    return 100 * (last - first) * LINE / (ended - began) / rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("NIMBO_BENCH_SUSTAINED_SECONDS", "60")))
    options = parser.parse_args()
    ours = [os.path.abspath(p) for p in options.programs if os.path.exists(p)]
    programs = ours + references()
    table = Table(f"the pty kept full for {options.seconds:.0f} s, drawn in an 80x25 tmux pane", programs)
    passed = True
    for line_bits in sorted({bits for cases in OUR_CASES.values() for _, bits in cases}):
        figures = {}
        for program in programs:
            cases = OUR_CASES.get(name_of(program), []) if is_ours(program) else [(line_bits, line_bits)]
            for argument, bits in cases:
                if bits == line_bits:
                    figures[name_of(program)] = sustained(program, argument, bits, options.seconds)
        table.add(f"share of {line_bits} baud taken", figures, "%", 2)
        for name, share in figures.items():
            if name.startswith("nimbo"):
                passed &= TARGET_SHARE <= share <= 100.5
    table.print()
    print(f"target for ours: {TARGET_SHARE}% to 100% of the line rate: {'met' if passed else 'NOT met'}")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
