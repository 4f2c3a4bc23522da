"""The software demodulator on a port: a recording played to the program in real time, F1 on its
announcement, and the saved picture is the offline decode's picture file, byte for byte; with
`pipe`, a named pipe that no writer has opened yet: the program starts, says so and ends on Escape.

Usage: demod_e2e.py PROGRAM WRITE_FAX_RECORDING [pipe]
"""
import os
import subprocess
import sys
import time
import unittest
import wave

from nimbo_e2e import Workspace
from receiver_steps import leave, read_file, save, start_reception
from program_texts import program_text

ROWS = 16
# The start signal is announced no earlier than this far into it.
ANNOUNCED_AFTER = 1.0
# The fastest line the programs take: divisor 3, 38400 baud.
BAUD_ARGUMENT = "32767"
LINE_BAUD = 38400
# After the stop the device fills the picture with white rows as fast as the line goes: at most
# the lead and 480 rows of 80 bytes, 10 bits each.
FILL_SECONDS = 481 * 80 * 10 / LINE_BAUD


def seconds_of(recording):
    with wave.open(recording) as audio:
        return audio.getnframes() / audio.getframerate()


class DemodCable(unittest.TestCase):
    def test_the_saved_picture_is_the_offline_decodes(self):
        with Workspace() as ws:
            recording = os.path.join(ws.folder, "chart.wav")
            decoded = os.path.join(ws.folder, "chart.fax")
            subprocess.run([WRITER, str(ROWS), recording, decoded], check=True)
            expected = read_file(decoded)
            self.assertEqual(len(expected), 38400, "the offline picture's size")

            # A row below the PC's screen for the host's notices, wide enough for the folder's path.
            term = ws.terminal([PROGRAM, "1", BAUD_ARGUMENT], env={"NIMBO_COM1": "demod:" + recording},
                               columns=200, rows=26)
            term.wait_for_text("press F1 now.")
            # The whole recording has played by then, and the fill is in.
            played = time.monotonic() + seconds_of(recording) - ANNOUNCED_AFTER + FILL_SECONDS
            # The line's end is still on its way: a byte of it after F1 would be a pixel.
            time.sleep(1)
            start_reception(term)
            # As the user does: the key once the picture view says the chart has ended.
            term.wait_for(lambda screen: len(screen) > 25 and "chart ended: press a key" in screen[25],
                          timeout=played - time.monotonic() + 10, what="the chart's end on the notice row")
            self.assertGreater(time.monotonic(), played - 3, "the chart's end told before the stop signal came")
            term.send_keys("x")
            term.wait_for(lambda screen: not any("chart ended" in row for row in screen),
                          what="the notice taken back")
            term.wait_for_text(program_text("reception_finished"))

            received = os.path.join(ws.folder, "received.fax")
            save(term, received)
            # The lead takes the first byte's column 1, the fill scrolls it away; the last byte is
            # never written, as a full bottom row scrolls up at once.
            picture = read_file(received)
            expected = expected[:-1] + bytes(1)
            self.assertEqual(len(picture), len(expected), "the saved picture's size")
            differ = [k for k in range(len(expected)) if picture[k] != expected[k]]
            self.assertFalse(differ, f"{len(differ)} saved bytes differ from the offline picture, the first at "
                                     f"{differ[0] if differ else None}")
            leave(term)

    def test_a_pipe_without_a_writer_yet(self):
        with Workspace() as ws:
            fifo = os.path.join(ws.folder, "radio")
            os.mkfifo(fifo)
            term = ws.terminal([PROGRAM, "1", "9600"], env={"NIMBO_COM1": "demod:" + fifo})
            term.wait_for_text("Type HELP and press Enter")
            term.type_text("status")
            term.send_keys("Enter")
            term.wait_for_text("State: waiting for audio.")
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(), 0, "the program did not end on Escape")


if __name__ == "__main__":
    PROGRAM, WRITER = os.path.abspath(sys.argv[1]), sys.argv[2]
    test = ("test_a_pipe_without_a_writer_yet" if sys.argv[3:] == ["pipe"]
            else "test_the_saved_picture_is_the_offline_decodes")
    unittest.main(argv=[sys.argv[0], f"DemodCable.{test}"], verbosity=2)
