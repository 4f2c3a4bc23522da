"""The software demodulator through a TCP port into NIMBO.COM in DOSBox: nimbo-device --listen
plays a short recording in real time, F1 on its announcement, and the picture saved in DOS holds
the offline decode's picture file of the same recording, byte for byte.

Usage: dos_demod_test.py PROGRAM_DIR PROBE_DIR NIMBO_DEVICE CONFIG WRITE_FAX_RECORDING NIMBO_CONVERT
       [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from dosbox_session import DosSession
from dos_programs import differing_rows, programs, save_picture, wait_for_picture
from program_texts import program_text
from served_device import ServedDevice
import dos_programs

NIMBO_DEVICE = CONFIG = WRITE_FAX_RECORDING = NIMBO_CONVERT = None
ROWS = 16
# The fastest line the program takes: divisor 3, 38400 baud.
BAUD_ARGUMENT = "32767"
LINE_BAUD = 38400


def read_picture(path, folder):
    """A picture file as nimbo-convert reads it, back to its packed bytes (a 1 bit white) from
    the binary PBM it writes (a 1 bit black)."""
    pbm = os.path.join(folder, "saved.pbm")
    subprocess.run([NIMBO_CONVERT, path, pbm], check=True)
    with open(pbm, "rb") as f:
        data = f.read()
    magic, width, height, pixels = data.split(maxsplit=3)
    if (magic, width, height) != (b"P4", b"640", b"480"):
        raise AssertionError(f"nimbo-convert wrote a {data[:16]!r} image")
    return bytes(b ^ 0xFF for b in pixels)


class DemodDevice(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="nimbo-dos-demod-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        recording = os.path.join(self.folder, "chart.wav")
        decoded = os.path.join(self.folder, "chart.fax")
        subprocess.run([WRITE_FAX_RECORDING, str(ROWS), recording, decoded], check=True)
        with open(decoded, "rb") as f:
            self.picture = f.read()
        self.assertEqual(len(self.picture), 38400)
        # The white fill after the stop takes 10 s at this speed.
        self.device = ServedDevice(NIMBO_DEVICE, "demod:" + recording, speed=LINE_BAUD)
        self.addCleanup(self.device.close)

    def test_saved_picture_holds_the_offline_decode(self):
        # The last byte is never written: a full bottom row scrolls up at once.
        expected = self.picture[:-1] + bytes(1)
        with DosSession(programs("NIMBO.COM", "GLYPHS.COM"), read_screen=True,
                        serial_line=self.device.serial_line(CONFIG)) as dos:
            dos.run(f"NIMBO.COM 1 {BAUD_ARGUMENT}", code="RUN")
            dos.start()
            dos.wait_for_text("Type HELP and press Enter for the commands.")
            # The screen stands still before it is read: the line's end has come too.
            dos.wait_for_text("press F1 now.")
            dos.keys("F1")
            # The fill comes after the stop: the device sends nothing more.
            wait_for_picture(dos, expected, "the offline picture")
            dos.keys("space")
            dos.wait_for_text(program_text("menu_selection"))
            save_picture(dos, "CHART.FAX")
            dos.keys("d")
            dos.wait_for_text(program_text("title"))
            dos.keys("Escape")
            dos.wait_exit()
            self.assertEqual(dos.exit_code("RUN"), 0)
            saved = read_picture(dos.path("CHART.FAX"), self.folder)
        self.assertEqual(differing_rows(saved, expected), [], "rows of the saved picture that differ")
        self.assertTrue(self.device.running(), "nimbo-device ended with the session")


if __name__ == "__main__":
    (dos_programs.PROGRAM_DIR, dos_programs.PROBE_DIR, NIMBO_DEVICE, CONFIG, WRITE_FAX_RECORDING,
     NIMBO_CONVERT) = sys.argv[1:7]
    unittest.main(argv=[sys.argv[0]] + sys.argv[7:], verbosity=2)
