"""A program without its modules (copied alone into a folder of its own) still runs and says which
module it could not load and why: the demodulator's for a port set to demod:, the picture's at
F1 (in symbols mode, and in kitty mode that gives way to symbols), the PNG writer's for a page
printed. The text over the picture still shows, the reception is saved whole, and the page is
reported not printed.

Usage: missing_modules_e2e.py PROGRAM [unittest arguments]
"""
import os
import shutil
import sys
import unittest

from nimbo_e2e import Workspace, wait_until
from receiver_steps import STREAM, expected_picture, leave, read_file, save, start_reception, stream
from program_texts import program_text


# Each picture mode's notice at F1: kitty gives way to symbols, which cannot be had either.
PICTURE_NOTICES = {
    "symbols": "cannot load the picture symbols: no nimbo-picture-chafa.so {looked}",
    "kitty": ("cannot load the kitty picture: no nimbo-picture-kitty.so {looked}; "
              "cannot load the picture symbols: no nimbo-picture-chafa.so {looked}"),
}


class MissingModules(unittest.TestCase):
    def run_alone(self, mode):
        with Workspace() as ws:
            alone = os.path.join(ws.folder, "bin")
            os.mkdir(alone)
            copy = shutil.copy(PROGRAM, alone)
            looked = f"in {alone}/../lib/nimbo or {alone}/lib/nimbo"
            device = ws.serial_device()
            env = {"NIMBO_COM1": device.port, "NIMBO_COM2": "demod:chart.wav", "NIMBO_PICTURE": mode,
                   "NIMBO_LPT1": "file"}
            term = ws.terminal([copy, "1", "32767"], env=env)
            term.wait_for_text(program_text("instructions"))
            demodulator = ("NIMBO_COM2=demod:chart.wav: cannot open: cannot load the demodulator: "
                           f"no nimbo-demod-cable.so {looked}")
            wait_until(lambda: demodulator in term.title(), what="the demodulator's notice in the title")

            start_reception(term)
            picture = PICTURE_NOTICES[mode].format(looked=looked)
            wait_until(lambda: picture in term.title(), what=f"the {mode} picture's notice in the title")
            stream(device, STREAM)
            term.send_keys("x")
            term.wait_for_text(program_text("reception_finished"))
            received = os.path.join(ws.folder, "received.fax")
            save(term, received)
            self.assertEqual(read_file(received), expected_picture(STREAM), "the saved picture differs")

            term.send_keys("p")
            term.wait_for_text(program_text("print_prompt"))
            term.send_keys("Space")
            term.wait_for_text(program_text("print_failed"))
            page = ("NIMBO_LPT1=file: the page was not printed: cannot load the PNG writer: "
                    f"no nimbo-printer-png.so {looked}")
            wait_until(lambda: page in term.title(), what="the printer's notice in the title")
            term.send_keys("Space")
            leave(term)

    def test_each_picture_mode_says_what_it_cannot_load(self):
        for mode in PICTURE_NOTICES:
            with self.subTest(mode=mode):
                self.run_alone(mode)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
