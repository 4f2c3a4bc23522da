#!/usr/bin/env python3
"""User instructions a byte of text at 38400 baud (callgrind), 79-character lines sent at the line's
3840 bytes a second, beside picocom and tio on the same kind of socat pty in an 80x25 tmux pane:
counted from the moment each program is ready to the moment the last line is on the screen.
Ours also with standard output a file. Instruction counts, unlike CPU time, do not depend on what
else the machine runs. Target for ours: at most 800 instructions a byte, both ways.

Usage: bench_terminal_instructions.py PROGRAM... [--kilobytes N]    (needs valgrind, tmux, socat)
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

from bench_terminal_throughput import BYTES_PER_SECOND, text_lines
from side_by_side import Table, Workspace, command, find_process, name_of, references, send_paced, wait_until

BAUD = 38400
TARGET_PER_BYTE = 800


def valgrind(dump):
    return ["valgrind", "--tool=callgrind", "--compress-strings=no", f"--callgrind-out-file={dump}"]


def instructions(dump):
    with open(dump) as handle:
        for line in handle:
            if line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError(f"no summary in {dump}")


def count(ws, started, stream, shown):
    """Instructions a byte from the program's being ready to `shown()`."""
    dump = os.path.join(ws.folder, "callgrind.out")
    device, term = started(valgrind(dump))
    pid = wait_until(lambda: find_process(ws, lambda argv: b"valgrind" in os.path.basename(argv[0])),
                     what="the program under valgrind")
    subprocess.run(["callgrind_control", "--zero", str(pid)], check=True, capture_output=True)
    send_paced(device, stream, BYTES_PER_SECOND)
    wait_until(shown, timeout=120, what="the last line", interval=0.2)
    subprocess.run(["callgrind_control", "--dump", str(pid)], check=True, capture_output=True)
    # The dump after zeroing is the one with the highest part number.
    last = max(glob.glob(dump + ".*"), key=lambda path: int(path.rsplit(".", 1)[1]))
    term.send_keys("Escape")
    return instructions(last) / len(stream)


def in_pane(program, lines):
    stream = b"".join(line + b"\r\n" for line in lines)
    last = lines[-1][:6].decode()
    with Workspace() as ws:
        box = {}

        def started(tool):
            device = ws.serial_device()
            argv, env, ready = command(program, device.port, BAUD)
            box["term"] = term = ws.terminal(tool + argv, env=env)
            term.wait_for_text(ready, timeout=60)
            time.sleep(1.0)
            return device, term

        return count(ws, started, stream, lambda: last in box["term"].text())


def to_a_file(program, lines):
    stream = b"".join(line + b"\r\n" for line in lines)
    last = lines[-1][:6]
    with Workspace() as ws:
        output = os.path.join(ws.folder, "console.txt")

        def started(tool):
            device = ws.serial_device()
            argv, env, ready = command(program, device.port, BAUD)
            line = " ".join(f"'{part}'" for part in tool + argv)
            term = ws.terminal(["sh", "-c", f"exec {line} > '{output}'"], env=env)
            wait_until(lambda: os.path.exists(output) and ready.encode() in open(output, "rb").read(),
                       timeout=60, what="the terminal")
            time.sleep(1.0)
            return device, term

        return count(ws, started, stream, lambda: last in open(output, "rb").read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--kilobytes", type=int, default=int(os.environ.get("NIMBO_BENCH_KILOBYTES", "40")))
    options = parser.parse_args()
    if not (shutil.which("valgrind") and shutil.which("callgrind_control")):
        print("valgrind is not installed: no instruction counts")
        return 1
    ours = [os.path.abspath(p) for p in options.programs if os.path.exists(p)]
    programs = ours + references()
    lines = text_lines(options.kilobytes)
    table = Table(f"instructions a byte of text at {BAUD} baud, {options.kilobytes} KiB of 79-character "
                  "lines, 80x25 tmux pane (callgrind)", programs)
    table.add("in the pane", {name_of(p): in_pane(p, lines) for p in programs}, "", digits=0)
    table.add("standard output a file", {name_of(p): to_a_file(p, lines) for p in ours}, "", digits=0)
    table.print()
    passed = True
    for program in ours:
        for row in table.rows:
            figure = row[1][name_of(program)]
            print(f"{name_of(program)}, {row[0]}: {figure:.0f} instructions a byte (target <= {TARGET_PER_BYTE})")
            passed &= figure <= TARGET_PER_BYTE
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
