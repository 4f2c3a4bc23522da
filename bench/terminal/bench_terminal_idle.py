#!/usr/bin/env python3
"""CPU use of nimbo-polled idling in terminal mode on a quiet pty, and of a reference serial
terminal on the same kind of pty.

Usage: bench_terminal_idle.py PROGRAM [SECONDS]     (needs tmux and socat)
The reference is the command in NIMBO_BENCH_REFERENCE, with {port} standing for the pty, e.g.
NIMBO_BENCH_REFERENCE="some-terminal -b 9600 {port}"; without it only nimbo-polled is measured.
Target: nimbo-polled at most 1% of one core.
"""
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "harness"))
from nimbo_e2e import Workspace, wait_until  # noqa: E402

TARGET_PERCENT = 1.0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(ws, command, env, seconds):
    pid_file = os.path.join(ws.folder, f"pid{time.monotonic_ns()}")
    shell = f"echo $$ > {pid_file}; exec " + " ".join(f"'{part}'" for part in command)
    ws.terminal(["sh", "-c", shell], env=env)
    wait_until(lambda: os.path.exists(pid_file) and open(pid_file).read().strip(), what="the pid")
    pid = int(open(pid_file).read())
    time.sleep(2.0)  # start-up is not idling
    start = cpu_seconds(pid)
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - start) / seconds


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    quiet = {f"NIMBO_COM{n}": "none" for n in range(2, 5)}
    with Workspace() as ws:
        device = ws.serial_device()
        ours = measure(ws, [program], dict(quiet, NIMBO_COM1=device.port), seconds)
    reference = None
    reference_command = os.environ.get("NIMBO_BENCH_REFERENCE")
    if reference_command:
        with Workspace() as ws:
            device = ws.serial_device()
            command = [part.replace("{port}", device.port) for part in shlex.split(reference_command)]
            reference = measure(ws, command, {}, seconds)
    print(f"nimbo-polled idle in terminal mode: {ours:.2f}% of one core over {seconds:.0f} s "
          f"(target <= {TARGET_PERCENT:.0f}%)")
    if reference is not None:
        print(f"reference terminal on the same kind of pty: {reference:.2f}% of one core")
    else:
        print("NIMBO_BENCH_REFERENCE not set: no reference figure")
    return 0 if ours <= TARGET_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
