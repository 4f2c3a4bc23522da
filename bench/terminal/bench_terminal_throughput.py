#!/usr/bin/env python3
"""nimbo-polled at the fastest rate its command line allows (32767 -> divisor 3 -> 38400 baud):
a pty device sends numbered lines, and every one of them must reach the console.

Usage: bench_terminal_throughput.py PROGRAM [KILOBYTES]    (needs socat)
The console writes plain lines when standard output is not a terminal; those are counted.
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "harness"))
from nimbo_e2e import Workspace, wait_until  # noqa: E402
from program_texts import program_text  # noqa: E402

LINE_RATE = 38400  # bits per second on the line for divisor 3


def main():
    program = os.path.abspath(sys.argv[1])
    kilobytes = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    lines = kilobytes * 1024 // 8 + 1
    stream = b"".join(b"%06d\r\n" % n for n in range(lines))
    env = dict(os.environ, **{f"NIMBO_COM{n}": "none" for n in range(2, 5)})
    with Workspace() as ws:
        device = ws.serial_device()
        env["NIMBO_COM1"] = device.port
        output_path = os.path.join(ws.folder, "console.txt")
        with open(output_path, "wb") as output:
            process = subprocess.Popen([program, "1", "32767"], env=env, stdout=output,
                                       stdin=subprocess.DEVNULL)
            try:
                ready = (program_text("nimbo-polled.baud_label") + "32767").encode()
                wait_until(lambda: ready in open(output_path, "rb").read(),
                           what="the terminal")
                started = time.monotonic()
                device.write(stream)
                last = b"%06d" % (lines - 1)
                ideal = len(stream) * 10 / LINE_RATE
                wait_until(lambda: last in open(output_path, "rb").read(), timeout=ideal * 3 + 10,
                           what="the last line", interval=0.2)
                elapsed = time.monotonic() - started
            finally:
                process.send_signal(signal.SIGTERM)
                process.wait(timeout=10)
        shown = [int(n) for n in re.findall(rb"\b(\d{6})\b", open(output_path, "rb").read())]
    missing = sorted(set(range(lines)) - set(shown))
    in_order = shown == list(range(lines))
    rate = len(stream) / elapsed
    print(f"nimbo-polled at 32767 (38400 baud): {len(stream)} bytes in {elapsed:.1f} s, "
          f"{rate:.0f} bytes/s (line limit {LINE_RATE // 10}); lines shown {len(shown)} of {lines}, "
          f"missing {len(missing)}, in order: {in_order}")
    return 0 if not missing and in_order else 1


if __name__ == "__main__":
    sys.exit(main())
