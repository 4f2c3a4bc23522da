#!/usr/bin/env python3
"""Text through the terminal at 38400 baud (our programs: 32767, divisor 3), 79-character lines,
beside picocom and tio on the same kind of socat pty in an 80x25 tmux pane.

1. CPU per MiB of lines shown in the pane, the device sending at the line's 3840 bytes a second;
   the last line must reach the screen. Target for ours: at most 1 s per MiB.
2. Ours with standard output a file (plain lines, no drawing): CPU per MiB, and every line must
   reach the console, in order.

Usage: bench_terminal_throughput.py PROGRAM... [--kilobytes N]    (needs tmux and socat)
"""
import argparse
import os
import re
import sys
import time

from side_by_side import (QUIET_PORTS, Table, Workspace, cpu_seconds, find_pid, name_of,
                          program_text, references, send_paced, start, wait_until)

BAUD = 38400
BYTES_PER_SECOND = BAUD // 10
TARGET_SECONDS_PER_MIB = 1.0
MIB = 1024 * 1024


def text_lines(kilobytes):
    count = kilobytes * 1024 // 81 + 1
    return [b"%06d " % n + bytes(b"abcdefghijklmnopqrstuvwxyz"[(n + k) % 26] for k in range(72)) for n in range(count)]


def shown_in_pane(program, lines):
    """CPU seconds per MiB with the lines drawn in tmux."""
    stream = b"".join(line + b"\r\n" for line in lines)
    with Workspace() as ws:
        device, term, pid = start(ws, program, BAUD)
        time.sleep(1.0)
        before = cpu_seconds(pid)
        send_paced(device, stream, BYTES_PER_SECOND)
        last = lines[-1][:6].decode()
        wait_until(lambda: last in term.text(), timeout=60, what="the last line", interval=0.2)
        used = cpu_seconds(pid) - before
    return used / (len(stream) / MIB)


def plain_lines(program, lines):
    """CPU seconds per MiB with standard output a file, and whether every line came, in order."""
    stream = b"".join(line + b"\r\n" for line in lines)
    with Workspace() as ws:
        device = ws.serial_device()
        output = os.path.join(ws.folder, "console.txt")
        term = ws.terminal(["sh", "-c", f"exec '{program}' 1 32767 > '{output}'"],
                           env=dict(QUIET_PORTS, NIMBO_COM1=device.port))
        ready = program_text(f"{name_of(program)}.baud_label").encode()
        wait_until(lambda: os.path.exists(output) and ready in open(output, "rb").read(), what="the terminal")
        pid = wait_until(lambda: find_pid(ws, name_of(program)), what="the pid")
        before = cpu_seconds(pid)
        send_paced(device, stream, BYTES_PER_SECOND)
        last = lines[-1][:6]
        wait_until(lambda: last in open(output, "rb").read(), timeout=60, what="the last line", interval=0.2)
        used = cpu_seconds(pid) - before
        term.send_keys("Escape")
        shown = [int(n) for n in re.findall(rb"^(\d{6}) ", open(output, "rb").read(), re.M)]
    return used / (len(stream) / MIB), shown == list(range(len(lines)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--kilobytes", type=int, default=int(os.environ.get("NIMBO_BENCH_KILOBYTES", "100")))
    options = parser.parse_args()
    ours = [os.path.abspath(p) for p in options.programs if os.path.exists(p)]
    programs = ours + references()
    lines = text_lines(options.kilobytes)
    table = Table(f"text at {BAUD} baud, {options.kilobytes} KiB of 79-character lines, 80x25 tmux pane", programs)
    table.add("CPU per MiB shown", {name_of(p): shown_in_pane(p, lines) for p in programs}, "s")
    plain = {name_of(p): plain_lines(p, lines) for p in ours}
    table.add("the same, standard output a file", {n: v[0] for n, v in plain.items()}, "s")
    table.print()
    passed = True
    for name, (_, in_order) in plain.items():
        print(f"{name}: every line reached the console in order: {in_order}")
        passed &= in_order
    for program in ours:
        figure = table.rows[0][1][name_of(program)]
        print(f"{name_of(program)}: {figure:.2f} s per MiB shown (target <= {TARGET_SECONDS_PER_MIB:.0f} s)")
        passed &= figure <= TARGET_SECONDS_PER_MIB
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
