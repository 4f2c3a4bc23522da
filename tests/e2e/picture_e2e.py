"""A reception in a real terminal: F1, a known byte stream, a key, then save, load and done.

Usage: picture_e2e.py PROGRAM [unittest arguments]
"""
import os
import sys
import unittest

from nimbo_e2e import Workspace
from program_texts import program_text
from receiver_steps import (PICTURE_SIZE, STREAM, expected_picture, load_picture, read_file, save,
                            start_reception, stream)


class Picture(unittest.TestCase):
    def receive(self, term, device):
        start_reception(term)
        stream(device, STREAM)
        device.clear()
        term.send_keys("x")
        term.wait_for_text(program_text("reception_finished"))
        self.assertEqual(device.received(), b"\x03", "the device got more than one 0x03")

    def test_receive_save_load_and_done(self):
        with Workspace() as ws:
            device = ws.serial_device()
            term = ws.terminal([PROGRAM, "1", "32767"], env={"NIMBO_COM1": device.port})
            term.wait_for_text(program_text("instructions"))
            self.receive(term, device)

            received = os.path.join(ws.folder, "received.fax")
            save(term, received)
            self.assertEqual(read_file(received), expected_picture(STREAM), "the saved picture differs")

            # A save that fails shows why and leaves the menu working.
            term.send_keys("s")
            term.wait_for_text(program_text("save_prompt"))
            term.type_text(os.path.join(ws.folder, "no-such-folder", "x.fax"))
            term.send_keys("Enter")
            term.wait_for_text(program_text("file_error_3"))
            term.send_keys("Space")
            term.wait_for_text(program_text("menu_selection"))

            # A loaded picture becomes the current one: saving it again gives the same bytes.
            other = bytes((k * 13 + 5) % 256 for k in range(PICTURE_SIZE))
            loaded = os.path.join(ws.folder, "other.fax")
            with open(loaded, "wb") as handle:
                handle.write(other)
            load_picture(term, loaded)
            resaved = os.path.join(ws.folder, "resaved.fax")
            save(term, resaved)
            self.assertEqual(read_file(resaved), other, "the loaded picture was not the current one")

            term.send_keys("d")
            term.wait_for_text(program_text("title"))
            device.write(b"back\r\n")
            term.wait_for_text("back")
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(), 0)

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
