#!/usr/bin/env python3
"""A soak: an hour of data at the line rate into each program, in terminal mode (numbered text
lines) and in F1 (a picture stream), all at once, each on its own socat pty, with tio and
picocom taking the same text stream beside them. Prints for each run the share of the line rate
the program took, what it lost, its resident memory early on and at the end, its peak (VmHWM),
and the peak's ratio to the reference's; exits with 1 when a run lost anything.

Usage: bench_soak.py NIMBO NIMBO_POLLED [--seconds S] [--baud B]
    (defaults: NIMBO_SOAK_SECONDS or 3600 s, 32767; needs socat, tmux, tio and picocom)

Terminal mode writes plain lines to a file (standard output not a terminal), so that every
line can be counted; F1 runs in tmux with the picture drawn, and the picture is saved at the
end and compared with the one the stream should leave.
"""
import argparse
import os
import re
import subprocess
import sys
import threading
import time

from nimbo_e2e import Workspace, wait_until
from dos_programs import expected_picture, test_stream
from program_texts import program_text
from receiver_steps import enter_picture

SAMPLE_INTERVAL = 10.0
LINE_BYTES = 9  # "%07d\r\n"
# Output that stands still this long has nothing more on the way.
SETTLE_SECONDS = 2.0


def text_stream(size):
    return b"".join(b"%07d\r\n" % n for n in range(size // LINE_BYTES + 1))


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as handle:
        for line in handle:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def pane_program(term):
    """The process tmux runs in the pane's shell: the program itself (env execs it)."""
    shell = int(term._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").stdout)
    def child():
        with open(f"/proc/{shell}/task/{shell}/children") as handle:
            children = handle.read().split()
        return int(children[0]) if children else None
    return wait_until(child, what="the pane's program")


class Run:
    """One program or reference, fed its stream at the line rate from a thread of its own."""

    def __init__(self, name, device, stream, bytes_per_second):
        self.name, self.device, self.stream = name, device, stream
        self.rate = bytes_per_second
        self.pid = None
        self.sent = 0
        self.rss = []  # (seconds since the start, KiB)
        self.lost = "-"
        self.losses = 0  # lines or picture bytes
        self.fed_seconds = None

    def feed(self, seconds):
        started = time.monotonic()
        while True:
            elapsed = time.monotonic() - started
            if elapsed >= seconds or self.sent >= len(self.stream):
                self.fed_seconds = elapsed
                return
            due = min(int(elapsed * self.rate), len(self.stream))
            if due > self.sent:
                # Blocks while the program does not read: falling behind shows as a lower share.
                self.device.write(self.stream[self.sent:due])
                self.sent = due
            time.sleep(0.05)

    def sample(self, at):
        self.rss.append((at, status_kib(self.pid, "VmRSS")))

    def peak(self):
        # The kernel updates VmHWM lazily: a sample can stand above it.
        return max([status_kib(self.pid, "VmHWM")] + [kib for _, kib in self.rss])

    def share(self):
        """What the program took, as a share of what the line carries in that time."""
        return 100.0 * self.sent / (self.rate * self.fed_seconds)


def start_text(ws, program, baud, rate, seconds):
    device = ws.serial_device()
    output = os.path.join(ws.folder, f"{os.path.basename(program)}-text.txt")
    env = dict(os.environ, NIMBO_COM1=device.port, **{f"NIMBO_COM{n}": "none" for n in range(2, 5)})
    with open(output, "wb") as out:
        process = subprocess.Popen([program, "1", str(baud)], env=env, stdout=out, stdin=subprocess.DEVNULL)
    ready = program_text(os.path.basename(program) + ".baud_label").encode()
    wait_until(lambda: ready in open(output, "rb").read(), what="the terminal")
    run = Run(f"{os.path.basename(program)} text", device, text_stream(int(rate * seconds)), rate)
    run.pid, run.process, run.output = process.pid, process, output
    return run


def await_lines_in_transit(run):
    """The lines the ptys, socat and the cable still hold when the feed ends reach the output
    after it: waited for until the last line whose CR was sent shows, or until the output stops
    growing (a line that never shows is lost, not late)."""
    last = b"%07d\n" % ((run.sent + 1) // LINE_BYTES - 1)
    size, still_since = -1, time.monotonic()
    while time.monotonic() - still_since < SETTLE_SECONDS:
        grown = os.path.getsize(run.output)
        with open(run.output, "rb") as handle:
            handle.seek(max(0, grown - len(last)))
            if handle.read() == last:
                return
        if grown != size:
            size, still_since = grown, time.monotonic()
        time.sleep(0.1)


def finish_text(run):
    await_lines_in_transit(run)
    with open(run.output, "rb") as handle:
        shown = {int(n) for n in re.findall(rb"^(\d{7})\r?$", handle.read(), re.MULTILINE)}
    whole_lines = run.sent // LINE_BYTES
    run.losses = len(set(range(whole_lines)) - shown)
    run.lost = f"{run.losses} lines"


def start_picture(ws, program, baud, rate, seconds):
    device = ws.serial_device()
    term = ws.terminal([program, "1", str(baud)], env={"NIMBO_COM1": device.port, "NIMBO_PICTURE": "symbols"})
    term.wait_for_text(program_text("instructions"))
    enter_picture(term)
    time.sleep(0.5)
    run = Run(f"{os.path.basename(program)} F1", device, test_stream(int(rate * seconds)), rate)
    run.pid, run.term = pane_program(term), term
    return run


def finish_picture(ws, run, scrolls):
    time.sleep(1.0)  # what the cable still holds reaches the picture
    run.term.send_keys("x")
    run.term.wait_for_text(program_text("reception_finished"), timeout=30)
    path = os.path.join(ws.folder, f"{run.pid}.fax")
    run.term.send_keys("s")
    run.term.wait_for_text(program_text("save_prompt"))
    run.term.type_text(path)
    run.term.send_keys("Enter")
    run.term.wait_for_text(program_text("saved"), timeout=30)
    with open(path, "rb") as handle:
        saved = handle.read()
    expected = expected_picture(run.stream[:run.sent], scrolls)
    run.losses = sum(a != b for a, b in zip(saved, expected))
    run.lost = f"{run.losses} picture bytes differ"


def start_reference(ws, command, rate, seconds):
    device = ws.serial_device()
    term = ws.terminal([*command, device.port])
    run = Run(command[0], device, text_stream(int(rate * seconds)), rate)
    run.pid = pane_program(term)
    return run


def megabytes(kib):
    return f"{kib / 1024:.1f} MB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("nimbo")
    parser.add_argument("nimbo_polled")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("NIMBO_SOAK_SECONDS") or 3600))
    parser.add_argument("--baud", type=int, default=32767)
    arguments = parser.parse_args()
    seconds, baud = arguments.seconds, arguments.baud
    line_baud = 115200 // (115200 // baud)
    rate = line_baud / 10
    with Workspace() as ws:
        references = [start_reference(ws, ["tio", "-b", str(line_baud)], rate, seconds),
                      start_reference(ws, ["picocom", "-q", "-b", str(line_baud)], rate, seconds)]
        ours = []
        for program in (arguments.nimbo_polled, arguments.nimbo):
            ours.append(start_text(ws, program, baud, rate, seconds))
            ours.append(start_picture(ws, program, baud, rate, seconds))
        runs = references + ours
        feeders = [threading.Thread(target=run.feed, args=(seconds,), daemon=True) for run in runs]
        started = time.monotonic()
        for feeder in feeders:
            feeder.start()
        while any(feeder.is_alive() for feeder in feeders):
            for run in runs:
                run.sample(time.monotonic() - started)
            for feeder in feeders:
                feeder.join(timeout=SAMPLE_INTERVAL / len(feeders))
        for run in runs:
            run.sample(time.monotonic() - started)
        peaks = {run.name: run.peak() for run in runs}
        for run in ours:
            if run.name.endswith("text"):
                finish_text(run)
            else:
                finish_picture(ws, run, scrolls=os.path.basename(run.name.split()[0]) == "nimbo")
        for run in ours:
            if run.name.endswith("text"):
                run.process.terminate()
                run.process.wait(timeout=10)
    reference = min(peaks["tio"], peaks["picocom"])
    print(f"Soak: {seconds:.0f} s at {line_baud} baud ({rate:.0f} bytes/s) into each run")
    print(f"{'run':<20}{'took':>8}{'lost':>30}{'RSS early':>12}{'RSS end':>10}{'peak':>10}{'/ ref':>8}")
    for run in runs:
        early = run.rss[min(len(run.rss) - 1, max(1, len(run.rss) // 10))][1]
        print(f"{run.name:<20}{run.share():>7.1f}%{run.lost:>30}{megabytes(early):>12}"
              f"{megabytes(run.rss[-1][1]):>10}{megabytes(peaks[run.name]):>10}"
              f"{peaks[run.name] / reference:>8.1f}")
    print(f"reference: the smaller peak of tio and picocom, {megabytes(reference)}")
    return 1 if any(run.losses for run in ours) else 0


if __name__ == "__main__":
    sys.exit(main())
