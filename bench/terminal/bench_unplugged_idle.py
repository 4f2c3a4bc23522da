#!/usr/bin/env python3
"""nimbo-polled with its device unplugged (socat ended): CPU use while it waits for the device,
and the time from the device's return to its first text on the screen; the same for tio, which
also waits for a device to come back, in the same run.

Usage: bench_unplugged_idle.py PROGRAM [SECONDS]     (needs tmux, socat and tio)
Targets: at most 0.1% of one core while waiting, back within 1 s.
"""
import os
import shutil
import sys
import time

from side_by_side import cpu_seconds
from nimbo_e2e import Workspace, wait_until
from program_texts import program_text

TARGET_PERCENT = 0.1
TARGET_RETURN = 1.0


def measure(command, ready, seconds, env=None):
    with Workspace() as ws:
        device = ws.serial_device()
        pid_file = os.path.join(ws.folder, "pid")
        line = f"echo $$ > {pid_file}; exec " + " ".join(f"'{part.format(port=device.port)}'"
                                                        for part in command)
        env = {key: value.format(port=device.port) for key, value in (env or {}).items()}
        term = ws.terminal(["sh", "-c", line], env=env)
        term.wait_for_text(ready)
        with open(pid_file) as handle:
            pid = int(handle.read())
        device.unplug()
        time.sleep(1.0)  # the hang-up taken
        start = cpu_seconds(pid)
        time.sleep(seconds)
        cpu = 100.0 * (cpu_seconds(pid) - start) / seconds
        device.replug()
        back = time.monotonic()

        def shown():
            device.write(b"back\r\n")
            return "back" in term.text()
        wait_until(shown, timeout=10, interval=0.02, what="text after the return")
        return cpu, time.monotonic() - back


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    quiet = {f"NIMBO_COM{n}": "none" for n in range(2, 5)}
    ours, ours_back = measure([program, "1", "9600"], program_text("instructions"), seconds,
                              dict(quiet, NIMBO_COM1="{port}"))
    print(f"nimbo-polled unplugged: {ours:.3f}% of one core over {seconds:.0f} s "
          f"(target <= {TARGET_PERCENT}%), text again {ours_back:.2f} s after the return "
          f"(target <= {TARGET_RETURN:.0f} s)")
    ok = ours <= TARGET_PERCENT and ours_back <= TARGET_RETURN
    if shutil.which("tio"):
        tio, tio_back = measure(["tio", "-b", "9600", "{port}"], "Connected", seconds)
        print(f"tio unplugged: {tio:.3f}% of one core, text again {tio_back:.2f} s after the return")
        print(f"ratio nimbo-polled / tio: CPU {ours / tio if tio else float('inf'):.2f}, "
              f"return {ours_back / tio_back:.2f}")
    else:
        print("tio not installed: no reference figure")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
