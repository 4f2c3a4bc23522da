"""NIMBO.COM and NIMBOPOL.COM in DOSBox at cycles=fixed 3000: program sizes, the free room of the
program segment, and the fastest line rate at which each takes a picture stream without losing a
byte. DOSBox's null modem is set to overrun at once (rxdelay:0), as a UART does.

Usage: dos_throughput.py PROGRAM_DIR PROBE_DIR   (NIMBO_BENCH_CYCLES=n: another fixed speed)
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dos", "harness"))
from dosbox_session import DosSession, wait_until  # noqa: E402
from program_texts import program_text  # noqa: E402

# BaudRate arguments and the divisors (115200 / rate) they program.
RATES = [(32767, 3, 38400), (28800, 4, 28800), (19200, 6, 19200), (9600, 12, 9600)]
STREAM_BYTES = 12000
CYCLES = int(os.environ.get("NIMBO_BENCH_CYCLES", "3000"))
INSTRUCTIONS = program_text("instructions")


def segment_room(map_path):
    """Bytes between the end of the program's data and the top of its 64 KiB segment."""
    with open(map_path) as f:
        text = f.read()
    end = int(re.search(r"0x([0-9a-f]+)\s+__bss_end = \.", text).group(1), 16)
    return 0x10000 - end


def received_bytes(program, probe_dir, program_dir, argument):
    """How many bytes of a stream of STREAM_BYTES reached the saved picture, and whether they are
    the stream's own bytes in order."""
    stream = bytes(1 + k % 255 for k in range(STREAM_BYTES))  # never 0, so unpainted bytes show
    with DosSession({program: os.path.join(program_dir, program),
                     "GLYPHS.COM": os.path.join(probe_dir, "GLYPHS.COM")},
                    read_screen=True, serial_options="rxdelay:0", cycles=CYCLES) as dos:
        dos.run(f"{program} 1 {argument}")
        dos.start()
        dos.wait_for_text(INSTRUCTIONS)
        dos.keys("F1")
        time.sleep(1.0)
        dos.device.send(stream)
        # Ten bits a character at the programmed rate, then a margin.
        time.sleep(STREAM_BYTES * 10 / (115200 / (115200 // argument)) + 2.0)
        dos.keys("space")
        dos.wait_for_text(program_text("menu_selection"))
        dos.keys("s")
        dos.wait_for_text(program_text("save_prompt"))
        dos.type_text("PIC.FAX")
        dos.keys("Return")
        dos.wait_for_text(program_text("press_any_key"))
        dos.keys("space", "d")
        dos.wait_for_text(program_text("title"))
        dos.keys("Escape")
        dos.wait_exit()
        picture = dos.file("PIC.FAX")
    painted = picture[1:1 + STREAM_BYTES]
    count = len(painted.rstrip(b"\0"))
    return count, painted == stream


def main():
    program_dir, probe_dir = sys.argv[1:3]
    for program in ("NIMBOPOL.COM", "NIMBO.COM"):
        path = os.path.join(program_dir, program)
        if not os.path.exists(path):
            print(f"{program}: not built")
            continue
        print(f"{program}: {os.path.getsize(path)} bytes, {segment_room(path + '.map')} bytes free "
              f"in its segment (stack included)")
        for argument, divisor, rate in RATES:
            count, intact = received_bytes(program, probe_dir, program_dir, argument)
            verdict = "no byte lost" if intact else f"{STREAM_BYTES - count} bytes lost or out of place"
            print(f"  {rate:5} baud (divisor {divisor:2}): {count}/{STREAM_BYTES} painted, {verdict}")
            if intact:
                print(f"  {program} holds {rate} baud at cycles=fixed {CYCLES}")
                break


if __name__ == "__main__":
    main()
