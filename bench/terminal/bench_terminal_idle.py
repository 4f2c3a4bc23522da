#!/usr/bin/env python3
"""Idle beside picocom and tio, nothing arriving on a quiet socat pty, in an 80x25 tmux pane: the
CPU share and the wake-ups a second (voluntary context switches). Ours in terminal mode, in F1 (a
reception awaiting its first byte) and in the image menu. Then the time from exec to the full
first screen, on a pty of our own (median of 5).

Targets for ours: at most 0.02% of a core and no wake-ups in every state; the first screen
within 10 ms beyond the program's own opening pause (nimbo-polled holds DTR and RTS low for 50 ms
as it opens its port, before its screen is whole).

Usage: bench_terminal_idle.py PROGRAM... [--seconds N]    (needs tmux and socat)
"""
import argparse
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import fcntl
import time

from side_by_side import (Table, Workspace, command, cpu_seconds, is_ours, name_of, program_text,
                          references, start, voluntary_switches)
from receiver_steps import enter_picture

TARGET_PERCENT = 0.02
TARGET_FIRST_SCREEN_MS = 10.0
# What a program must wait before its first screen is whole, by its own definition.
OPENING_PAUSE_MS = {"nimbo-polled": 50.0}
BAUD = 9600


def idle(pid, seconds):
    cpu, switches = cpu_seconds(pid), voluntary_switches(pid)
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - cpu) / seconds, (voluntary_switches(pid) - switches) / seconds


def states(program, seconds):
    """{state: (CPU %, wake-ups a second)}"""
    found = {}
    with Workspace() as ws:
        _, term, pid = start(ws, program, BAUD)
        time.sleep(2.0)  # start-up is not idling
        found["terminal"] = idle(pid, seconds)
        if is_ours(program):
            enter_picture(term)
            time.sleep(1.0)
            found["F1"] = idle(pid, seconds)
            term.send_keys("x")
            term.wait_for_text(program_text("menu_selection"))
            time.sleep(1.0)
            found["menu"] = idle(pid, seconds)
    return found


def first_screen_ms(program):
    """From just before fork and exec to the last text of its first screen on its terminal."""
    with Workspace() as ws:
        device = ws.serial_device()
        argv, env, ready = command(program, device.port, BAUD)
        marker = b"9600" if is_ours(program) else ready.encode()
        after = ready.encode() if is_ours(program) else b""
        began = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvpe(argv[0], argv, dict(os.environ, TERM="xterm", **env))
        output = b""
        elapsed = None
        while time.monotonic() - began < 10:
            ready_fds, _, _ = select.select([fd], [], [], 0.5)
            if not ready_fds:
                continue
            try:
                output += os.read(fd, 65536)
            except OSError:
                break
            start_at = output.find(after)
            if start_at >= 0 and output.find(marker, start_at) >= 0:
                elapsed = 1000 * (time.monotonic() - began)
                break
        os.kill(pid, signal.SIGTERM)
        while True:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
        os.waitpid(pid, 0)
        os.close(fd)
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("NIMBO_BENCH_SECONDS", "10")))
    options = parser.parse_args()
    ours = [os.path.abspath(p) for p in options.programs if os.path.exists(p)]
    programs = ours + references()
    found = {name_of(p): states(p, options.seconds) for p in programs}
    table = Table(f"idle on a quiet pty at {BAUD} baud, {options.seconds:.0f} s a state", programs)
    for state in ("terminal", "F1", "menu"):
        table.add(f"CPU, {state}", {n: s[state][0] for n, s in found.items() if state in s}, "% of a core", 3)
        table.add(f"wake-ups, {state}", {n: s[state][1] for n, s in found.items() if state in s}, "a second", 1)
    first = {}
    for program in programs:
        times = [first_screen_ms(program) for _ in range(5)]
        first[name_of(program)] = statistics.median(t for t in times if t is not None) if any(times) else None
    table.add("exec to the full first screen", first, "ms", 1)
    beyond = {name: None if ms is None else ms - OPENING_PAUSE_MS.get(name, 0.0) for name, ms in first.items()}
    table.add("the same beyond the opening pause", beyond, "ms", 1)
    table.print()
    passed = True
    for program in ours:
        name = name_of(program)
        worst_cpu = max(s[0] for s in found[name].values())
        worst_wakes = max(s[1] for s in found[name].values())
        shown = ("never shown" if first[name] is None else
                 f"{first[name]:.1f} ms, {beyond[name]:.1f} ms beyond its own opening pause of "
                 f"{OPENING_PAUSE_MS.get(name, 0.0):.0f} ms")
        print(f"{name}: at most {worst_cpu:.3f}% of a core (target <= {TARGET_PERCENT}%), "
              f"{worst_wakes:.1f} wake-ups a second (target 0), first screen {shown} "
              f"(target <= {TARGET_FIRST_SCREEN_MS:.0f} ms beyond it)")
        passed &= worst_cpu <= TARGET_PERCENT and worst_wakes == 0
        passed &= beyond[name] is not None and beyond[name] <= TARGET_FIRST_SCREEN_MS
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
