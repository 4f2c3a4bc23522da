#!/usr/bin/env python3
"""nimbo at its fastest rate (32767 -> divisor 3 -> 38400 baud, 3840 bytes/s), in tmux with a
socat pty as the device; every byte must come through the receive interrupt and the ring.

1. 38400 + 160 bytes straight into a reception: the picture scrolls by two rows.
2. The menu held open 5 s while the device keeps sending: the bytes wait in the ring; the
   terminal shows the first of them and a reception started at once paints the rest.

Usage: bench_driver_reception.py PROGRAM    (needs tmux and socat)
"""
import fcntl
import os
import random
import sys
import termios
import time

from nimbo_e2e import Workspace, wait_until
from program_texts import program_text
from receiver_steps import enter_picture, read_file, save
from side_by_side import send_paced

PICTURE_SIZE = 38400
ROW = 80
BYTES_PER_SECOND = 3840
MENU_SECONDS = 5.0


def painted(stream):
    """The picture nimbo keeps after these bytes: position moved on before each byte is awaited,
    scrolling one row once the screen is full (the row below the screen is always black)."""
    memory = bytearray(PICTURE_SIZE + ROW)
    column = row = 0

    def advance():
        nonlocal column, row
        column += 1
        if column > 79:
            column, row = 0, row + 1
        if row > 479:
            column, row = 0, 479
            memory[0:PICTURE_SIZE] = memory[ROW:PICTURE_SIZE + ROW]

    for byte in stream:
        advance()
        memory[row * ROW + column] = byte
    advance()  # the turn that awaits the next byte when the key comes
    return bytes(memory[:PICTURE_SIZE])


def pattern(count, seed):
    # No period, so that the start of a picture names one place of the stream.
    return random.Random(seed).randbytes(count)


def unread_by_program(device):
    count = fcntl.ioctl(device._port_keeper, termios.FIONREAD, b"\0\0\0\0")
    return int.from_bytes(count, sys.byteorder)


def drained(device, count):
    wait_until(lambda: unread_by_program(device) == 0, timeout=count / BYTES_PER_SECOND + 30,
               what="the stream to be taken")
    time.sleep(1.0)  # the last few bytes still on their way through cable and UART


def end_and_save(term, path):
    term.send_keys("x")
    term.wait_for_text(program_text("menu_selection"))
    save(term, path)
    return read_file(path)


def wrong_bytes(picture, expected):
    return sum(1 for a, b in zip(picture, expected) if a != b)


def scrolled_reception(ws, term, device):
    stream = pattern(PICTURE_SIZE + 160, 1)
    enter_picture(term)
    time.sleep(0.5)
    began = time.monotonic()
    device.write(stream)
    drained(device, len(stream))
    picture = end_and_save(term, os.path.join(ws.folder, "scrolled.fax"))
    wrong = wrong_bytes(picture, painted(stream))
    print(f"nimbo: {len(stream)} bytes at {BYTES_PER_SECOND} bytes/s in "
          f"{time.monotonic() - began:.1f} s, scrolled picture: {wrong} bytes lost or misplaced "
          f"(target 0)")
    return wrong == 0


def menu_held_open(ws, term, device):
    stream = pattern(int(MENU_SECONDS * BYTES_PER_SECOND), 3)
    send_paced(device, stream, BYTES_PER_SECOND)  # the menu is up all the while
    drained(device, len(stream))
    # Done and F1 typed together, both waiting in the keyboard buffer: the terminal shows the
    # byte it takes in the pass that finds F1, and the reception paints the rest from the ring.
    # (F1 sent apart would come a few milliseconds later, time enough for the virtual PC, whose
    # terminal loop costs no bus cycles, to show the whole ring as text.)
    term.send_keys("d", "F1")
    term.wait_for(lambda rows: not any(program_text("reception_finished") in row for row in rows),
                  what="reception")
    # The ring is emptied faster than the line fills it, but not at once.
    time.sleep(len(stream) / BYTES_PER_SECOND + 1.0)
    picture = end_and_save(term, os.path.join(ws.folder, "menu.fax"))
    # The picture starts at offset 1 with the first byte the terminal did not show.
    shown = stream.find(picture[1:1 + 32])
    if 0 <= shown < len(stream) // 2:
        expected = painted(stream[shown:])
        wrong = wrong_bytes(picture, expected)
        if wrong:
            first = next(k for k in range(len(picture)) if picture[k] != expected[k])
            print(f"first difference at offset {first}: {picture[first:first + 8].hex()} "
                  f"instead of {expected[first:first + 8].hex()}")
    else:
        shown, wrong = None, len(stream)
    print(f"nimbo: {len(stream)} bytes sent while the menu was up for {MENU_SECONDS:.0f} s: "
          f"{shown} shown as text, the rest painted with {wrong} bytes lost or misplaced "
          f"(target 0)")
    return wrong == 0


def main():
    program = os.path.abspath(sys.argv[1])
    with Workspace() as ws:
        device = ws.serial_device()
        env = {"NIMBO_COM1": device.port, **{f"NIMBO_COM{n}": "none" for n in range(2, 5)}}
        term = ws.terminal([program, "1", "32767"], env=env)
        term.wait_for_text(program_text("instructions"))
        passed = scrolled_reception(ws, term, device)
        passed &= menu_held_open(ws, term, device)
        term.send_keys("d")
        term.send_keys("Escape")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
