#!/usr/bin/env python3
"""CPU use of nimbo idling in terminal mode on a quiet pty: the driver's receive interrupt is armed
and the terminal loop polls the ring and the keyboard without pause.

Usage: bench_driver_idle.py PROGRAM [SECONDS]     (needs tmux and socat)
Target: at most 1% of one core.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
from nimbo_e2e import Workspace  # noqa: E402
from bench_terminal_idle import measure  # noqa: E402

TARGET_PERCENT = 1.0


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    with Workspace() as ws:
        device = ws.serial_device()
        env = {"NIMBO_COM1": device.port, **{f"NIMBO_COM{n}": "none" for n in range(2, 5)}}
        share = measure(ws, [program], env, seconds)
    print(f"nimbo idle in terminal mode: {share:.2f}% of one core over {seconds:.0f} s "
          f"(target <= {TARGET_PERCENT:.0f}%)")
    return 0 if share <= TARGET_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
