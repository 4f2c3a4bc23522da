#!/usr/bin/env python3
"""Reception in a real terminal (80x25 tmux pane, live drawing) with a socat pty as the device,
beside picocom and tio taking the same bytes on the same kind of pty.

A whole 38400-byte picture and a row more, so that nimbo-polled's picture wraps after row 350 and
nimbo's scrolls, at 3840 bytes a second (32767 baud, divisor 3) and at 160 (the advised rate):
- the CPU share over the reception (targets for ours: at most 2% at 3840, 0.5% at 160);
- every byte where it belongs in the saved picture (target: 0 lost);
- the peak memory after it (VmHWM, target for ours: at most 4 MB), and its proportional share then
  (PSS: a library shared with other processes counts by the number of them).

Usage: bench_reception    (NIMBO_BENCH_SLOW_BYTES shortens the 160-byte run, 4 minutes in full)
"""
import os
import sys
import time

from side_by_side import (Table, Workspace, cpu_seconds, is_ours, name_of, peak_memory_mb,
                          program_text, proportional_memory_mb, references, send_paced, start, wait_until)

PROGRAMS = [path for path in sys.argv[1:] if os.path.exists(path)]
PICTURE_SIZE = 38400
ROW = 80
FULL = PICTURE_SIZE + ROW
RATES = {3840: (38400, 2.0), 160: (9600, 0.5)}  # bytes a second: (line baud, target % of a core)
PEAK_TARGET_MB = 4.0


def expected_picture(stream, scrolls):
    """What a reception of `stream` leaves: the position moves on before each byte, so the first lands
    at row 0, column 1; past the last row the picture scrolls (nimbo) or starts again at the top after
    row 350 (nimbo-polled). The row below the screen stays black."""
    memory = bytearray(PICTURE_SIZE + ROW)
    column = row = 0
    for value in stream:
        column += 1
        if column > ROW - 1:
            column, row = 0, row + 1
            if scrolls and row > 479:
                row = 479
                memory[0:PICTURE_SIZE] = memory[ROW:PICTURE_SIZE + ROW]
            elif not scrolls and row > 350:
                row = 0
        memory[row * ROW + column] = value
    return bytes(memory[:PICTURE_SIZE])


def saved_picture(ws, term):
    term.send_keys("x")
    term.wait_for_text(program_text("reception_finished"))
    path = os.path.join(ws.folder, "received.fax")
    term.send_keys("s")
    term.wait_for_text(program_text("save_prompt"))
    term.type_text(path)
    term.send_keys("Enter")
    term.wait_for_text(program_text("saved"))
    with open(path, "rb") as handle:
        return handle.read()


def reception(program, rate, count):
    """(CPU %, bytes lost or misplaced or None, peak MB, PSS MB)"""
    baud, _ = RATES[rate]
    stream = bytes((k * 7 + 1) % 255 + 1 for k in range(count))
    with Workspace() as ws:
        device, term, pid = start(ws, program, baud)
        if is_ours(program):
            term.send_keys("F1")
            instructions = program_text("instructions")
            term.wait_for(lambda rows: not any(instructions in row for row in rows), what="graphics mode")
        time.sleep(1.0)
        before, began = cpu_seconds(pid), time.monotonic()
        send_paced(device, stream, rate, pieces_a_second=20)
        wait_until(lambda: device.unread_by_program() == 0, timeout=30, what="the stream taken")
        time.sleep(0.5)
        share = 100 * (cpu_seconds(pid) - before) / (time.monotonic() - began)
        lost = None
        if is_ours(program):
            picture = saved_picture(ws, term)
            expected = expected_picture(stream, scrolls=not program.endswith("polled"))
            lost = sum(1 for a, b in zip(picture, expected) if a != b)
        peak, proportional = peak_memory_mb(pid), proportional_memory_mb(pid)
    return share, lost, peak, proportional


def main():
    programs = PROGRAMS + references()
    slow_count = min(FULL, int(os.environ.get("NIMBO_BENCH_SLOW_BYTES", str(FULL))))
    passed = True
    for rate in (3840, 160):
        count = FULL if rate == 3840 else slow_count
        results = {name_of(p): reception(p, rate, count) for p in programs}
        table = Table(f"reception of {count} bytes at {rate} bytes a second, drawn in an 80x25 tmux pane", programs)
        table.add("CPU", {n: r[0] for n, r in results.items()}, "% of a core", 3)
        table.add("bytes lost or misplaced", {n: r[1] for n, r in results.items() if r[1] is not None}, "", 0)
        table.add("peak memory after it", {n: r[2] for n, r in results.items()}, "MB", 1)
        table.add("proportional share then (PSS)", {n: r[3] for n, r in results.items()}, "MB", 1)
        table.print()
        target = RATES[rate][1]
        for program in PROGRAMS:
            share, lost, peak, _ = results[name_of(program)]
            print(f"{name_of(program)}: {share:.3f}% of a core (target <= {target}%), {lost} bytes lost "
                  f"(target 0), peak {peak:.1f} MB (target <= {PEAK_TARGET_MB})")
            passed &= share <= target and lost == 0 and peak <= PEAK_TARGET_MB
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
